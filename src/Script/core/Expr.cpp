#include "Script/core/Expr.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Script/core/Evaluator.h"
#include "Script/core/Function.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/core/PackedTrees.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"

namespace Script {

// The arena aligns the readers' nodes to kNodeAlign (core/NodeArena.h).
static_assert(alignof(TConstExpr) <= kNodeAlign && alignof(TArrayExpr) <= kNodeAlign &&
              alignof(TFuncExpr) <= kNodeAlign);
#if defined(__x86_64__) || defined(__aarch64__)
// A long script's tree is mostly these; keep them from growing unnoticed.
static_assert(sizeof(TExpr) == 16 && sizeof(TVarExpr) == 24 && sizeof(TConstExpr) == 32);
#if !defined(_MSC_VER)
static_assert(sizeof(TFuncExpr) == 56);
#endif
#endif

namespace {

// What the few nodes that are neither compiled nor plain keep aside, so that
// the millions of a long script's tree need no room for it: the names of
// nodes of hosts' own classes (kept for as long as the process runs, as many
// as the names hosts give), and the descriptors of call nodes outside an
// arena. The library's own nodes find their names in their variables and
// functions.
struct TNodeEntry {
    const std::string* name = nullptr;
    std::shared_ptr<TFunction> function;
    std::shared_ptr<void> code;
};
struct TAside {
    std::mutex mutex;
    std::unordered_set<std::string> names;
    std::unordered_map<const TExpr*, TNodeEntry> nodes;
};
TAside& Aside() {
    static auto* aside = new TAside;
    return *aside;
}

}  // namespace

TExpr::TExpr(const std::string& name, int32_t pos)
    : Position(pos), bits_(static_cast<uint32_t>(TExprKind::Other) | kHeightOne) {
    std::string folded = fw::AnsiUpperCase(name);
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    const std::string& kept = *aside.names.insert(std::move(folded)).first;
    aside.nodes[this].name = &kept;
    SetHasEntry();
}

void TExpr::ForgetEntry() noexcept {
    TAside& aside = Aside();
    std::shared_ptr<TFunction> function;  // let go of outside the lock
    std::shared_ptr<void> code;
    std::lock_guard<std::mutex> lock(aside.mutex);
    const auto found = aside.nodes.find(this);
    if (found == aside.nodes.end()) return;
    function = std::move(found->second.function);
    code = std::move(found->second.code);
    aside.nodes.erase(found);
}

const std::string& TExpr::Name() const noexcept {
    switch (Kind()) {
        case TExprKind::Const: return kNoName;
        case TExprKind::Var:
        case TExprKind::Array: return static_cast<const TVarExpr*>(this)->Variable->Name;
        case TExprKind::Func: return static_cast<const TFuncExpr*>(this)->Function->Name;
        case TExprKind::Other: break;
    }
    if (!HasEntry()) return kNoName;
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    const auto found = aside.nodes.find(this);
    return found == aside.nodes.end() || !found->second.name ? kNoName : *found->second.name;
}

TConstExpr::TConstExpr(const fw::Variant& value, int32_t pos)
    : TExpr(TExprKind::Const, pos) {
    Value = value;
}

TVarExpr::TVarExpr(TVariable* variable, int32_t pos) : TVarExpr(TExprKind::Var, variable, pos) {}

TVarExpr::TVarExpr(TExprKind kind, TVariable* variable, int32_t pos)
    : TExpr(kind, pos), Variable(variable) {
    if (!Variable) throw fw::Exception(LoadStr(msgNodeNeedsVariable));
}

namespace {
// Room for a call's longer argument lists comes from where its nodes come
// from (the compiling script's arena, else the heap), so that compiling
// makes no heap call for a statement of many parts.
std::unique_ptr<TExpr>* NewSlots(uint32_t count) {
    void* room = detail::AllocateNode(sizeof(std::unique_ptr<TExpr>) * count);
    auto* slots = static_cast<std::unique_ptr<TExpr>*>(room);
    for (uint32_t i = 0; i < count; ++i) new (slots + i) std::unique_ptr<TExpr>();
    return slots;
}
void DeleteSlots(std::unique_ptr<TExpr>* slots, uint32_t count) noexcept {
    for (uint32_t i = 0; i < count; ++i) slots[i].~unique_ptr();
    detail::FreeNode(slots);
}
}  // namespace

TArgNodes::~TArgNodes() { Free(); }

void TArgNodes::Free() noexcept {
    if (size_ <= kInline) {
        for (auto& node : room_.inline_) node.~unique_ptr();
    } else {
        DeleteSlots(room_.heap_, Capacity(size_));
    }
}

const std::unique_ptr<TExpr>& TArgNodes::at(size_t i) const {
    if (i >= size_) throw std::out_of_range("argument index out of range");
    return Data()[i];
}

std::unique_ptr<TExpr>* TArgNodes::Grow() {
    const uint32_t capacity = Capacity(size_);
    if (capacity > UINT32_MAX / 2) throw std::bad_alloc();
    std::unique_ptr<TExpr>* grown = NewSlots(capacity * 2);
    std::unique_ptr<TExpr>* data = Data();
    for (uint32_t i = 0; i < size_; ++i) grown[i] = std::move(data[i]);
    Free();
    room_.heap_ = grown;
    return grown;
}

void TArgNodes::MoveTo(std::vector<std::unique_ptr<TExpr>>& list) {
    list.reserve(list.size() + size_);
    std::unique_ptr<TExpr>* data = Data();
    for (uint32_t i = 0; i < size_; ++i) list.push_back(std::move(data[i]));
    Clear();
}

void TArgNodes::Clear() noexcept {
    Free();
    size_ = 0;
    new (&room_.inline_[0]) std::unique_ptr<TExpr>();
    new (&room_.inline_[1]) std::unique_ptr<TExpr>();
}

namespace {
// Below this height a tree is released by its members' destructors; a
// taller one, such as a long chain of operators, is taken apart first.
constexpr uint32_t kShallow = 64;
}  // namespace

// Each tall node is stripped of its subtrees before it goes, so no
// destructor recurses deeply. Should the list of nodes still to release not
// fit in memory, the rest goes by recursion.
void TFuncExpr::ReleaseSubtrees(std::vector<std::unique_ptr<TExpr>>& pending) noexcept {
    try {
        while (!pending.empty()) {
            std::unique_ptr<TExpr> node = std::move(pending.back());
            pending.pop_back();
            if (!node || node->Height() <= kShallow) continue;
            if (node->Kind() == TExprKind::Func)
                static_cast<TFuncExpr&>(*node).Args.MoveTo(pending);
            else if (node->Kind() == TExprKind::Array)
                pending.push_back(std::move(static_cast<TArrayExpr&>(*node).Index));
        }
    } catch (const std::bad_alloc&) {
    }
}

void TFuncExpr::DropArgs() noexcept {
    if (Height() <= kShallow) return Args.Clear();
    std::vector<std::unique_ptr<TExpr>> pending;
    try {
        Args.MoveTo(pending);
    } catch (const std::bad_alloc&) {
    }
    ReleaseSubtrees(pending);
    Args.Clear();  // what MoveTo had no room for goes by recursion
}

std::shared_ptr<TFunction> TFuncExpr::SharedFunction(const TNodeArena& madeIn) const {
    if (!HasEntry()) {
        std::shared_ptr<const void> owner = madeIn.Kept(Function.get());
        return owner ? std::shared_ptr<TFunction>(std::move(owner), Function.get()) : nullptr;
    }
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    const auto found = aside.nodes.find(this);
    return found == aside.nodes.end() ? nullptr : found->second.function;
}

TFuncExpr::~TFuncExpr() { DropArgs(); }

namespace {
// The last element query on this thread whose index failed where evaluating
// it again must fail the same way (see TIndexFailure below). An element
// that goes forgets it: another may come to the same address.
constinit thread_local const TArrayExpr* tFailedElement = nullptr;
}  // namespace

TArrayExpr::~TArrayExpr() {
    if (tFailedElement == this) [[unlikely]]
        tFailedElement = nullptr;
    if (Height() <= kShallow) return;
    std::vector<std::unique_ptr<TExpr>> pending;
    try {
        pending.push_back(std::move(Index));
    } catch (const std::bad_alloc&) {
    }
    TFuncExpr::ReleaseSubtrees(pending);
}

void TVarExpr::Eval(fw::Variant& result) {
    if (Variable->Value.IsEmpty()) Undefined();
    result = Variable->Value;
}

void TVarExpr::Undefined() const {
    throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {Name()}), Position);
}

