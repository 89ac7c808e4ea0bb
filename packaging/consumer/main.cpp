// Embeds Script through the installed package: a host function, a script
// that calls it, a preset variable and the result read back.

#include <Script/Script.h>

#include <iostream>

int main() {
    Script::TFuncs library;
    Script::TFunc twice;
    twice.SetDeclaration("Twice(INTEGER): INTEGER");
    twice.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
        result = fw::VarFromInt(2 * args.Int(0));
    });
    twice.SetFuncs(&library);

    Script::TScript script;
    script.SetFunctions(&library);
    script.SetText("RESULT := FORMAT('%d and %s', Twice(N), COPY('consumer', 1, 3))");
    try {
        script.Compile();
        script.SetVar("N", fw::VarFromInt(21));
        script.Execute();
    } catch (const Script::EScriptError& e) {
        std::cerr << e.Message() << '\n';
        return 1;
    }
    std::cout << fw::VarToStr(script.GetScriptResult()) << '\n';
    return 0;
}
