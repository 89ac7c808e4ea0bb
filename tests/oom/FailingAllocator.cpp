/*
 * Replaces the global operator new and delete so that a chosen allocation throws std::bad_alloc.
 * The replaced forms of new go through Allocate or AllocateAligned, which ask ShouldFail before
 * they touch the heap. Arm, Disarm and TPause steer that answer through atomics shared by the
 * whole process, so allocations on other threads are counted too.
 */
#include "FailingAllocator.h"

// The replaced operators pair malloc with free by design.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gArmed{false};
std::atomic<bool> gPersistent{false};
std::atomic<bool> gInjected{false};
std::atomic<uint64_t> gFailAt{0};
std::atomic<uint64_t> gCount{0};

// fetch_add returns the old count, so the first allocation after arming is number 1. With gFailAt
// at 3, numbers 1 and 2 pass and 3 fails; 4 passes when transient and fails when persistent.
bool ShouldFail() noexcept {
    if (!gArmed.load(std::memory_order_relaxed)) return false;
    const uint64_t n = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint64_t at = gFailAt.load(std::memory_order_relaxed);
    if (n == at || (n > at && gPersistent.load(std::memory_order_relaxed))) {
        gInjected.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void* Allocate(std::size_t size) {
    if (ShouldFail()) throw std::bad_alloc();
    // malloc(0) may return null, which would read as a failure here, so one byte is asked for
    // instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    if (ShouldFail()) throw std::bad_alloc();
    const std::size_t a = static_cast<std::size_t>(align);
    // Rounded up to a multiple of the alignment, as aligned_alloc wants: 40 bytes at 32 become 64.
    // Size 0 stays 0, so a whole unit is asked for below.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace oom {

void Arm(uint64_t n, TMode mode) noexcept {
    gArmed.store(false, std::memory_order_relaxed);
    gCount.store(0, std::memory_order_relaxed);
    gInjected.store(false, std::memory_order_relaxed);
    gFailAt.store(n, std::memory_order_relaxed);
    gPersistent.store(mode == TMode::Persistent, std::memory_order_relaxed);
    gArmed.store(true, std::memory_order_seq_cst);
}

uint64_t Disarm() noexcept {
    // Only the switch changes: the count and the injected flag stay readable until the next Arm.
    gArmed.store(false, std::memory_order_seq_cst);
    return gCount.load(std::memory_order_relaxed);
}

// Keeps the earlier state, so a pause inside another leaves counting off when it ends. Numbering
// then resumes where it stopped.
TPause::TPause() noexcept : wasArmed_(gArmed.exchange(false, std::memory_order_seq_cst)) {}
TPause::~TPause() { gArmed.store(wasArmed_, std::memory_order_seq_cst); }

bool Injected() noexcept { return gInjected.load(std::memory_order_relaxed); }
uint64_t Count() noexcept { return gCount.load(std::memory_order_relaxed); }

}  // namespace oom

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Memory from malloc and aligned_alloc alike goes back through free, so the aligned forms need no
// other body.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