void TVarExpr::SetOtherKind(const fw::Variant& value) {
    fw::Variant& current = Variable->Value;
    if (!TypeMatch(current, value))
        throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                              {Name(), AT2STR(VT2AT(current.Type())), AT2STR(VT2AT(value.Type()))}));
    current = value;
}

void TVarExpr::Redim(int32_t highBound) { fw::VarArrayRedim(Variable->Value, highBound); }

TArrayExpr::TArrayExpr(TVariable* variable, std::unique_ptr<TExpr> index, int32_t pos)
    : TVarExpr(TExprKind::Array, variable, pos), Index(std::move(index)) {
    if (!Index) throw fw::Exception(LoadStr(msgNodeNeedsIndex));
    Above(*Index);
}

namespace {

// Element index of a value, or none when it holds no array or the index lies
// outside it; raises nothing, unlike VarArrayRef.
const fw::Variant* ElementAt(const fw::Variant& value, int32_t index) noexcept {
    if (!value.IsArray()) return nullptr;
    const auto& array = value.ArrayValue();
    const int64_t offset = int64_t(index) - array.lowBound;
    if (offset < 0 || offset >= static_cast<int64_t>(array.elements.size())) return nullptr;
    return &array.elements[static_cast<size_t>(offset)];
}

}  // namespace

