// A call whose by-value arguments are Integers, Floats or Booleans makes no
// heap allocation: counted with a replaced global operator new.

#include <gtest/gtest.h>

// The replaced operators pair malloc with free by design.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/Trees.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
}  // namespace

// A place for a debugger breakpoint when the count is not zero.
extern "C" __attribute__((noinline)) void ScriptAllocationCounted() { asm volatile(""); }

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        ScriptAllocationCounted();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Script;
using namespace testing_support;

TEST(CallAllocations, ScalarLoopMakesNone) {
    Fixture f;
    f.script.SetVar("S", fw::VarFromInt(0));
    f.script.SetVar("F", fw::VarFromReal(0.0));
    f.script.SetVar("B", fw::VarFromBool(false));
    // FOR I := 1 TO 1000 DO BEGIN S := S + I; F := F * 1.5 - I / 2; B := NOT (S > 10) END
    auto body = Call(f.script, "BEGIN", 1,
                     Call(f.script, "SET", 2, Var(f.script, "S"),
                          Call(f.script, "+", 3, Var(f.script, "S"), Var(f.script, "I"))),
                     Call(f.script, "SET", 4, Var(f.script, "F"),
                          Call(f.script, "-", 5, Call(f.script, "*", 6, Var(f.script, "F"), Const(fw::VarFromReal(1.5))),
                               Call(f.script, "/", 7, Var(f.script, "I"), Int(2)))),
                     Call(f.script, "SET", 8, Var(f.script, "B"),
                          Call(f.script, "NOT", 9, Call(f.script, ">", 10, Var(f.script, "S"), Int(10)))));
    auto loop = Call(f.script, "FOR", 11, Var(f.script, "I"), Int(1), Int(1000), Int(1), std::move(body));
    f.Run(loop);  // warm-up
    f.script.SetVar("F", fw::VarFromReal(0.0));
    gCounting = true;
    f.Run(loop);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
}
