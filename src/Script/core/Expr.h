#pragma once
// The nodes of a compiled script. A call node owns its argument nodes and an
// element node its index expression, so releasing the root releases the tree.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Script/core/DataItems.h"
#include "Script/core/PendingWork.h"
#include "Script/core/ScriptTypes.h"
#include "Script/framework/Variant.h"
#include "Script/Export.h"

// The library's own machinery, declared before the API's visibility is set:
// a class takes the visibility of its first declaration.
namespace Script {
class TNodeArena;
class TPackedTrees;
}  // namespace Script

SCRIPT_API_BEGIN

namespace Script {

class TFunction;

namespace detail {
// The room of a node, from the current arena (core/NodeArena.h) or the heap.
void* AllocateNode(std::size_t size);
void* AllocateNode(std::size_t size, std::align_val_t alignment);
void FreeNode(void* node) noexcept;
void FreeNode(void* node, std::align_val_t alignment) noexcept;
}  // namespace detail

// Which concrete node a TExpr is; the call protocol tests it instead of
// asking the run-time type system.
enum class TExprKind : uint8_t { Other, Const, Var, Array, Func };

class TExpr {
public:
    // A node of a kind of its own (TExprKind::Other); the name is folded.
    TExpr(const std::string& name, int32_t pos);
    TExpr(const TExpr&) = delete;
    TExpr& operator=(const TExpr&) = delete;
    virtual ~TExpr() {
        if (HasEntry()) ForgetEntry();
    }

    // A node compiling makes lives in its script's arena (core/NodeArena.h);
    // deleting it, as its owner does, leaves the room to the arena.
    static void* operator new(std::size_t size) { return detail::AllocateNode(size); }
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return detail::AllocateNode(size, alignment);
    }
    static void operator delete(void* node) noexcept { detail::FreeNode(node); }
    static void operator delete(void* node, std::align_val_t alignment) noexcept {
        detail::FreeNode(node, alignment);
    }
    // A node built in place (a call's frame builds its constant nodes so)
    // is destroyed in place, never deleted.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // The node's type as a flag word: the kind of the value it yields, plus
    // atVar for variable references.
    virtual TArgType GetResType() = 0;
    virtual void Eval(fw::Variant& result) = 0;

    TExprKind Kind() const noexcept { return static_cast<TExprKind>(bits_ & kKindMask); }
    // Levels of the subtree below and including this node, up to kMaxHeight:
    // only the release of deep trees asks, and only whether a tree is short.
    uint32_t Height() const noexcept { return bits_ >> kHeightShift; }
    static constexpr uint32_t kMaxHeight = (uint32_t(1) << 23) - 1;
    bool IsVarNode() const noexcept { return Kind() == TExprKind::Var || Kind() == TExprKind::Array; }
    bool IsFuncNode() const noexcept { return Kind() == TExprKind::Func; }

    // Upper case: the function's or the variable's own name, empty for a
    // constant; a node of a host's own class has its name kept for good.
    // Nodes hold no name of their own: a long script has millions of them,
    // and the variable or the function has it already.
    const std::string& Name() const noexcept;
    int32_t Position;   // script position, -1 when none

protected:
    TExpr(TExprKind kind, int32_t pos) noexcept : Position(pos), bits_(static_cast<uint32_t>(kind) | kHeightOne) {}

    // Raises the height to one above a child's, saturating at kMaxHeight.
    void Above(const TExpr& child) noexcept {
        const uint32_t above = child.Height() + (child.Height() < kMaxHeight);
        if (above > Height()) bits_ = (bits_ & ~kHeightMask) | above << kHeightShift;
    }

    static inline const std::string kNoName;

    // Whether the node has an entry in the table of what nodes keep aside:
    // its own name (a host's class) or its function (a call node outside
    // an arena).
    bool HasEntry() const noexcept { return bits_ & kHasEntry; }
    void SetHasEntry() noexcept { bits_ |= kHasEntry; }
    void ForgetEntry() noexcept;

private:
    // The kind (low byte), the entry flag and the height share one word, so
    // that a node's common part is its vtable pointer and eight bytes, and
    // making a node writes the word at once.
    static constexpr uint32_t kKindMask = 0xFF;
    static constexpr uint32_t kHasEntry = 0x100;
    static constexpr uint32_t kHeightShift = 9;
    static constexpr uint32_t kHeightMask = ~uint32_t(0) << kHeightShift;
    static constexpr uint32_t kHeightOne = uint32_t(1) << kHeightShift;
    uint32_t bits_;
};