TArgType TArrayExpr::ElementType(int32_t index) const noexcept {
    const fw::Variant* element = ElementAt(Variable->Value, index);
    return element ? VT2AT(element->Type()) | atVar : atVoid;
}

TArgType TArrayExpr::EvalIndexAndType() { return CacheIndex() ? ElementType(CachedIndex) : atVoid; }

namespace {

// What the access that follows the element's failed query at once raises
// instead of evaluating the index again.
struct TIndexFailure {
    std::exception_ptr failure;
    const TRun* run = nullptr;
    uint64_t calls = 0;      // the calls its evaluation completed
    uint64_t completed = 0;  // the run's completed calls when it failed
    uint64_t pumps = 0;      // the thread's pumps then
};
thread_local TIndexFailure tIndexFailure;

// Whether evaluating the tree again may do and show just what it did the
// first time, but for the calls it completes: only the library's own nodes,
// calling functions that have no effect but their results
// (TFunction::IsEffectFree). A host's node or function may do anything.
bool Repeats(const TExpr& root) {
    std::vector<const TExpr*> pending{&root};
    while (!pending.empty()) {
        const TExpr* node = pending.back();
        pending.pop_back();
        switch (node->Kind()) {
            case TExprKind::Const: break;
            case TExprKind::Var:
                if (typeid(*node) != typeid(TVarExpr)) return false;
                break;
            case TExprKind::Array: pending.push_back(static_cast<const TArrayExpr*>(node)->Index.get()); break;
            case TExprKind::Func: {
                const auto* call = static_cast<const TFuncExpr*>(node);
                if (!call->Function || !call->Function->IsEffectFree()) return false;
                for (const auto& arg : call->Args) pending.push_back(arg.get());
                break;
            }
            default: return false;
        }
    }
    return true;
}

}  // namespace

bool TArrayExpr::CacheIndex() {
    // A leftover of an earlier query (TYPE asks without an access) never
    // serves: if this index fails, nothing is cached.
    CachedIndex = -1;
    tFailedElement = nullptr;
    TRun* const run = tCurrentRun;
    const uint64_t completed = run ? run->CompletedCalls() : 0;
    const uint64_t pumps = eval::PumpCount();
    try {
        fw::Variant index;
        EvalNode(*Index, index);
        CachedIndex = index.Type() == fw::varInteger ? index.IntValue() : fw::VarToInt(index);
    } catch (const ERuntimeAbort&) {
        throw;
    } catch (const ERTEAbort&) {
        throw;
    } catch (const fw::Exception&) {
        // Script errors and conversion errors only: a failed query is no
        // error, the node then reports VOID without VAR. A host call that
        // announced work and then failed completed no call that saw it.
        NoticePendingWork();
        // Nor does a failed index count as a call: where failing indexes
        // nest and cannot be told to fail again the same way, each is
        // evaluated by the query and again by the access, and the work
        // doubles with every level, so the run's deadline and stop request
        // are looked at here.
        if (run) run->Poll();
        // The evaluation is the same again where nothing but the library's
        // own computing ran: not the pump, not a host's code. Within a run,
        // the calls it completed are then known too. The reference protocol
        // evaluates it again, as the protocol reads.
        if (run && tCountdown.load(std::memory_order_relaxed) > 0 && eval::PumpCount() == pumps &&
            !ReferenceProtocol() && Repeats(*Index)) {
            const uint64_t now = run->CompletedCalls();
            tIndexFailure = {std::current_exception(), run, now - completed, now, pumps};
            tFailedElement = this;
        }
        return false;
    }
    return true;
}

