#include "Script/components/ScriptComponent.h"

#include <algorithm>

#include "Script/components/DesignAids.h"
#include "Script/components/Funcs.h"
#include "Script/components/StatementWatcher.h"
#include "Script/core/Limits.h"
#include "Script/core/NodeArena.h"
#include "Script/core/PackedTrees.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/CharCase.h"
#include "Script/framework/Memo.h"
#include "Script/framework/Properties.h"
#include "Script/framework/SysUtils.h"
#include "Script/parser/Parser.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

struct TScript::TMachinery {
    TNodeArena arena;  // declared first, so it goes last
    // The statements packed; building them does not change the tree a host sees.
    TPackedTrees packed{arena};
    TRun run;  // limits, and the state of the Compile or Execute in progress
    // What watches the runs, and whether the tree's statements last chose
    // their evaluators for a watched run.
    TStatementHook hook;
    TProfile* profile = nullptr;
    bool plansWatched = false;
};

// What the constructor allocates is held from the start: should a later
// allocation fail, what came before is released on the way out.
TScript::TScript(fw::TComponent* owner) : fw::TComponent(owner), machinery_(std::make_unique<TMachinery>()) {
    AddDataItem(std::make_unique<TConstant>("TRUE", fw::VarFromBool(true)));
    AddDataItem(std::make_unique<TConstant>("FALSE", fw::VarFromBool(false)));
    AddDataItem(std::make_unique<TConstant>("STRING", fw::VarFromInt(atString)));
    AddDataItem(std::make_unique<TConstant>("INTEGER", fw::VarFromInt(atInteger)));
    AddDataItem(std::make_unique<TConstant>("FLOAT", fw::VarFromInt(atFloat)));
    AddDataItem(std::make_unique<TConstant>("BOOLEAN", fw::VarFromInt(atBoolean)));
}

TScript::TScript(TFuncs& functions, std::string text, fw::TComponent* owner) : TScript(owner) {
    SetFuncs(&functions);
    SetText(std::move(text));
}

TScript::~TScript() {
    Destroying();
    // The tree's variable nodes refer to the data items: the tree goes first,
    // then the room of its nodes.
    tree_.reset();
    machinery_->packed.Clear();
    machinery_->arena.Release();
    index_.Clear();
    items_.clear();
}

std::vector<fw::TPropInfo> TScript::PublishedProperties() {
    std::vector<fw::TPropInfo> props;
    fw::TPropInfo exceptions{"Exceptions", fw::TPropType::Boolean};
    exceptions.Get = [this] { return std::string(exceptions_ ? "True" : "False"); };
    exceptions.Set = [this](const std::string& v) { exceptions_ = fw::UpperCase(v) == "TRUE"; };
    props.push_back(std::move(exceptions));
    fw::TPropInfo text{"Text", fw::TPropType::String};
    text.Get = [this] { return text_; };
    text.Set = [this](const std::string& v) { SetText(v); };
    props.push_back(std::move(text));
    fw::TPropInfo functions{"Functions", fw::TPropType::Component};
    functions.GetComponent = [this]() -> fw::TComponent* { return functions_; };
    functions.SetComponent = [this](fw::TComponent* c) { SetFuncs(dynamic_cast<TFuncs*>(c)); };
    props.push_back(std::move(functions));
    return props;
}

void TScript::SetText(std::string value) {
    // Compiling reads the text in place.
    if (compiling_) throw fw::Exception(FmtLoadStr(msgScriptRunning, {"SetText"}));
    text_ = std::move(value);
    compiled_ = false;
}

void TScript::SetFuncs(TFuncs* value) {
    // Registered before it is held: a failure leaves the script on the
    // library it had.
    if (value) value->FreeNotification(this);
    if (functions_ && functions_ != value) RemoveFreeNotification(functions_);
    functions_ = value;
}

void TScript::Notification(fw::TComponent* component, fw::TOperation operation) {
    fw::TComponent::Notification(component, operation);
    if (operation == fw::TOperation::opRemove && component == functions_) functions_ = nullptr;
}

