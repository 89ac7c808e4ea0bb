#include "Script/core/PackedTrees.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "Script/core/Debugging.h"
#include "Script/core/Evaluator.h"
#include "Script/core/Function.h"
#include "Script/core/Limits.h"

namespace Script {

// A packed statement's arguments, held by the statement until it runs.
class TPackedTrees::TPackedArgs final : public TExpr {
public:
    TPackedArgs(TPackedTrees& store, const uint8_t* at, bool callsHost) noexcept
        : TExpr(TExprKind::Other, -1), store_(store), at_(at), callsHost_(callsHost) {}

    // Never asked: a packed statement is built before anything looks at it.
    TArgType GetResType() override { return atVoid; }
    void Eval(fw::Variant&) override { throw std::logic_error("a packed statement runs built"); }

    TPackedTrees& Store() const noexcept { return store_; }
    const uint8_t* At() const noexcept { return at_; }
    bool CallsHost() const noexcept { return callsHost_; }

private:
    TPackedTrees& store_;
    const uint8_t* at_;
    bool callsHost_;
};

namespace {

// A node in bytes is its kind, its position less the one before it (in the
// order the nodes come, a parent before its arguments), then what the kind
// needs: a call its function and argument count, then its arguments; an
// element its variable, then its index; a variable its variable; a constant
// its Integer or Double, or the index of its value among the others.
enum TTag : uint8_t { kCall, kElement, kVar, kInt, kDouble, kValue };

// Writes a node's bytes where room for the longest is made already.
class TWriter {
public:
    static constexpr std::size_t kLongestNode = 1 + 3 * 10;  // a tag and three counts

    explicit TWriter(uint8_t* at) noexcept : next_(at) {}
    uint8_t* End() const noexcept { return next_; }
    void Byte(uint8_t b) noexcept { *next_++ = b; }
    void Count(uint64_t n) noexcept {
        while (n >= 0x80) {
            *next_++ = static_cast<uint8_t>(n | 0x80);
            n >>= 7;
        }
        *next_++ = static_cast<uint8_t>(n);
    }
    void Signed(int64_t n) noexcept { Count((static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63)); }
    void Double(double d) noexcept {
        std::memcpy(next_, &d, sizeof d);
        next_ += sizeof d;
    }

private:
    uint8_t* next_;
};

class TReader {
public:
    explicit TReader(const uint8_t* at) noexcept : next_(at) {}
    uint8_t Byte() noexcept { return *next_++; }
    uint64_t Count() noexcept {
        uint64_t n = *next_++;
        if (n < 0x80) [[likely]]
            return n;
        n &= 0x7F;
        for (int shift = 7;; shift += 7) {
            const uint8_t b = *next_++;
            n |= uint64_t(b & 0x7F) << shift;
            if (b < 0x80) return n;
        }
    }
    int64_t Signed() noexcept {
        const uint64_t n = Count();
        return static_cast<int64_t>(n >> 1) ^ -static_cast<int64_t>(n & 1);
    }
    double Double() noexcept {
        double d;
        std::memcpy(&d, next_, sizeof d);
        next_ += sizeof d;
        return d;
    }

private:
    const uint8_t* next_;
};

// Puts a call's arguments on the stack of nodes to pack, the first on top.
inline void PushArgs(std::vector<TExpr*>& stack, std::size_t& depth, const TArgNodes& args) {
    const std::size_t count = args.size();
    if (stack.size() < depth + count) stack.resize(2 * (depth + count) + 64);
    TExpr** slot = stack.data() + depth;
    const std::unique_ptr<TExpr>* arg = args.end();
    for (std::size_t i = 0; i < count; ++i) slot[i] = (--arg)->get();
    depth += count;
}

}  // namespace

TPackedTrees::TPackedTrees(TNodeArena& tree) : tree_(tree) {}

TPackedTrees::~TPackedTrees() = default;

void TPackedTrees::Clear() noexcept {
    scratch_.reset();
    packNext_ = running_ = keepAll_ = everPacked_ = whole_ = false;
    bytes_.Clear();
    functions_.clear();
    functionIndex_.clear();
    variables_.clear();
    variableIndex_.clear();
    recentFunctions_ = {};
    recentVariables_ = {};
    values_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
    open_.clear();
}

void TPackedTrees::TBytes::Grow(std::size_t n) {
    const auto have = static_cast<std::size_t>(next_ - start_);
    const std::size_t size = std::max(kBlock, 2 * (have + n));
    // Left uninitialised: every byte is written before it is read.
    blocks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[size]));
    uint8_t* block = blocks_.back().get();
    if (have) std::memcpy(block, start_, have);
    start_ = block;
    next_ = block + have;
    end_ = block + size;
    reserved_ += size;
}

