#include "Engine.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Json.h"
#include "Trace.h"
#include "ValueText.h"
#include "Script/debug/Stepper.h"
#include "Script/framework/TreeView.h"

namespace playground {
namespace {

// Beyond this much output a run's further writes are dropped: the page
// must stay responsive whatever a script prints.
constexpr int64_t kMaxOutput = 4 << 20;
// Output is handed on at least this often while a script runs...
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
// ...or as soon as this much is waiting.
constexpr size_t kFlushSize = 64 << 10;
// Larger trees are cut: a page does not show a million nodes usefully.
constexpr int kMaxTreeNodes = 20000;
constexpr int kMaxVariables = 500;
// How much of a value the page is given: RESULT, and each variable.
constexpr size_t kMaxResultText = 1 << 20;
constexpr size_t kMaxVariableText = 200;

const char* KindName(Script::TExprKind kind) {
    switch (kind) {
        case Script::TExprKind::Func: return "func";
        case Script::TExprKind::Var: return "var";
        case Script::TExprKind::Array: return "element";
        case Script::TExprKind::Const: return "const";
        case Script::TExprKind::Other: break;
    }
    return "other";
}

std::string Join(Script::TArgList& args) {
    std::string text;
    for (int i = 0; i < args.GetCount(); ++i) text += fw::VarToStr(args.Value(i));
    return text;
}

// Visits the rows of the tree view ShowTree fills, in the page's order
// (depth first), up to the most the page shows; index counts from 0.
template <typename F>
int VisitTree(Script::TScript& script, F&& visit) {
    fw::TTreeView view;
    script.ShowTree(view);
    std::vector<const fw::TTreeNode*> pending;
    const fw::TTreeNodes& items = view.Items();
    for (int i = items.TopLevelCount() - 1; i >= 0; --i) pending.push_back(items.TopLevel(i));
    for (int shown = 0; !pending.empty() && shown < kMaxTreeNodes; ++shown) {
        const fw::TTreeNode* node = pending.back();
        pending.pop_back();
        visit(*node, static_cast<const Script::TExpr*>(node->Data), shown);
        for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->Item(i));
    }
    return items.Count();
}

void WriteTree(JsonWriter& json, Script::TScript& script) {
    json.BeginObject().Key("nodes").BeginArray();
    const int total = VisitTree(script, [&](const fw::TTreeNode& node, const Script::TExpr* expr, int) {
        json.BeginObject()
            .Key("level").Number(int64_t{node.Level()})
            .Key("kind").String(KindName(expr->Kind()))
            // Each node's text as tscript shows it on its line.
            .Key("text").String(fw::TreeNodeShownText(node))
            .Key("position").Number(int64_t{expr->Position})
            .EndObject();
    });
    json.EndArray().Key("total").Number(int64_t{total}).EndObject();
}

std::unordered_map<const Script::TExpr*, int> TreeRows(Script::TScript& script) {
    std::unordered_map<const Script::TExpr*, int> rows;
    VisitTree(script, [&](const fw::TTreeNode&, const Script::TExpr* expr, int index) { rows.emplace(expr, index); });
    return rows;
}

void WriteProfile(JsonWriter& json, const Script::TProfile& profile, Script::TScript& script,
                  const std::unordered_map<const Script::TExpr*, int>& rows) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    json.BeginObject().Key("runTimeUs").Number(duration_cast<microseconds>(profile.RunTime()).count());
    json.Key("lines").BeginArray();
    // A line counts as often as the statement starting on it that ran most,
    // as tscript's coverage counts it.
    for (const auto& [line, count] : profile.LineCounts(script.Text()))
        json.BeginArray().Number(line).Number(static_cast<int64_t>(count)).EndArray();
    json.EndArray().Key("statements").BeginArray();
    for (const Script::TProfile::TStatementCounts& counts : profile.Statements()) {
        const auto row = counts.Statement ? rows.find(counts.Statement) : rows.end();
        json.BeginArray()
            .Number(row == rows.end() ? -1 : row->second)
            .Number(counts.Position)
            .Number(static_cast<int64_t>(counts.Count))
            .Number(duration_cast<microseconds>(counts.Time).count())
            .EndArray();
    }
    json.EndArray().EndObject();
}

}  // namespace