namespace {
// Names from the parser arrive folded already; only others need a copy.
bool NeedsFolding(std::string_view name) noexcept {
    for (char c : name)
        if (fw::AnsiUpper(c) != c) return true;
    return false;
}
}  // namespace

TDataItem* TScript::FindDataItem(std::string_view name) const {
    return NeedsFolding(name) ? FindFoldedDataItem(fw::AnsiUpperCase(name)) : FindFoldedDataItem(name);
}

TVariable* TScript::GetVariable(std::string_view name) {
    TDataItem* item = FindDataItem(name);
    if (!item) {
        auto variable = std::make_unique<TVariable>(std::string(name));
        TVariable* result = variable.get();
        AddDataItem(std::move(variable));
        return result;
    }
    return item->AsVariable();
}

TConstant* TScript::GetConstant(std::string_view name) const {
    TDataItem* item = FindDataItem(name);
    return item ? item->AsConstant() : nullptr;
}

void TScript::AddDataItem(std::unique_ptr<TDataItem> item) {
    if (!item) return;
    // A variable or constant that compiling makes: the item, its name and
    // its entries in the list and the index.
    Script::ChargeCompile(sizeof(TVariable) + item->Name.capacity() + 4 * sizeof(void*));
    // All or nothing: the list's room, then the index (which changes
    // nothing when it cannot grow), then the list.
    if (items_.size() == items_.capacity()) items_.reserve(std::max<size_t>(16, 2 * items_.size()));
    TDataItem* raw = item.get();
    index_.TryEmplace(raw->Name, raw);
    items_.push_back(std::move(item));
}

class TScript::TCompileScope final : public TNameScope {
public:
    explicit TCompileScope(TScript& script) noexcept : script_(script) {}

    std::shared_ptr<TFunction> FindFunction(std::string_view name) const override {
        return script_.functions_ ? script_.functions_->GetFunctionShared(name) : nullptr;
    }
    // The readers' names are folded already.
    TDataItem* FindDataItem(std::string_view name) const override { return script_.FindFoldedDataItem(name); }
    TVariable* GetVariable(std::string_view name) override { return script_.GetVariable(name); }
    void AddConstant(std::unique_ptr<TConstant> constant) override {
        // The next compile replaces what this text declared, and nothing
        // else: the constant is in both lists or in neither.
        auto& compiled = script_.compiledConstants_;
        if (compiled.size() == compiled.capacity()) compiled.reserve(std::max<size_t>(8, 2 * compiled.size()));
        TConstant* added = constant.get();
        script_.AddDataItem(std::move(constant));
        compiled.push_back(added);
    }

private:
    TScript& script_;
};

void TScript::SetConst(const std::string& name, const fw::Variant& value) {
    if (FindDataItem(name)) throw fw::Exception(FmtLoadStr(msgNameRedefined, {name}));
    AddDataItem(std::make_unique<TConstant>(name, value));
}

void TScript::SetVar(const std::string& name, const fw::Variant& value) {
    TVariable* variable = GetVariable(name);
    if (!variable) throw fw::Exception(FmtLoadStr(msgNotAVariable, {name}));
    variable->Value = value;
}

fw::Variant TScript::GetVar(const std::string& name) {
    TVariable* variable = GetVariable(name);
    if (!variable) throw fw::Exception(FmtLoadStr(msgNotAVariable, {name}));
    return variable->Value;
}

fw::Variant TScript::GetScriptResult() { return GetVar("RESULT"); }

TVariable* TScript::ResultVariable() const {
    TDataItem* item = FindFoldedDataItem("RESULT");
    return item ? item->AsVariable() : nullptr;
}

std::vector<TVariable*> TScript::Variables() const {
    std::vector<TVariable*> variables;
    for (const auto& item : items_)
        if (TVariable* variable = item->AsVariable()) variables.push_back(variable);
    return variables;
}

void TScript::RefuseWhileRunning(const char* what) const {
    if (running_ > 0 || compiling_) throw fw::Exception(FmtLoadStr(msgScriptRunning, {what}));
}