void TPackedTrees::TBytes::Clear() noexcept {
    blocks_.clear();
    blocks_.shrink_to_fit();
    start_ = next_ = end_ = nullptr;
    reserved_ = 0;
}

TNodeArena& TPackedTrees::ArenaForStatement() {
    packNext_ = tree_.Reserved() >= budget_;
    if (!packNext_) return tree_;
    if (!scratch_) scratch_ = std::make_unique<TNodeArena>();
    outsideBefore_ = scratch_->Outside();
    return *scratch_;
}

uint32_t TPackedTrees::NewFunctionIndex(const TFuncExpr& call, const TNodeArena& madeIn) {
    const TFunction* function = call.Function.get();
    uint32_t index;
    if (const auto found = functionIndex_.find(function); found != functionIndex_.end()) {
        index = found->second;
    } else {
        std::shared_ptr<TFunction> shared = call.SharedFunction(madeIn);
        if (!shared) throw std::logic_error("a call node without its descriptor");
        index = static_cast<uint32_t>(functions_.size());
        functionIndex_.emplace(function, index);
        functions_.push_back(std::move(shared));
    }
    const std::size_t slot = recentFunctions_.Slot(function);
    recentFunctions_.keys[slot] = function;
    recentFunctions_.indexes[slot] = index;
    return index;
}

uint32_t TPackedTrees::NewVariableIndex(TVariable* variable) {
    const auto [found, added] = variableIndex_.try_emplace(variable, static_cast<uint32_t>(variables_.size()));
    if (added) variables_.push_back(variable);
    const std::size_t slot = recentVariables_.Slot(variable);
    recentVariables_.keys[slot] = variable;
    recentVariables_.indexes[slot] = found->second;
    return found->second;
}

TPackedTrees::TPacked TPackedTrees::Pack(TFuncExpr& statement, const TNodeArena& madeIn) {
    TPacked packed;
    const std::size_t valuesBefore = values_.size();
    bytes_.Begin();
    {
        TWriter out(bytes_.Room(TWriter::kLongestNode));
        out.Count(statement.Args.size());
        bytes_.EndAt(out.End());
    }
    // The nodes still to pack, the next on top: room reused from one
    // statement to the next.
    std::vector<TExpr*>& pending = pending_;
    std::size_t depth = 0;
    PushArgs(pending, depth, statement.Args);
    int64_t last = statement.Position;
    while (depth > 0) {
        TExpr& node = *pending[--depth];
        TWriter out(bytes_.Room(TWriter::kLongestNode));
        auto header = [&](TTag tag) {
            out.Byte(tag);
            out.Signed(int64_t(node.Position) - last);
            last = node.Position;
        };
        bool known = true;
        switch (node.Kind()) {
            case TExprKind::Func: {
                const auto& call = static_cast<const TFuncExpr&>(node);
                if (!call.Function->IsBuiltin()) packed.callsHost = true;
                header(kCall);
                out.Count(FunctionIndex(call, madeIn));
                out.Count(call.Args.size());
                PushArgs(pending, depth, call.Args);
                break;
            }
            case TExprKind::Array: {
                if (typeid(node) != typeid(TArrayExpr)) {
                    known = false;
                    break;
                }
                const auto& element = static_cast<const TArrayExpr&>(node);
                header(kElement);
                out.Count(VariableIndex(element.Variable));
                if (depth == pending.size()) pending.resize(2 * depth + 64);
                pending[depth++] = element.Index.get();
                break;
            }
            case TExprKind::Var:
                if (typeid(node) != typeid(TVarExpr)) {
                    known = false;
                    break;
                }
                header(kVar);
                out.Count(VariableIndex(static_cast<const TVarExpr&>(node).Variable));
                break;
            case TExprKind::Const: {
                fw::Variant& value = static_cast<TConstExpr&>(node).Value;
                if (value.Type() == fw::varInteger) {
                    header(kInt);
                    out.Signed(value.IntValue());
                } else if (value.Type() == fw::varDouble) {
                    header(kDouble);
                    out.Double(value.DoubleValue());
                } else {
                    header(kValue);
                    out.Count(values_.size());
                    values_.push_back(std::move(value));
                }
                break;
            }
            case TExprKind::Other: known = false; break;
        }
        if (!known) {
            // A node of another class: only the parser's own are packed.
            bytes_.Drop();
            values_.resize(valuesBefore);
            return {};
        }
        bytes_.EndAt(out.End());
    }
    packed.at = bytes_.Statement();
    return packed;
}

