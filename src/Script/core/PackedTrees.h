#pragma once
// A long script's statements, kept as bytes instead of nodes.
//
// A tree takes some ten bytes of nodes for each byte of its text. Beyond a
// budget, compiling keeps a top-level statement's node and packs everything
// below it: the statement then holds one argument, its packed form, until it
// runs. Running it builds its arguments again, the very nodes the parser
// made, runs them, and releases them, so a long script holds one statement's
// nodes at a time. The top-level statements of a script run once per run.
//
// A statement stays built once it has run where it calls a host's function,
// which may keep the nodes it is handed, and where the tree is within the
// budget then. Asking for the tree (TScript::Tree) builds every statement
// for good.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Script/core/DataItems.h"
#include "Script/core/Expr.h"
#include "Script/core/NodeArena.h"
#include "Script/framework/Variant.h"

namespace Script {

class TFunction;

class TPackedTrees {
public:
    // The bytes of nodes a script's tree holds before its statements are
    // packed.
    static constexpr std::size_t kDefaultBudget = std::size_t(4) << 20;

    // The store of a tree whose nodes live in that arena.
    explicit TPackedTrees(TNodeArena& tree);
    ~TPackedTrees();
    TPackedTrees(const TPackedTrees&) = delete;
    TPackedTrees& operator=(const TPackedTrees&) = delete;

    void SetBudget(std::size_t bytes) noexcept { budget_ = bytes; }
    std::size_t Budget() const noexcept { return budget_; }
    // Forgets every packed statement: the tree that refers to them is gone.
    void Clear() noexcept;

    // While compiling: the arena the next top-level statement is read into.
    TNodeArena& ArenaForStatement();
    // Takes a top-level statement just read (from the arena given for it):
    // the statement itself, or a node of the tree's arena that calls the
    // same function at the same position and holds the rest packed.
    std::unique_ptr<TExpr> Take(std::unique_ptr<TExpr> statement);

    // Builds, for good, every packed statement among the root's arguments,
    // and makes the tree whole as the parser would have made it.
    void BuildAll(TFuncExpr& root);
    // Whether the tree needs BuildAll to be whole: a statement was packed
    // since the last Clear, and BuildAll has not run since.
    bool Partial() const noexcept { return everPacked_ && !whole_; }
    // Whether the node lies where packed statements are built to run.
    bool HoldsBuilt(const void* node) const noexcept { return scratch_ && scratch_->Holds(node); }
    // What Take shows each statement to first, whole.
    void SetOnStatement(TOnStatement handler) { onStatement_ = std::move(handler); }
    // Whether the statement stands for its packed arguments, not yet built.
    static bool IsPacked(const TFuncExpr& statement) noexcept { return PackedOf(statement) != nullptr; }

private:
    class TPackedArgs;
    static void RunPacked(TFuncExpr& statement, fw::Variant& result);
    void Run(TFuncExpr& statement, fw::Variant& result);
    static TPackedArgs* PackedOf(const TFuncExpr& statement) noexcept;

    // Appends the statement's arguments: where their bytes begin; null,
    // with nothing appended, for a node that only the parser's four classes
    // may be. The constants' values other than Integers and Doubles move
    // to the store, so that nodes that lie in the arena they were made in
    // hold no more than their room there.
    struct TPacked {
        const uint8_t* at = nullptr;
        bool callsHost = false;
    };
    TPacked Pack(TFuncExpr& statement, const TNodeArena& madeIn);
    // Builds the arguments packed at `at` into the statement, from the
    // current arena.
    void Unpack(const uint8_t* at, TFuncExpr& statement);
    // The same, the statement's arguments released again on failure.
    void UnpackOrNone(const uint8_t* at, TFuncExpr& statement);
    // The statement's arguments released, from the arena they were built in,
    // and the packed one back in their place.
    void Repack(TFuncExpr& statement, std::unique_ptr<TExpr>&& packed, TNodeArena& builtIn) noexcept;