TArgType TArrayExpr::GetResType() {
    if (CachedIndex != -1) return ElementType(CachedIndex);
    return KnownResType().value_or(atVoid);
}

namespace {

enum class TPeek { Value, Fails, Unknown };

// The value a node yields, where finding it runs no code: a constant's, a
// variable's, or an element's whose index is found so. Fails where that
// evaluation would fail; Unknown where it would call a function.
TPeek PeekValue(const TExpr& node, const fw::Variant*& value) {
    switch (node.Kind()) {
        case TExprKind::Const: value = &static_cast<const TConstExpr&>(node).Value; break;
        case TExprKind::Var: value = &static_cast<const TVarExpr&>(node).Variable->Value; break;
        case TExprKind::Array: {
            const auto& element = static_cast<const TArrayExpr&>(node);
            const fw::Variant* index = nullptr;
            const TPeek peek = PeekValue(*element.Index, index);  // bounded by the parser's nesting limit
            if (peek != TPeek::Value) return peek;
            int32_t i;
            try {
                i = fw::VarToInt(*index);
            } catch (const fw::Exception&) {
                return TPeek::Fails;
            }
            value = ElementAt(element.Variable->Value, i);
            if (!value) return TPeek::Fails;
            break;
        }
        default: return TPeek::Unknown;
    }
    return value->IsEmpty() ? TPeek::Fails : TPeek::Value;
}

}  // namespace

std::optional<TArgType> TArrayExpr::KnownResType() const {
    const fw::Variant* index = nullptr;
    switch (PeekValue(*Index, index)) {
        case TPeek::Unknown: return std::nullopt;
        case TPeek::Fails: return atVoid;
        case TPeek::Value: break;
    }
    try {
        return ElementType(fw::VarToInt(*index));
    } catch (const fw::Exception&) {
        return atVoid;
    }
}

int32_t TArrayExpr::TakeIndex() {
    if (CachedIndex == -1) {
        fw::Variant index;
        Index->Eval(index);
        CachedIndex = fw::VarToInt(index);
    }
    if (Variable->Value.IsEmpty()) throw ERTE(FmtLoadStr(rteVariableUndefined, {Name()}));
    if (fw::VarArrayHighBound(Variable->Value, 1) < CachedIndex)
        throw ERTE(FmtLoadStr(rteBadIndex, {Name(), CachedIndex}));
    return CachedIndex;
}

namespace {
// Every access leaves no index cached, whatever happened.
struct ResetIndex {
    int32_t& index;
    ~ResetIndex() { index = -1; }
};
}  // namespace

void TArrayExpr::EvalQueried(fw::Variant& result) {
    if (tFailedElement != this) [[likely]]
        return TArrayExpr::Eval(result);
    tFailedElement = nullptr;
    TIndexFailure failed = std::move(tIndexFailure);
    TRun* const run = tCurrentRun;
    // The evaluation would complete its calls before failing, and pump after
    // each where work is pending: that only the evaluation itself can do.
    if (run != failed.run || run->CompletedCalls() != failed.completed || eval::PumpCount() != failed.pumps ||
        fw::Application().MessagesPending() || !run->CountCompletedCalls(failed.calls))
        return TArrayExpr::Eval(result);
    ResetIndex reset{CachedIndex};
    GuardedAt(Position, [&] { std::rethrow_exception(failed.failure); });
}