void TScript::RemoveCompiledItems() {
    // Every variable, and the constants the previous text declared. The
    // index of what stays is made first: when there is no room for it,
    // nothing has changed.
    auto compiled = [&](const std::unique_ptr<TDataItem>& item) {
        return item->AsVariable() || std::find(compiledConstants_.begin(), compiledConstants_.end(),
                                               item.get()) != compiledConstants_.end();
    };
    TNameIndex<TDataItem*> kept;
    for (const auto& item : items_)
        if (!compiled(item)) kept.TryEmplace(item->Name, item.get());
    index_ = std::move(kept);
    items_.erase(std::remove_if(items_.begin(), items_.end(), compiled), items_.end());
    compiledConstants_.clear();
}

namespace {
// What compiling counts for a text of n characters before it reads it: the
// tokens its list holds at once (two chunks, one of them read ahead), and
// the text while it is checked.
uint64_t TokenBytes(uint64_t n) { return (2 * kTokenChunk + 128) * sizeof(TToken) + n; }
}  // namespace

size_t TScript::MaxTextLength() const noexcept {
    const uint64_t memory = machinery_->run.Limits.MaxMemory;
    if (memory == 0 || memory >= TokenBytes(kMaxTextLength)) return kMaxTextLength;
    if (memory < TokenBytes(0)) return 0;
    return static_cast<size_t>(memory - TokenBytes(0));
}

template <typename F>
void TScript::UnderErrorPolicy(F&& body) {
    try {
        body();
    } catch (const EScriptError& e) {
        if (exceptions_) throw;
        fw::ShowMessage(e.Message());
    }
}

void TScript::Compile() {
    RefuseWhileRunning("Compile");
    if (!functions_) throw fw::Exception(LoadStr(msgFunctionsUndefined));
    tree_.reset();
    machinery_->plansWatched = false;
    machinery_->packed.Clear();
    machinery_->arena.Release();
    struct CompilingFlag {
        TScript& script;
        ~CompilingFlag() { script.compiling_ = false; }
    };
    // Nodes of a text that did not compile are gone by now; their room goes too.
    struct ReleaseUnlessCompiled {
        TScript& script;
        ~ReleaseUnlessCompiled() {
            if (script.tree_) return;
            script.machinery_->packed.Clear();
            script.machinery_->arena.Release();
        }
    } release{*this};
    TRun& run = machinery_->run;
    TRunScope scope(run, TRunScope::TPhase::Compile);
    UnderErrorPolicy([&] {
        RemoveCompiledItems();
        LastPos = -1;  // no token read yet
        run.ChargeCompile(TokenBytes(text_.size()));
        TTokenizer tokenizer(text_, TTokenizer::TBlanks::WhereTheyMatter);
        run.UnchargeCompile(text_.size());
        const size_t itemsBefore = items_.size();
        TTokenList tokens;
        // The statement reader starts at a synthetic SCRIPT token, which the
        // text's tokens then follow.
        tokens.Add(TToken(ttBEZ, "SCRIPT", -1));
        tokens.SetSource(&tokenizer);
        compiling_ = true;
        CompilingFlag flag{*this};
        TCompileScope names(*this);
        TNodeArenaScope arena(&machinery_->arena);
        try {
            tree_ = TParser(names, &machinery_->packed).ReadScript(tokens);
        } catch (...) {
            // A failed compile leaves the data items as it found them (what
            // the text declared or named is gone with the tree), whatever
            // stopped it, running out of memory too.
            ForgetItemsFrom(itemsBefore);
            // A lexical error anywhere in the text comes before any other, as
            // if the text had been tokenized whole before it was read: the
            // readers take its tokens piecewise, so whatever stopped them,
            // the rest is looked at first (a CONST looks before it runs
            // anything). LastPos is then where a whole-text check leaves it.
            try {
                tokenizer.CheckRest();
            } catch (...) {
                LastPos = -1;
                throw;
            }
            if (tokenizer.Failed()) LastPos = -1;
            throw;
        }
        compiled_ = true;
    });
}

