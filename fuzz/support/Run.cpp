#include "Run.h"

#include "Bounds.h"
#include "Finding.h"
#include "Script/components/ScriptComponent.h"
#include "Script/framework/TreeView.h"
#include "Script/framework/Variant.h"

namespace fuzz {

bool Compile(Script::TScript& script) {
    ApplyLimits(script);
    return Expect("Compile", [&] { script.Compile(); });
}

bool Execute(Script::TScript& script) {
    ApplyLimits(script);
    return Expect("Execute", [&] { script.Execute(); });
}

std::string TreeText(Script::TScript& script) {
    // Showing a tree evaluates code today, and what that code may do (even
    // recompile the script under the walk) is one fault: a run that looks
    // past it shows no trees.
    if (Ignored("evaluates")) return std::string();
    fw::TTreeView view;
    TNoEvaluation guard("ShowTree");
    Expect("ShowTree", [&] { script.ShowTree(view); });
    return fw::TreeViewText(view);
}

void ReadResults(Script::TScript& script) {
    for (int i = 0; i < script.DataItemCount(); ++i) {
        const fw::Variant& value = script.DataItems(i)->Value;
        Expect("VarToStr", [&] { (void)fw::VarToStr(value); });
    }
    Expect("GetScriptResult", [&] { (void)script.GetScriptResult(); });
}

void CheckStillUsable(Script::TScript& script) {
    script.SetText("RESULT := 6 * 7");
    if (!Compile(script) || !Execute(script))
        Finding("unusable", "the script component failed a plain text after the input");
    fw::Variant result;
    Expect("GetScriptResult", [&] { result = script.GetScriptResult(); });
    if (result.Type() != fw::VarFromInt(0).Type() || fw::VarToInt(result) != 42)
        Finding("unusable", "the script component computed a plain text wrongly after the input");
}

}  // namespace fuzz