Engine::Engine(Sinks sinks) : sinks_(std::move(sinks)) {
    write_.SetDeclaration("WRITE(ALL OPEN)");
    write_.SetOnEval([this](fw::TComponent*, Script::TArgList& args, fw::Variant&) { Write(Join(args)); });
    write_.SetFuncs(&funcs_);
    writeln_.SetDeclaration("WRITELN(ALL OPEN)");
    writeln_.SetOnEval([this](fw::TComponent*, Script::TArgList& args, fw::Variant&) { Write(Join(args) + "\n"); });
    writeln_.SetFuncs(&funcs_);
    readln_.SetDeclaration("READLN(): STRING");
    readln_.SetOnEval([this](fw::TComponent*, Script::TArgList&, fw::Variant& result) {
        result = fw::VarFromLStr(nextInput_ < input_.Count() ? input_[nextInput_++] : std::string());
    });
    readln_.SetFuncs(&funcs_);
    script_.SetFunctions(&funcs_);
    fw::Application().SetShowMessageHook(
        [](void* context, const std::string& text) {
            auto* self = static_cast<Engine*>(context);
            self->FlushOutput();
            if (self->sinks_.message) self->sinks_.message(text);
        },
        this);
}

Engine::~Engine() { fw::Application().SetShowMessageHook(nullptr); }

void Engine::Write(std::string_view text) {
    if (dropping_) return;
    const auto room = static_cast<size_t>(kMaxOutput - written_);
    if (text.size() > room) {
        text = text.substr(0, room);
        dropping_ = true;
    }
    pending_.append(text);
    written_ += static_cast<int64_t>(text.size());
    if (dropping_) {
        pending_ += "\n[further output dropped: a run shows at most 4 MiB]\n";
        // Nobody sees what the run does from here on.
        script_.Terminate();
    }
    // Output is handed on as the script writes, the page's only view of a
    // long run; the clock is read per write, never per call.
    if (pending_.size() >= kFlushSize || dropping_ ||
        std::chrono::steady_clock::now() - lastFlush_ >= kFlushInterval)
        FlushOutput();
}

void Engine::FlushOutput() {
    lastFlush_ = std::chrono::steady_clock::now();
    if (pending_.empty()) return;
    std::string chunk;
    chunk.swap(pending_);
    if (sinks_.output) sinks_.output(chunk);
}

void Engine::Load(std::string_view text) {
    std::string crlf = fw::MemoText(text);
    memo_.Lines().SetText(crlf);
    script_.SetText(std::move(crlf));
}

// A position on a line break, or past the end of the text, is placed just
// after the last character of the line it ends, as tscript places it.
Engine::Place Engine::PlaceOf(const fw::TMemo& memo, int position) {
    const fw::TStrings& lines = memo.Lines();
    if (position < 1) return {};
    if (lines.Count() == 0) return {1, 1};
    int line = Script::TScript::LineOfPos(memo, position);
    int col = Script::TScript::ColOfPos(memo, position);
    if (line < 0) {
        // past the last line: the end of the text
        line = lines.Count() - 1;
        col = static_cast<int>(lines[line].size()) + 1;
    } else if (col < 1 && line > 0) {
        // on the CR LF that ends the line before
        --line;
        col = static_cast<int>(lines[line].size()) + 1;
    } else if (col < 1) {
        col = 1;
    }
    return {line + 1, col};
}

void Engine::PlaceJson(JsonWriter& json, const std::string& message, int position) const {
    const Place at = PlaceOf(memo_, position);
    json.Key("message").String(message)
        .Key("position").Number(int64_t{position})
        .Key("line").Number(int64_t{at.line})
        .Key("col").Number(int64_t{at.col});
}

std::string Engine::ErrorJson(const char* kind, const std::string& message, int position,
                              const std::vector<std::string>& hints) const {
    JsonWriter json;
    json.BeginObject().Key("kind").String(kind);
    PlaceJson(json, message, position);
    json.Key("hints").BeginArray();
    for (const std::string& hint : hints) json.String(hint);
    return json.EndArray().EndObject().Text();
}

// Runs body: "" when it succeeds, else ERROR for what it raised.
template <typename F>
std::string Engine::Attempt(F&& body) {
    try {
        body();
        return std::string();
    } catch (const Script::ESyntaxError& e) {
        return ErrorJson("syntax", e.Message(), e.Position(), Script::HintsFor(e, script_.Text(), funcs_));
    } catch (const Script::EScriptError& e) {
        return ErrorJson("runtime", e.Message(), e.Position(), Script::HintsFor(e, script_.Text(), funcs_));
    } catch (const fw::Exception& e) {
        return ErrorJson("other", e.Message(), -1);
    } catch (const std::bad_alloc&) {
        return ErrorJson("other", "Out of memory", -1);
    } catch (const std::exception& e) {
        return ErrorJson("other", e.what(), -1);
    }
}

