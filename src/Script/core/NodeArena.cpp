#include "Script/core/NodeArena.h"

#include "Script/core/Expr.h"

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Script {

namespace {

// Every node made asks for it: initial-exec keeps that a thread-pointer
// access instead of a call.
thread_local TNodeArena* tArena __attribute__((tls_model("initial-exec"))) = nullptr;

// Arena chunks are aligned to their size, a multiple of a grain, so the grain
// a node lies in is its address with the low bits cleared. Every grain of a
// live chunk is listed in one table for the whole process (open addressing,
// a tombstone for one that went), which tells an arena node from a heap node
// without a word per node: no heap block can lie inside a live chunk.
// Chunks grow from one grain to a huge page, which a long text's tree fills
// with one page fault instead of hundreds.
constexpr std::size_t kGrainBits = 16;
constexpr std::size_t kGrain = std::size_t(1) << kGrainBits;
constexpr std::size_t kLargestChunk = std::size_t(1) << 21;
constexpr std::size_t kLargest = kGrain / 8;  // bigger nodes go to the heap
constexpr std::size_t kSlots = std::size_t(1) << 16;
constexpr uintptr_t kFree = 0;
constexpr uintptr_t kGone = 1;

std::atomic<uintptr_t> gChunks[kSlots];

std::size_t SlotOf(uintptr_t grain) noexcept { return (grain >> kGrainBits) * 0x9E3779B97F4A7C15ull >> 48; }

bool List(uintptr_t chunk) noexcept {
    for (std::size_t i = SlotOf(chunk), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
        uintptr_t seen = gChunks[i].load(std::memory_order_relaxed);
        while (seen == kFree || seen == kGone) {
            if (gChunks[i].compare_exchange_weak(seen, chunk, std::memory_order_release)) return true;
        }
    }
    return false;
}

void Unlist(uintptr_t chunk) noexcept {
    for (std::size_t i = SlotOf(chunk), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
        const uintptr_t seen = gChunks[i].load(std::memory_order_relaxed);
        if (seen == chunk) {
            gChunks[i].store(kGone, std::memory_order_release);
            return;
        }
        if (seen == kFree) return;
    }
}

bool Listed(uintptr_t chunk) noexcept {
    for (std::size_t i = SlotOf(chunk), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
        const uintptr_t seen = gChunks[i].load(std::memory_order_acquire);
        if (seen == chunk) return true;
        if (seen == kFree) return false;
    }
    return false;
}

uintptr_t GrainOf(const void* node) noexcept { return reinterpret_cast<uintptr_t>(node) & ~uintptr_t(kGrain - 1); }

// Lists every grain of the chunk, or none when the table is full.
bool ListChunk(std::byte* chunk, std::size_t size) noexcept {
    for (std::size_t at = 0; at < size; at += kGrain) {
        if (!List(reinterpret_cast<uintptr_t>(chunk + at))) {
            for (std::size_t back = 0; back < at; back += kGrain) Unlist(reinterpret_cast<uintptr_t>(chunk + back));
            return false;
        }
    }
    return true;
}

void UnlistChunk(std::byte* chunk, std::size_t size) noexcept {
    for (std::size_t at = 0; at < size; at += kGrain) Unlist(reinterpret_cast<uintptr_t>(chunk + at));
}

std::size_t RoundUp(std::size_t size, std::size_t to) noexcept { return (size + to - 1) / to * to; }

}  // namespace

TNodeArena::~TNodeArena() { Release(); }

void TNodeArena::FreeChunk(const TChunk& chunk) noexcept {
    UnlistChunk(chunk.start, chunk.size);
    ::operator delete(chunk.start, std::align_val_t(chunk.size));
}

// The readers' own nodes need no more than kNodeAlign, and only they are
// made while an arena is current (host code runs without one).
constexpr std::size_t kAlign = kNodeAlign;

void* TNodeArena::Allocate(std::size_t size) {
    const std::size_t need = RoundUp(size, kAlign);
    if (need <= static_cast<std::size_t>(end_ - next_) && need <= kLargest) [[likely]] {
        void* node = next_;
        next_ += need;
        return node;
    }
    return AllocateInNewChunk(size);
}

void* TNodeArena::AllocateInNewChunk(std::size_t size) {
    const std::size_t need = RoundUp(size, kAlign);
    if (need > kLargest) {
        ++outside_;
        return ::operator new(size);
    }
    if (static_cast<std::size_t>(end_ - next_) < need) {
        const std::size_t bytes = chunks_.empty() ? kGrain : std::min(kLargestChunk, 2 * chunks_.back().size);
        auto* chunk = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(bytes)));
#ifdef MADV_HUGEPAGE
        if (bytes == kLargestChunk) ::madvise(chunk, bytes, MADV_HUGEPAGE);
#endif
        if (!ListChunk(chunk, bytes)) {
            // The table is full: this node, and the next, go to the heap.
            ::operator delete(chunk, std::align_val_t(bytes));
            ++outside_;
            return ::operator new(size);
        }
        try {
            chunks_.push_back({chunk, bytes});
        } catch (...) {
            UnlistChunk(chunk, bytes);
            ::operator delete(chunk, std::align_val_t(bytes));
            throw;
        }
        next_ = chunk;
        end_ = chunk + bytes;
        reserved_ += bytes;
    }
    void* node = next_;
    next_ += need;
    return node;
}

void TNodeArena::KeepOnce(const void* key, std::shared_ptr<const void>&& owner) {
    kept_.try_emplace(key, std::move(owner));
    recent_[RecentSlot(key)] = key;
}

void TNodeArena::Release() noexcept {
    for (const TChunk& chunk : chunks_) FreeChunk(chunk);
    chunks_.clear();
    chunks_.shrink_to_fit();
    kept_.clear();
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    next_ = end_ = nullptr;
    reserved_ = 0;
}

void TNodeArena::Rewind() noexcept {
    if (chunks_.empty()) return;
    const TChunk last = chunks_.back();
    chunks_.pop_back();
    for (const TChunk& chunk : chunks_) FreeChunk(chunk);
    chunks_.clear();
    chunks_.push_back(last);  // the vector's room is there already
    next_ = last.start;
    end_ = last.start + last.size;
    reserved_ = last.size;
}

std::shared_ptr<const void> TNodeArena::Kept(const void* key) const {
    const auto found = kept_.find(key);
    return found == kept_.end() ? nullptr : found->second;
}

TNodeArenaScope::TNodeArenaScope(TNodeArena* arena) noexcept : saved_(tArena) { tArena = arena; }

TNodeArenaScope::~TNodeArenaScope() { tArena = saved_; }

namespace detail {

TNodeArena* CurrentArena() noexcept { return tArena; }

void* AllocateNode(std::size_t size) {
    if (TNodeArena* arena = tArena) return arena->Allocate(size);
    return ::operator new(size);
}

void FreeNode(void* node) noexcept {
    // Nodes mostly go while their arena is current (a statement built for
    // its run): one test then.
    if (TNodeArena* arena = tArena; arena && arena->HoldsNewest(node)) return;
    if (node && !Listed(GrainOf(node))) ::operator delete(node);
}

bool InAnArena(const void* node) noexcept { return node && Listed(GrainOf(node)); }

void* AllocateNode(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }

void FreeNode(void* node, std::align_val_t alignment) noexcept { ::operator delete(node, alignment); }

}  // namespace detail

}  // namespace Script