void TPackedTrees::Unpack(const uint8_t* at, TFuncExpr& statement) {
    TReader in(at);
    uint64_t left = in.Count();  // the statement's own arguments still to come
    // The calls and elements whose arguments are still coming.
    std::vector<TOpen>& open = open_;
    open.clear();
    int64_t last = statement.Position;
    while (left > 0) {
        const auto tag = static_cast<TTag>(in.Byte());
        const auto position = static_cast<int32_t>(last + in.Signed());
        last = position;
        std::unique_ptr<TExpr> done;
        switch (tag) {
            case kCall: {
                auto call = std::make_unique<TFuncExpr>(functions_[in.Count()], position);
                const uint64_t count = in.Count();
                if (count > 0) {
                    open.push_back({std::move(call), count, nullptr, position});
                    continue;
                }
                done = std::move(call);
                break;
            }
            case kElement: open.push_back({nullptr, 1, variables_[in.Count()], position}); continue;
            case kVar: done = std::make_unique<TVarExpr>(variables_[in.Count()], position); break;
            case kInt:
                done = std::make_unique<TConstExpr>(fw::VarFromInt(static_cast<int32_t>(in.Signed())), position);
                break;
            case kDouble: {
                fw::Variant value;
                value.SetDouble(in.Double());
                done = std::make_unique<TConstExpr>(value, position);
                break;
            }
            case kValue: done = std::make_unique<TConstExpr>(values_[in.Count()], position); break;
        }
        // The node is whole: it goes to what waits for it, and what it
        // completes goes on up.
        while (true) {
            if (open.empty()) {
                statement.AppendArg(std::move(done));
                --left;
                break;
            }
            TOpen& top = open.back();
            if (!top.call) {
                done = std::make_unique<TArrayExpr>(top.variable, std::move(done), top.position);
                open.pop_back();
                continue;
            }
            top.call->AppendArg(std::move(done));
            if (--top.left > 0) break;
            done = std::move(top.call);
            open.pop_back();
        }
    }
}

void TPackedTrees::UnpackOrNone(const uint8_t* at, TFuncExpr& statement) {
    try {
        Unpack(at, statement);
    } catch (...) {
        open_.clear();
        statement.DropArgs();
        throw;
    }
}

void TPackedTrees::Repack(TFuncExpr& statement, std::unique_ptr<TExpr>&& packed, TNodeArena& builtIn) noexcept {
    {
        // Freeing a node of the current arena's newest chunk is one test.
        TNodeArenaScope arena(&builtIn);
        statement.DropArgs();
    }
    statement.Args.PushBack(std::move(packed));
    TPlanAccess::Set(statement, &RunPacked);
    if (&builtIn != &tree_) builtIn.Rewind();
}

std::unique_ptr<TExpr> TPackedTrees::Take(std::unique_ptr<TExpr> statement) {
    if (!statement) return statement;
    if (onStatement_) onStatement_(static_cast<const TExpr&>(*statement));
    if (!packNext_) return statement;
    packNext_ = false;
    if (statement->Kind() != TExprKind::Func) throw std::logic_error("a statement that is no call");
    auto& call = static_cast<TFuncExpr&>(*statement);
    std::shared_ptr<TFunction> function = functions_[FunctionIndex(call, *scratch_)];
    const bool packs = !call.Args.empty();
    TPacked packed;
    if (packs) {
        packed = Pack(call, *scratch_);
        if (!packed.at) throw std::logic_error("a statement of nodes the parser does not make");
    }
    // The statement's own function counts: a host's is handed the nodes below.
    packed.callsHost = packed.callsHost || !call.Function->IsBuiltin();
    // Compiling counted the statement's nodes as it read them, as for a tree
    // it keeps whole; the node that stands for them is not counted again.
    if (TRun* run = tCurrentRun)
        run->UnchargeCompile(sizeof(TFuncExpr) + (packs ? sizeof(TArrayExpr) + sizeof(std::unique_ptr<TExpr>) : 0));
    std::unique_ptr<TFuncExpr> stub;
    {
        TNodeArenaScope arena(&tree_);
        stub = std::make_unique<TFuncExpr>(std::move(function), call.Position);
        if (packs) {
            stub->AppendArg(std::make_unique<TPackedArgs>(*this, packed.at, packed.callsHost));
            TPlanAccess::Set(*stub, &RunPacked);
            everPacked_ = true;
        }
    }
    {
        // Nodes that hold nothing but their room go with it; their strings
        // went to the store.
        TNodeArenaScope arena(scratch_.get());
        if (scratch_->Outside() == outsideBefore_)
            (void)statement.release();
        else
            statement.reset();
    }
    scratch_->Rewind();
    return stub;
}