std::string Engine::TreeJson() {
    JsonWriter json;
    const std::string error = Attempt([&] { WriteTree(json, script_); });
    if (error.empty()) return json.Text();
    return "{\"error\":" + error + "}";
}

void Engine::WarningsJson(JsonWriter& json, const Script::TUnassignedReads& reads) const {
    json.Key("warnings").BeginArray();
    for (const Script::TUnassignedRead& read : reads.Found()) {
        json.BeginObject();
        PlaceJson(json, Script::TUnassignedReads::Warning(read), read.Position);
        json.EndObject();
    }
    json.EndArray();
}

std::string Engine::Check(std::string_view text) {
    script_.SetMaxSteps(kDefaultMaxSteps);
    Script::TUnassignedReads reads(script_);
    const std::string error = Attempt([&] {
        Load(text);
        script_.Compile();
    });
    JsonWriter json;
    json.BeginObject().Key("ok").Bool(error.empty());
    if (error.empty()) {
        WarningsJson(json, reads);
        json.Key("tree").Raw(TreeJson());
    } else {
        json.Key("error").Raw(error);
    }
    return json.EndObject().Text();
}

std::string Engine::Run(std::string_view text, std::string_view input, int64_t maxSteps, RunMode mode) {
    input_.SetText(input);
    nextInput_ = 0;
    pending_.clear();
    written_ = 0;
    dropping_ = false;
    lastFlush_ = std::chrono::steady_clock::now();
    script_.SetMaxSteps(static_cast<uint64_t>(maxSteps));
    Script::TUnassignedReads reads(script_);
    bool compiled = false;
    std::unique_ptr<Trace> trace;
    Script::TProfile profile;
    std::unordered_map<const Script::TExpr*, int> rows;
    std::string error = Attempt([&] {
        Load(text);
        script_.Compile();
        compiled = true;
        if (mode != RunMode::Plain) rows = TreeRows(script_);
        if (mode == RunMode::Debug && script_.Tree()) {
            trace = std::make_unique<Trace>(script_, rows);
            script_.SetStatementHook([&](const Script::TStatementEvent& event) {
                trace->Record(event, written_);
                return Script::TStatementAction::Continue;
            });
        } else if (mode == RunMode::Profile) {
            script_.SetProfile(&profile);
        }
        script_.Execute();
    });
    FlushOutput();
    script_.ClearStatementHook();
    script_.SetProfile(nullptr);
    if (trace) {
        // The values the run left, read by no script code.
        const std::string finishing = Attempt([&] { trace->Finish(written_); });
        if (error.empty()) error = finishing;
    }
    // Reading the results runs no script code but the index of an element
    // node, which the tree shows; no limit applies to that.
    script_.SetMaxSteps(0);

    JsonWriter json;
    json.BeginObject().Key("ok").Bool(error.empty());
    if (!error.empty()) json.Key("error").Raw(error);
    json.Key("result");
    const Script::TVariable* variable = script_.ResultVariable();
    const fw::Variant result = variable ? variable->Value : fw::Variant();
    if (result.IsEmpty()) {
        json.Null();
    } else {
        json.BeginObject().Key("type").String(fw::VarTypeName(result.Type()));
        json.Key("text").String(ValueText(result, kMaxResultText));
        json.EndObject();
    }
    json.Key("variables").BeginArray();
    for (int i = 0, shown = 0; i < script_.DataItemCount() && shown < kMaxVariables; ++i) {
        Script::TDataItem* data = script_.DataItems(i);
        if (!data->AsVariable()) continue;
        ++shown;
        json.BeginObject().Key("name").String(data->Name).Key("type").String(fw::VarTypeName(data->Value.Type()));
        json.Key("text").String(ValueText(data->Value, kMaxVariableText)).EndObject();
    }
    json.EndArray();
    if (compiled) {
        WarningsJson(json, reads);
        json.Key("tree").Raw(TreeJson());
    }
    if (trace) {
        json.Key("trace");
        trace->WriteJson(json);
    }
    if (compiled && mode == RunMode::Profile) {
        json.Key("profile");
        WriteProfile(json, profile, script_, rows);
    }
    return json.EndObject().Text();
}

std::string Engine::Tree() { return TreeJson(); }

std::string Engine::Locate(std::string_view text, int position) const {
    fw::TMemo memo;
    memo.Lines().SetText(fw::MemoText(text));
    const Place at = PlaceOf(memo, position);
    JsonWriter json;
    json.BeginObject().Key("line").Number(int64_t{at.line}).Key("col").Number(int64_t{at.col}).EndObject();
    return json.Text();
}

}  // namespace playground