class TConstExpr final : public TExpr {
public:
    TConstExpr(const fw::Variant& value, int32_t pos);
    // An empty constant without position, as the call protocol makes them.
    TConstExpr() noexcept : TExpr(TExprKind::Const, -1) {}

    TArgType GetResType() override { return VT2AT(Value.Type()); }
    void Eval(fw::Variant& result) override { result = Value; }

    fw::Variant Value;
};

class TVarExpr : public TExpr {
public:
    // A node bound to a variable the caller has looked up already (the
    // parser, or a host through TScript::GetVariable).
    TVarExpr(TVariable* variable, int32_t pos);

    TArgType GetResType() override { return VT2AT(Variable->Value.Type()) | atVar; }
    void Eval(fw::Variant& result) override;
    // The current value, failing as Eval does; a variable gives its own
    // value without a copy, an element is read into scratch.
    virtual const fw::Variant& Read(fw::Variant&) {
        if (Variable->Value.IsEmpty()) Undefined();
        return Variable->Value;
    }
    // Stores a copy under the kind rule: a variable that holds a value
    // accepts only values of the same kind. Raises ERTE otherwise.
    virtual void SetValue(const fw::Variant& value) {
        fw::Variant& current = Variable->Value;
        if (current.Type() == value.Type() || current.IsEmpty())
            current = value;
        else
            SetOtherKind(value);
    }
    // Resizes the array that the bound variable holds to 0..highBound.
    void Redim(int32_t highBound);

    TVariable* Variable;  // owned by the script

protected:
    TVarExpr(TExprKind kind, TVariable* variable, int32_t pos);

private:
    void SetOtherKind(const fw::Variant& value);
    [[noreturn]] void Undefined() const;
};

class TArrayExpr final : public TVarExpr {
public:
    TArrayExpr(TVariable* variable, std::unique_ptr<TExpr> index, int32_t pos);
    ~TArrayExpr() override;

    // The call protocol's type query, the one place where asking for the
    // type runs code: evaluates the index and caches it for the access that
    // follows, then reports the element's kind with atVar. An index that does
    // not evaluate or convert (a script or framework error), or an element
    // that can't be read, gives VOID; an abort of the run passes.
    TArgType EvalIndexAndType();
    // The query's first half: evaluates the index and caches it; false,
    // with nothing cached, where it does not evaluate or convert.
    bool CacheIndex();
    // Evaluates nothing: the element's type at the cached index, or else at
    // an index known without running code (KnownResType); VOID when there is
    // neither or the element can't be read.
    TArgType GetResType() override;
    // The element's type as far as it is known without running anything: the
    // index must be a constant, a variable, or an element whose index is
    // known so. None when finding the index would run code.
    std::optional<TArgType> KnownResType() const;
    void Eval(fw::Variant& result) override;
    // Eval right after the call protocol's type query, with nothing run
    // between. Where the query's index failed, evaluating it again would fail
    // the same way; the access then raises that failure without evaluating
    // the index again, after counting the calls the evaluation would
    // complete, wherever that can be told (see CacheIndex). Failing indexes
    // nested in indexes so cost linear time, not time doubled at each level.
    void EvalQueried(fw::Variant& result);
    const fw::Variant& Read(fw::Variant& scratch) override {
        Eval(scratch);
        return scratch;
    }
    void SetValue(const fw::Variant& value) override;

    std::unique_ptr<TExpr> Index;
    int32_t CachedIndex = -1;  // -1: no index cached

private:
    int32_t TakeIndex();
    TArgType ElementType(int32_t index) const noexcept;
};