void TArrayExpr::Eval(fw::Variant& result) {
    ResetIndex reset{CachedIndex};
    GuardedAt(Position, [&] {
        int32_t i = TakeIndex();
        const fw::Variant& element = fw::VarArrayRef(Variable->Value, i);
        if (element.IsEmpty())
            throw ERTE(FmtLoadStr(rteVariableUndefined, {fw::Format("%s[%d]", {Name(), i})}));
        result = element;
    });
}

void TArrayExpr::SetValue(const fw::Variant& value) {
    ResetIndex reset{CachedIndex};
    GuardedAt(Position, [&] {
        int32_t i = TakeIndex();
        const fw::Variant& element = fw::VarArrayRef(Variable->Value, i);
        if (!element.IsEmpty() && !TypeMatch(element, value))
            throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                                  {Name(), AT2STR(VT2AT(element.Type())), AT2STR(VT2AT(value.Type()))}));
        fw::VarArrayPut(Variable->Value, value, i);
    });
}

TFuncExpr::TFuncExpr(std::shared_ptr<TFunction> function, int32_t pos)
    : TExpr(TExprKind::Func, pos),
      ResType(function ? function->ResType : atVoid),
      Function(function ? function.get() : throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {""}), pos)),
      plan_(&eval::ChoosePlan) {
    ChargeCompile(sizeof(TFuncExpr));
    TNodeArena* arena = detail::CurrentArena();
    if (arena && arena->HoldsNewest(this)) {
        arena->Keep(Function.get(), std::move(function));
        return;
    }
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    aside.nodes[this].function = std::move(function);
    SetHasEntry();
}

constinit thread_local const TRunningTree* tRunningTrees = nullptr;
constinit std::atomic<uint64_t> gTreeEdits{0};

std::shared_ptr<void> TFuncExpr::KeptCode() const {
    if (!HasEntry()) return nullptr;
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    const auto found = aside.nodes.find(this);
    return found == aside.nodes.end() ? nullptr : found->second.code;
}

void TFuncExpr::KeepCode(std::shared_ptr<void> code) {
    std::shared_ptr<void> before;  // let go of outside the lock
    TAside& aside = Aside();
    std::lock_guard<std::mutex> lock(aside.mutex);
    std::shared_ptr<void>& kept = aside.nodes[this].code;
    before = std::move(kept);
    kept = std::move(code);
    SetHasEntry();
}

namespace {
// Whether the node lies in the tree below root, itself included.
bool Reaches(const TExpr& root, const TExpr* node) {
    std::vector<const TExpr*> pending{&root};
    while (!pending.empty()) {
        const TExpr* at = pending.back();
        pending.pop_back();
        if (at == node) return true;
        if (at->Kind() == TExprKind::Func) {
            for (const auto& arg : static_cast<const TFuncExpr*>(at)->Args)
                if (arg) pending.push_back(arg.get());
        } else if (at->Kind() == TExprKind::Array) {
            if (const auto& index = static_cast<const TArrayExpr*>(at)->Index) pending.push_back(index.get());
        }
    }
    return false;
}
}  // namespace

void TFuncExpr::RefuseWhileRunning() const {
    const auto refuse = [] { throw fw::Exception(FmtLoadStr(msgScriptRunning, {"AddArg"})); };
    // The nodes of a running tree lie in its arena or where its packed
    // statements are built, but for a host's.
    for (const TRunningTree* tree = tRunningTrees; tree; tree = tree->Outer)
        if (tree->Root == this || tree->Arena->Holds(this) || (tree->Packed && tree->Packed->HoldsBuilt(this)))
            refuse();
    // A node in some other arena is being made where no run lives (a
    // compile that host code of the run started): the common case.
    if (detail::InAnArena(this)) return;
    // A node of a host's may have been added to a running tree.
    for (const TRunningTree* tree = tRunningTrees; tree; tree = tree->Outer)
        if (tree->Root && Reaches(*tree->Root, this)) refuse();
}

void TFuncExpr::AppendArg(std::unique_ptr<TExpr> arg) {
    if (!arg) return;
    Above(*arg);
    // A leaf takes at most an element node, and its slot in the list; a call
    // node was counted when it was made.
    ChargeCompile(sizeof(TArrayExpr) + sizeof(std::unique_ptr<TExpr>));
    Args.PushBack(std::move(arg));
    plan_ = &eval::ChoosePlan;
}

}  // namespace Script
