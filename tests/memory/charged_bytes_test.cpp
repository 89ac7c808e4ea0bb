// What a run is charged for its strings and arrays is what they hold on the
// heap, blocks and the allocator's rounding included, so that a memory limit
// bounds the memory a script really takes: counted with a replaced global
// operator new.

#include <gtest/gtest.h>
#include <malloc.h>

// The replaced operators pair malloc with free by design.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/ValueBudget.h"
#include "support/Trees.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0};  // bytes of the blocks made less those freed while counting

// The bytes a block takes from the heap: glibc's malloc keeps a size word
// beside each block and rounds to 16 bytes, 32 at the least. Its usable size
// is the block less that word; a sanitizer's allocator reports the size asked
// for, which this rounds as glibc would.
int64_t HeapBytes(void* p) {
    const uint64_t usable = malloc_usable_size(p);
    const uint64_t block = (usable + 8 + 15) & ~uint64_t(15);
    return static_cast<int64_t>(block < 32 ? 32 : block);
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed)) gLive.fetch_add(HeapBytes(p), std::memory_order_relaxed);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (p && gCounting.load(std::memory_order_relaxed)) gLive.fetch_sub(HeapBytes(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

using namespace Script;
using namespace testing_support;

namespace {

constexpr uint64_t kLimit = uint64_t(4) << 20;

// Scripts that build small values until the limit stops them.
TEST(ChargedBytes, MatchWhatSmallValuesHoldAndBoundIt) {
    const char* const texts[] = {
        // A chain of one-element arrays, each holding the one before.
        "ARRAY(A, 1); WHILE 1 = 1 DO BEGIN ARRAY(T, 1); T[0] := A; A := T END",
        // An array of one-element arrays.
        "ARRAY(A, 100000); I := 0; WHILE 1 = 1 DO BEGIN ARRAY(T, 1); T[0] := I; A[I] := T; I := I + 1 END",
        // Strings that fit in their buffer, and strings of a block of their own.
        "ARRAY(A, 200000); I := 0; WHILE 1 = 1 DO BEGIN A[I] := FORMAT('%d', I); I := I + 1 END",
        "ARRAY(A, 200000); I := 0; WHILE 1 = 1 DO BEGIN A[I] := FORMAT('%20d', I); I := I + 1 END",
        "ARRAY(A, 200000); I := 0; WHILE 1 = 1 DO BEGIN A[I] := FORMAT('%100d', I); I := I + 1 END",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Fixture f;
        f.script.SetMaxMemory(kLimit);
        f.script.SetText(text);
        f.script.Compile();
        const int64_t heldBefore = fw::HeldValueBytes();
        std::string outcome = "<no error>";
        gLive = 0;
        gCounting = true;
        try {
            f.script.Execute();
        } catch (const ERuntimeError& e) {
            outcome = e.Message();
        }
        gCounting = false;
        EXPECT_NE(outcome.find("Memory limit of 4194304 bytes exceeded"), std::string::npos) << outcome;
        // The values stay in the variables: what they hold is what was charged.
        const double charged = static_cast<double>(fw::HeldValueBytes() - heldBefore);
        const double real = static_cast<double>(gLive.load());
        EXPECT_GT(charged, 0.9 * static_cast<double>(kLimit));
        EXPECT_LE(charged, static_cast<double>(kLimit));
        EXPECT_LE(real, 1.1 * charged);
        EXPECT_GE(real, 0.9 * charged);
    }
}

}  // namespace
