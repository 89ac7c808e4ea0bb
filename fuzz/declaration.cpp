// Declaration strings of host functions. A declaration is taken or refused
// cleanly; a taken one registers, is called from a script with arguments
// that suit each parameter, and survives the trip through a form.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/core/ScriptTypes.h"
#include "Script/framework/FormStream.h"
#include "Script/framework/Variant.h"
#include "support/Bounds.h"
#include "support/Finding.h"
#include "support/Run.h"

namespace {

// An argument that suits the parameter's flags, as script text.
std::string ArgumentFor(Script::TArgType p, int index) {
    const std::string name = "V" + std::to_string(index);
    if (p & Script::atVar) return name;
    if (p & Script::atFunc) return "HCOUNT(" + name + ")";
    if (p & Script::atInteger) return "7";
    if (p & Script::atFloat) return "2.5";
    if (p & Script::atString) return "'s'";
    if (p & Script::atBoolean) return "TRUE";
    if (p & Script::atArray) return "ARR";
    return "";
}

// A call with one argument per parameter (two for an open one).
std::string CallOf(const Script::TFunc& f) {
    std::string args;
    int index = 0;
    for (Script::TArgType p : f.ParamFlags()) {
        if (p == Script::atVoid) continue;
        for (int n = (p & Script::atOpen) ? 2 : 1; n > 0; --n) {
            if (!args.empty()) args += ", ";
            args += ArgumentFor(p, index++);
        }
    }
    return f.FunctionName() + (args.empty() ? "" : "(" + args + ")");
}

fw::Variant ResultFor(Script::TArgType r) {
    if (r & Script::atInteger) return fw::VarFromInt(1);
    if (r & Script::atFloat) return fw::VarFromReal(0.5);
    if (r & Script::atString) return fw::VarFromLStr("r");
    if (r & Script::atBoolean) return fw::VarFromBool(true);
    return fw::Variant();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string declaration(reinterpret_cast<const char*>(data), size);
    Script::TFuncs library;
    Script::TFunc count;
    count.SetDeclaration("HCOUNT(ALL OPEN): INTEGER");
    count.SetOnEval(
        [](fw::TComponent*, Script::TArgList& args, fw::Variant& r) { r = fw::VarFromInt(args.GetCount()); });
    count.SetFuncs(&library);

    Script::TFunc func;
    func.SetName("Func1");
    const bool taken = fuzz::Expect("SetDeclaration", [&] { func.SetDeclaration(declaration); });
    fuzz::Expect("SetFuncs", [&] { func.SetFuncs(&library); });

    if (taken && func.Registered()) {
        const Script::TArgType resultFlags = func.ResultFlags();
        func.SetOnEval([resultFlags](fw::TComponent*, Script::TArgList& args, fw::Variant& r) {
            for (int i = 0; i < args.GetCount(); ++i) (void)args.Value(i);
            r = ResultFor(resultFlags);
        });
        Script::TScript script;
        script.SetFunctions(&library);
        std::string text;
        for (int i = 0; i < 8; ++i) text += "V" + std::to_string(i) + " := " + std::to_string(i) + ";\r\n";
        text += "ARRAY(ARR, 2);\r\n" + CallOf(func);
        script.SetText(text);
        if (fuzz::Compile(script)) fuzz::Execute(script);
    }

    // What the writer writes, the reader reads back to the same state; a
    // component of its own, so that no library reference is written.
    Script::TFunc alone;
    alone.SetName("Func1");
    fuzz::Expect("SetDeclaration", [&] { alone.SetDeclaration(declaration); });
    std::string form;
    if (fuzz::Expect("WriteComponent", [&] { form = fw::WriteComponent(alone); })) {
        Script::TFunc back;
        if (!fuzz::Expect("ReadComponent", [&] { fw::ReadComponent(form, back); }))
            fuzz::Finding("round-trip", "the form reader refused what the writer wrote:\n" + form);
        if (back.Declaration() != alone.Declaration() || back.FunctionName() != alone.FunctionName() ||
            back.ParamFlags() != alone.ParamFlags() || back.ResultFlags() != alone.ResultFlags())
            fuzz::Finding("round-trip", "a declaration came back from its form changed:\n" + form);
    }
    return 0;
}