void TScript::ForgetItemsFrom(size_t count) noexcept {
    // The readers only ever append, and the tree that referred to what they
    // made is gone by now. An item's entry is its own unless an earlier
    // item of that name holds it, which then stays.
    for (size_t i = count; i < items_.size(); ++i) {
        TDataItem* const* entry = index_.Find(items_[i]->Name);
        if (entry && *entry == items_[i].get()) index_.Erase(items_[i]->Name);
    }
    while (items_.size() > count) items_.pop_back();
    compiledConstants_.clear();
}

void TScript::Execute() { Execute({}); }

void TScript::Execute(std::initializer_list<TNamedValue> presets) {
    RefuseWhileRunning("Execute");
    // One run for the compile that Execute may start and the execution.
    TRunScope scope(machinery_->run, TRunScope::TPhase::Execute);
    if (!compiled_) Compile();
    if (!tree_) throw fw::Exception(LoadStr(msgScriptNotCompiled));
    for (const TNamedValue& preset : presets) SetVar(preset.Name, preset.Value);
    struct RunningFlag {
        int& running;
        explicit RunningFlag(int& r) : running(r) { ++running; }
        ~RunningFlag() { --running; }
    } flag(running_);
    TRunningTreeScope running(tree_.get(), &machinery_->arena, &machinery_->packed);
    TMachinery& m = *machinery_;
    const bool watched = m.hook || m.profile;
    if (watched != m.plansWatched) [[unlikely]] {
        debug::RechooseStatementPlans(*tree_);
        m.plansWatched = watched;
    }
    TScriptWatcher watcher(*this, m.hook ? &m.hook : nullptr, m.profile);
    debug::TWatchedRun watch(watcher);
    debug::TWatchScope watching(watched ? &watch : nullptr);
    struct TTimed {
        TProfile* profile;
        debug::TClock::time_point start = debug::TClock::now();
        ~TTimed() {
            if (profile) profile->AddRunTime(debug::TClock::now() - start);
        }
    } timed{m.profile};
    UnderErrorPolicy([&] {
        fw::Variant scratch;
        tree_->Eval(scratch);
    });
}

void TScript::SetStatementHook(TStatementHook hook) {
    RefuseWhileRunning("SetStatementHook");
    machinery_->hook = std::move(hook);
}

void TScript::ClearStatementHook() { SetStatementHook(nullptr); }

void TScript::SetProfile(TProfile* profile) {
    RefuseWhileRunning("SetProfile");
    machinery_->profile = profile;
}

TFuncExpr* TScript::Tree() {
    if (tree_ && machinery_->packed.Partial()) machinery_->packed.BuildAll(*tree_);
    return tree_.get();
}

void TScript::SetMaxMemory(uint64_t bytes) noexcept { machinery_->run.Limits.MaxMemory = bytes; }
uint64_t TScript::MaxMemory() const noexcept { return machinery_->run.Limits.MaxMemory; }
void TScript::SetMaxSteps(uint64_t calls) noexcept { machinery_->run.Limits.MaxSteps = calls; }
uint64_t TScript::MaxSteps() const noexcept { return machinery_->run.Limits.MaxSteps; }
void TScript::SetTimeLimit(std::chrono::milliseconds limit) noexcept {
    machinery_->run.Limits.TimeLimit = limit.count() > 0 ? limit : std::chrono::milliseconds(0);
}
std::chrono::milliseconds TScript::TimeLimit() const noexcept { return machinery_->run.Limits.TimeLimit; }
void TScript::Terminate() noexcept { machinery_->run.Terminate(); }

void TScript::SetOnStatement(TOnStatement handler) { machinery_->packed.SetOnStatement(std::move(handler)); }
void TScript::SetTreeBudget(size_t bytes) noexcept { machinery_->packed.SetBudget(bytes); }
size_t TScript::TreeBudget() const noexcept { return machinery_->packed.Budget(); }

void TScript::ShowTree(fw::TTreeView& treeView) {
    if (!tree_) throw fw::Exception(LoadStr(msgScriptNotCompiled));
    FillTree(*Tree(), treeView);
}

int TScript::LineOfPos(const fw::TMemo& memo, int pos) { return fw::LocatePos(memo, pos).first; }

int TScript::ColOfPos(const fw::TMemo& memo, int pos) { return fw::LocatePos(memo, pos).second; }

}  // namespace Script
