#pragma once
// Where Compile's nodes live: one arena per script, from which the nodes of
// its tree are cut, so that building a tree costs no heap call per node and
// releasing it only runs the nodes' destructors before the arena goes whole.
//
// Every node has a word in front of it that tells an arena node from one on
// the heap, so deleting a node (through its unique_ptr, as always) frees heap
// nodes and leaves arena nodes to their arena. Nodes that hosts build, and
// those the readers build outside a Compile, are on the heap.

#include <cstddef>
#include <memory>
#include <vector>

namespace Script {

// What each node takes besides its own size.
constexpr std::size_t kNodeWord = alignof(std::max_align_t) > 8 ? alignof(std::max_align_t) : 8;

class TNodeArena {
public:
    TNodeArena() = default;
    TNodeArena(const TNodeArena&) = delete;
    TNodeArena& operator=(const TNodeArena&) = delete;

    // Room for a node of that size, its word in front set; never null.
    void* Allocate(std::size_t size);
    // Frees every node's room at once. The nodes must be destroyed already.
    void Release() noexcept;
    // Bytes taken from the heap.
    std::size_t Reserved() const noexcept { return reserved_; }

private:
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t reserved_ = 0;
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
// The room of a node, from the current arena or the heap.
void* AllocateNode(std::size_t size);
void* AllocateNode(std::size_t size, std::align_val_t alignment);
void FreeNode(void* node) noexcept;
void FreeNode(void* node, std::align_val_t alignment) noexcept;
}  // namespace detail

}  // namespace Script
