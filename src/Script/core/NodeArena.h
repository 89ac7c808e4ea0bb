#pragma once
// Where Compile's nodes live: one arena per script, from which the nodes of
// its tree are cut, so that building a tree costs no heap call per node and
// releasing it only runs the nodes' destructors before the arena goes whole.
//
// Deleting a node (through its unique_ptr, as always) frees a heap node and
// leaves an arena node to its arena, which the address tells. Nodes that
// hosts build, and those the readers build outside a Compile, are on the heap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Script {

// What the arena aligns the readers' nodes to: a pointer, or a value's
// widest scalar where that is wider (a 32-bit target's double).
inline constexpr std::size_t kNodeAlign =
    alignof(void*) > alignof(double) ? (alignof(void*) > alignof(int64_t) ? alignof(void*) : alignof(int64_t))
                                     : (alignof(double) > alignof(int64_t) ? alignof(double) : alignof(int64_t));

class TNodeArena {
public:
    TNodeArena() = default;
    ~TNodeArena();
    TNodeArena(const TNodeArena&) = delete;
    TNodeArena& operator=(const TNodeArena&) = delete;

    // Room for a node of that size; never null.
    void* Allocate(std::size_t size);
    // Frees every node's room at once. The nodes must be destroyed already.
    void Release() noexcept;
    // The same, but keeps the largest chunk for the nodes that come next and
    // the descriptors kept: for an arena that holds one statement at a time.
    void Rewind() noexcept;
    // Bytes taken from the heap.
    std::size_t Reserved() const noexcept { return reserved_; }
    // Whether the node lies in the room Allocate gave last: a node's
    // constructor asks, to tell an arena node from one elsewhere.
    bool HoldsNewest(const void* node) const noexcept {
        return !chunks_.empty() && node >= chunks_.back().start && node < next_;
    }
    // Whether the node lies in any room of this arena.
    bool Holds(const void* node) const noexcept {
        for (const TChunk& chunk : chunks_)
            if (node >= chunk.start && node < chunk.start + chunk.size) return true;
        return false;
    }
    // How often Allocate gave room outside the arena (a node too big for a
    // chunk, or no chunk to be had): nodes made meanwhile all lie in the
    // arena where this did not change.
    uint64_t Outside() const noexcept { return outside_; }
    // Keeps owner alive until Release, once for each key: the descriptors
    // the nodes call, which the nodes then need not hold one by one.
    void Keep(const void* key, std::shared_ptr<const void>&& owner) {
        // A script calls a few dozen functions, millions of times over.
        if (recent_[RecentSlot(key)] != key) KeepOnce(key, std::move(owner));
    }
    // What Keep keeps for the key, or null.
    std::shared_ptr<const void> Kept(const void* key) const;

private:
    // Allocate's way when the node does not fit the chunk (or any chunk).
    [[gnu::noinline]] void* AllocateInNewChunk(std::size_t size);

    struct TChunk {
        std::byte* start;
        std::size_t size;
    };
    static void FreeChunk(const TChunk& chunk) noexcept;
    std::vector<TChunk> chunks_;
    static std::size_t RecentSlot(const void* key) noexcept {
        return (reinterpret_cast<std::uintptr_t>(key) >> 4) % kRecent;
    }
    void KeepOnce(const void* key, std::shared_ptr<const void>&& owner);

    static constexpr std::size_t kRecent = 32;
    const void* recent_[kRecent] = {};  // keys kept already, by a hash
    std::unordered_map<const void*, std::shared_ptr<const void>> kept_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t reserved_ = 0;
    uint64_t outside_ = 0;
};

// Makes the arena the one new nodes of this thread come from while it lives;
// a null arena sends them to the heap (host code that runs while a tree is
// built must not get nodes that die with the tree).
class TNodeArenaScope {
public:
    explicit TNodeArenaScope(TNodeArena* arena) noexcept;
    ~TNodeArenaScope();
    TNodeArenaScope(const TNodeArenaScope&) = delete;
    TNodeArenaScope& operator=(const TNodeArenaScope&) = delete;

private:
    TNodeArena* saved_;
};

namespace detail {
// The arena new nodes of this thread come from; null: the heap.
TNodeArena* CurrentArena() noexcept;
// Whether the node lies in the room of some arena (of any script).
bool InAnArena(const void* node) noexcept;
}  // namespace detail

}  // namespace Script
