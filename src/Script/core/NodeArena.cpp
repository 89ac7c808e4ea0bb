#include "Script/core/NodeArena.h"

#include <cstdint>
#include <new>

namespace Script {

namespace {

thread_local TNodeArena* tArena = nullptr;

// The word in front of every node: a heap node's is zero.
constexpr std::size_t kWord = kNodeWord;
constexpr uint64_t kInArena = 1;
constexpr std::size_t kChunk = std::size_t(1) << 18;

std::size_t RoundUp(std::size_t size, std::size_t to) noexcept { return (size + to - 1) / to * to; }

}  // namespace

void* TNodeArena::Allocate(std::size_t size) {
    const std::size_t need = kWord + RoundUp(size, kWord);
    if (static_cast<std::size_t>(end_ - next_) < need) {
        const std::size_t chunk = need > kChunk ? need : kChunk;
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk));
        next_ = chunks_.back().get();
        end_ = next_ + chunk;
        reserved_ += chunk;
    }
    std::byte* block = next_;
    next_ += need;
    *reinterpret_cast<uint64_t*>(block) = kInArena;
    return block + kWord;
}

void TNodeArena::Release() noexcept {
    chunks_.clear();
    chunks_.shrink_to_fit();
    next_ = end_ = nullptr;
    reserved_ = 0;
}

TNodeArenaScope::TNodeArenaScope(TNodeArena* arena) noexcept : saved_(tArena) { tArena = arena; }

TNodeArenaScope::~TNodeArenaScope() { tArena = saved_; }

namespace detail {

void* AllocateNode(std::size_t size) {
    if (TNodeArena* arena = tArena) return arena->Allocate(size);
    auto* block = static_cast<std::byte*>(::operator new(kWord + size));
    *reinterpret_cast<uint64_t*>(block) = 0;
    return block + kWord;
}

void FreeNode(void* node) noexcept {
    if (!node) return;
    std::byte* block = static_cast<std::byte*>(node) - kWord;
    if (*reinterpret_cast<uint64_t*>(block) == 0) ::operator delete(block);
}

// A node of a host's class that needs more alignment than the arena gives
// always goes to the heap, its word just in front of it.
void* AllocateNode(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t front = RoundUp(kWord, align);
    auto* block = static_cast<std::byte*>(::operator new(front + size, alignment));
    *reinterpret_cast<uint64_t*>(block + front - kWord) = 0;
    return block + front;
}

void FreeNode(void* node, std::align_val_t alignment) noexcept {
    if (!node) return;
    const std::size_t front = RoundUp(kWord, static_cast<std::size_t>(alignment));
    ::operator delete(static_cast<std::byte*>(node) - front, alignment);
}

}  // namespace detail

}  // namespace Script