    uint32_t FunctionIndex(const TFuncExpr& call, const TNodeArena& madeIn) {
        const TFunction* function = call.Function.get();
        const std::size_t slot = recentFunctions_.Slot(function);
        if (recentFunctions_.keys[slot] == function) [[likely]]
            return recentFunctions_.indexes[slot];
        return NewFunctionIndex(call, madeIn);
    }
    uint32_t VariableIndex(TVariable* variable) {
        const std::size_t slot = recentVariables_.Slot(variable);
        if (recentVariables_.keys[slot] == variable) [[likely]]
            return recentVariables_.indexes[slot];
        return NewVariableIndex(variable);
    }
    uint32_t NewFunctionIndex(const TFuncExpr& call, const TNodeArena& madeIn);
    uint32_t NewVariableIndex(TVariable* variable);

    TNodeArena& tree_;
    // The statement being read or run. Where the tree is asked for while a
    // statement built here runs, its nodes stay here for good; nothing is
    // packed from then on.
    std::unique_ptr<TNodeArena> scratch_;
    TOnStatement onStatement_;
    std::size_t budget_ = kDefaultBudget;
    bool packNext_ = false;      // whether ArenaForStatement gave the scratch
    // The scratch's count of room given outside itself when the statement
    // being read began.
    uint64_t outsideBefore_ = 0;
    bool running_ = false;       // whether a packed statement runs built
    bool keepAll_ = false;       // whether the tree was asked for
    bool everPacked_ = false;    // whether a statement was packed
    bool whole_ = false;         // whether BuildAll made the tree whole

    // The packed statements' bytes, in blocks that never move, each
    // statement whole in one.
    class TBytes {
    public:
        // Starts a statement at the end.
        void Begin() noexcept { start_ = next_; }
        // Room for n more bytes after the statement's so far.
        uint8_t* Room(std::size_t n) {
            if (static_cast<std::size_t>(end_ - next_) < n) Grow(n);
            return next_;
        }
        void EndAt(uint8_t* end) noexcept { next_ = end; }
        // The statement's first byte; and the statement dropped.
        const uint8_t* Statement() const noexcept { return start_; }
        void Drop() noexcept { next_ = start_; }
        std::size_t Reserved() const noexcept { return reserved_; }
        void Clear() noexcept;

    private:
        // A block with room for the statement so far and n more bytes, to
        // which the statement so far moves.
        void Grow(std::size_t n);
        static constexpr std::size_t kBlock = std::size_t(256) << 10;
        std::vector<std::unique_ptr<uint8_t[]>> blocks_;
        uint8_t* start_ = nullptr;
        uint8_t* next_ = nullptr;
        uint8_t* end_ = nullptr;
        std::size_t reserved_ = 0;
    };
    TBytes bytes_;
    std::vector<std::shared_ptr<TFunction>> functions_;
    std::unordered_map<const TFunction*, uint32_t> functionIndex_;
    std::vector<TVariable*> variables_;
    std::unordered_map<const TVariable*, uint32_t> variableIndex_;
    // The indexes found last, a slot each by a hash of the address: a
    // script calls a few dozen functions and names a few hundred variables,
    // millions of times over.
    template <typename T, std::size_t N>
    struct TRecent {
        static std::size_t Slot(const T* key) noexcept { return (reinterpret_cast<std::uintptr_t>(key) >> 4) % N; }
        const T* keys[N] = {};
        uint32_t indexes[N] = {};
    };
    TRecent<TFunction, 32> recentFunctions_;
    TRecent<TVariable, 128> recentVariables_;
    std::vector<fw::Variant> values_;  // constants not written as bytes
    // Room reused from one statement to the next.
    std::vector<TExpr*> pending_;
    struct TOpen {
        std::unique_ptr<TFuncExpr> call;  // null for an element
        uint64_t left;
        TVariable* variable;
        int32_t position;
    };
    std::vector<TOpen> open_;
};

}  // namespace Script