// Changes to any argument list in the process: flat code made from a tree
// (code/) is made again where the count has moved since. Lost updates of
// racing threads still move it; only the value's change is looked at.
extern constinit std::atomic<uint64_t> gTreeEdits;
inline void NoteTreeEdit() noexcept {
    gTreeEdits.store(gTreeEdits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline uint64_t TreeEdits() noexcept { return gTreeEdits.load(std::memory_order_relaxed); }

// The argument nodes of a call, read-only from outside: only the call's
// AddArg changes them, so the evaluator a call node has chosen for its
// arguments stays valid without a check per call.
class TArgNodes {
public:
    using value_type = std::unique_ptr<TExpr>;
    using const_iterator = const std::unique_ptr<TExpr>*;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TArgNodes() noexcept = default;
    TArgNodes(const TArgNodes&) = delete;
    TArgNodes& operator=(const TArgNodes&) = delete;
    ~TArgNodes();

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const std::unique_ptr<TExpr>& operator[](size_t i) const noexcept { return Data()[i]; }
    // The same for a list of at most two arguments, which then sit in the
    // list itself; for the evaluators of such calls.
    const std::unique_ptr<TExpr>& Inline(size_t i) const noexcept { return room_.inline_[i]; }
    // The same for a list of more than two, which sit in a room of their own.
    const std::unique_ptr<TExpr>& Spilled(size_t i) const noexcept { return room_.heap_[i]; }
    const std::unique_ptr<TExpr>& at(size_t i) const;
    const_iterator begin() const noexcept { return Data(); }
    const_iterator end() const noexcept { return Data() + size_; }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    operator std::span<const std::unique_ptr<TExpr>>() const noexcept { return {Data(), size_}; }

private:
    friend class TFuncExpr;
    friend class TPackedTrees;
    static constexpr uint32_t kInline = 2;  // most calls are operators

    // The room a list of that many arguments has: the inline slots, then
    // powers of two, so that the size alone tells it.
    static uint32_t Capacity(uint32_t size) noexcept { return size <= kInline ? kInline : std::bit_ceil(size); }

    void PushBack(std::unique_ptr<TExpr>&& node) {
        NoteTreeEdit();
        std::unique_ptr<TExpr>* slots = size_ == Capacity(size_) ? Grow() : Data();
        slots[size_++] = std::move(node);
    }
    // Twice the room, the arguments moved over: the new room, which the size
    // tells once the push that needed it is done.
    std::unique_ptr<TExpr>* Grow();
    // Moves every argument to the end of the list, leaving none.
    void MoveTo(std::vector<std::unique_ptr<TExpr>>& list);
    // Destroys every argument, leaving none.
    void Clear() noexcept;
    // The one argument of a list of one, leaving none.
    std::unique_ptr<TExpr> TakeOnly() noexcept {
        NoteTreeEdit();
        size_ = 0;
        return std::move(room_.inline_[0]);
    }
    // Destroys the slots and frees their room; the list is then unusable.
    void Free() noexcept;

    std::unique_ptr<TExpr>* Data() const noexcept { return size_ <= kInline ? room_.inline_ : room_.heap_; }

    // The first arguments in place; more in an array of their own.
    union TRoom {
        TRoom() noexcept : inline_{} {}
        ~TRoom() {}
        mutable std::unique_ptr<TExpr> inline_[kInline];
        std::unique_ptr<TExpr>* heap_;
    } room_;
    uint32_t size_ = 0;
};

// The function a call node calls, as a plain pointer. The descriptor lives
// as long as the node: the arena of a compiled tree keeps each descriptor
// its nodes call, and a node elsewhere (a host's) keeps its own aside.
class TCalledFunction {
public:
    explicit TCalledFunction(TFunction* function) noexcept : function_(function) {}
    TFunction* get() const noexcept { return function_; }
    TFunction& operator*() const noexcept { return *function_; }
    TFunction* operator->() const noexcept { return function_; }
    explicit operator bool() const noexcept { return function_ != nullptr; }

private:
    TFunction* function_;
};

class TFuncExpr;

// A tree that Execute runs on this thread, innermost first: what changes a
// tree (TFuncExpr::AddArg) is refused for its nodes while it runs.
struct TRunningTree {
    const TFuncExpr* Root;
    const TNodeArena* Arena;     // where its nodes lie, but for a host's
    const TPackedTrees* Packed;  // where its packed statements are built, or null
    const TRunningTree* Outer;
};
extern constinit thread_local const TRunningTree* tRunningTrees;

// Makes a tree the innermost running one on this thread while it lives.
class TRunningTreeScope {
public:
    TRunningTreeScope(const TFuncExpr* root, const TNodeArena* arena, const TPackedTrees* packed) noexcept
        : tree_{root, arena, packed, tRunningTrees} {
        tRunningTrees = &tree_;
    }
    ~TRunningTreeScope() { tRunningTrees = tree_.Outer; }
    TRunningTreeScope(const TRunningTreeScope&) = delete;
    TRunningTreeScope& operator=(const TRunningTreeScope&) = delete;

private:
    TRunningTree tree_;
};

class TFuncExpr final : public TExpr {
public:
    // How a call node evaluates: chosen once for its function and the shapes
    // of its arguments (see core/Evaluator.h).
    using TPlan = void (*)(TFuncExpr& node, fw::Variant& result);

    // A call of a descriptor found in a library (by the parser, or by a host
    // that builds trees itself); a null one raises ESyntaxError "Function %s
    // is not defined" at pos.
    TFuncExpr(std::shared_ptr<TFunction> function, int32_t pos);
    ~TFuncExpr() override;

    TArgType GetResType() override { return ResType; }
    // Host code may have run since the last completed call (a host that
    // evaluates a node, or the general protocol after a host's node): work
    // it announced is noticed before the node's calls complete.
    void Eval(fw::Variant& result) override {
        NoticePendingWork();
        plan_(*this, result);
    }
    // Appends an argument; a null one is ignored. The node chooses its
    // evaluator again on its next evaluation. Refused with the framework's
    // Exception for a node of a tree that runs on this thread (host code
    // called from the run, the message pump): the run walks its lists.
    void AddArg(std::unique_ptr<TExpr> arg) {
        if (tRunningTrees) [[unlikely]]
            RefuseWhileRunning();
        AppendArg(std::move(arg));
    }

    // Flat code made from the node's subtree (code/), kept aside as a host
    // node's name is, and released with the node; null where none is kept.
    std::shared_ptr<void> KeptCode() const;
    void KeepCode(std::shared_ptr<void> code);

    // The list's tail padding holds the kind the function declares: a call
    // node is 56 bytes where the compiler lays members out so.
    [[no_unique_address]] TArgNodes Args;
    // The kind the function declares.
    const TArgType ResType;
    const TCalledFunction Function;

private:
    friend struct TPlanAccess;
    friend class TArrayExpr;
    friend class TPackedTrees;
    // AddArg for the library's own builders, which may append while a run
    // goes on (a packed statement built to run).
    void AppendArg(std::unique_ptr<TExpr> arg);
    [[gnu::cold]] void RefuseWhileRunning() const;
    // Releases the nodes and everything below them without deep recursion.
    static void ReleaseSubtrees(std::vector<std::unique_ptr<TExpr>>& nodes) noexcept;
    // Releases the arguments the same way, leaving none.
    void DropArgs() noexcept;
    // The descriptor the node calls, shared: kept by the arena the node was
    // made in, or aside.
    std::shared_ptr<TFunction> SharedFunction(const TNodeArena& madeIn) const;
    TPlan plan_;
};

// What a script shows a tool each top-level statement it compiles by, whole
// (TScript::SetOnStatement).
using TOnStatement = std::function<void(const TExpr& statement)>;

// How the calling thread's call nodes evaluate. Normally each call node uses
// an evaluator specialised for its function and argument shapes; with the
// reference protocol on, every call node that chooses its evaluator from then
// on (a node chooses on its first evaluation, and again after AddArg) runs
// the general call protocol instead. Meant for tests that compare the two.
void SetReferenceProtocol(bool on) noexcept;
bool ReferenceProtocol() noexcept;
// Whether the calling thread's loops that choose their evaluator from then
// on run as flat code (code/, the default), or by the tree's evaluators
// alone; for tests that compare the two, and for measurements.
void SetFlatCode(bool on) noexcept;
bool FlatCode() noexcept;
// The flat code of every loop (FOR, WHILE, REPEAT) in the tree below root
// that runs as flat code, outermost first, each instruction with its line and column in text (as
// `tscript code` prints it); the code a loop has run, as it has quickened.
std::string FlatCodeListing(TFuncExpr& root, const std::string& text);

// Evaluates a node, calling a call node's Eval directly: statements and
// operators are calls, and a direct call is cheaper than a virtual one.
inline void EvalNode(TExpr& node, fw::Variant& result) {
    if (node.Kind() == TExprKind::Func)
        static_cast<TFuncExpr&>(node).Eval(result);
    else
        node.Eval(result);
}

}  // namespace Script

SCRIPT_API_END