TPackedTrees::TPackedArgs* TPackedTrees::PackedOf(const TFuncExpr& statement) noexcept {
    if (statement.Args.size() != 1) return nullptr;
    TExpr* arg = statement.Args.Inline(0).get();
    return arg->Kind() == TExprKind::Other && typeid(*arg) == typeid(TPackedArgs) ? static_cast<TPackedArgs*>(arg)
                                                                                 : nullptr;
}

void TPackedTrees::RunPacked(TFuncExpr& statement, fw::Variant& result) {
    static_cast<TPackedArgs&>(*statement.Args.Inline(0)).Store().Run(statement, result);
}

void TPackedTrees::Run(TFuncExpr& statement, fw::Variant& result) {
    std::unique_ptr<TExpr> packed = statement.Args.TakeOnly();
    const auto& args = static_cast<const TPackedArgs&>(*packed);
    // Kept: what calls a host's function, which may keep the nodes it is
    // handed, and whatever the tree has room for.
    const bool keep = keepAll_ || running_ || args.CallsHost() || tree_.Reserved() < budget_;
    // Building the statement is part of its call: running out of memory
    // there ends the run as it does inside the call.
    if (!keep && !scratch_) {
        try {
            scratch_ = std::make_unique<TNodeArena>();
        } catch (const std::bad_alloc&) {
            statement.Args.PushBack(std::move(packed));  // back where it was: the list has its room
            throw ERuntimeAbort::OutOfMemory(statement.Position);
        }
    }
    TNodeArena& arena = keep ? tree_ : *scratch_;
    try {
        TNodeArenaScope scope(&arena);
        UnpackOrNone(args.At(), statement);
    } catch (const std::bad_alloc&) {
        Repack(statement, std::move(packed), arena);
        throw ERuntimeAbort::OutOfMemory(statement.Position);
    } catch (...) {
        Repack(statement, std::move(packed), arena);
        throw;
    }
    if (keep) {
        packed.reset();
        debug::Watched(statement, [&] { eval::ChoosePlan(statement, result); });
        return;
    }
    running_ = true;
    struct TAfter {
        TPackedTrees& store;
        TFuncExpr& statement;
        std::unique_ptr<TExpr>& packed;
        ~TAfter() {
            store.running_ = false;
            if (!store.keepAll_) {
                store.Repack(statement, std::move(packed), *store.scratch_);
                return;
            }
            // The tree was asked for meanwhile: the nodes stay, and the
            // scratch they live in with them.
            packed.reset();
        }
    } after{*this, statement, packed};
    // Its nodes are let go after the run: a profile must not keep them.
    debug::TWatchedRun* watched = debug::tWatchedRun;
    if (!watched) return eval::ChoosePlan(statement, result);
    struct TTransient {
        debug::TWatchedRun& run;
        bool outer = std::exchange(run.Transient, true);
        ~TTransient() { run.Transient = outer; }
    } transient{*watched};
    debug::Watched(statement, [&] { eval::ChoosePlan(statement, result); });
}

void TPackedTrees::BuildAll(TFuncExpr& root) {
    keepAll_ = true;
    for (const auto& arg : root.Args) {
        if (arg->Kind() != TExprKind::Func) continue;
        auto& statement = static_cast<TFuncExpr&>(*arg);
        TPackedArgs* args = PackedOf(statement);
        if (!args) continue;
        std::unique_ptr<TExpr> packed = statement.Args.TakeOnly();
        try {
            TNodeArenaScope arena(&tree_);
            UnpackOrNone(args->At(), statement);
        } catch (...) {
            Repack(statement, std::move(packed), tree_);
            throw;
        }
    }
    // The root was made above statements that stood for their packed
    // arguments; it now stands above them built.
    for (const auto& arg : root.Args) root.Above(*arg);
    whole_ = true;
}

}  // namespace Script
