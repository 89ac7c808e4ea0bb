// A host that adds two functions of its own to a script's library: one
// computed by a lambda, one by a member function of a host object. The
// script calls both like built-ins, and the host reads RESULT afterwards.
//
//   $ example_host
//   Greeting('World') = Hello, World!
//   RESULT = 52.5  (Scale called 2 times)

#include <cstdio>
#include <exception>
#include <string>

#include <Script/Script.h>

namespace {

// Host state that a function reaches through a member handler.
class Scaler {
public:
    explicit Scaler(double factor) : factor_(factor) {}

    // Scale(MULT): FLOAT, the argument times the host's factor.
    void Scale(fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
        ++calls_;
        result = fw::VarFromReal(args.Float(0) * factor_);
    }
    int Calls() const { return calls_; }

private:
    double factor_;
    int calls_ = 0;
};

}  // namespace

int main() {
    try {
        // The form owns and destroys the three components.
        fw::TComponent form(nullptr);
        auto* library = new Script::TFuncs(&form);

        auto* greeting = new Script::TFunc(&form);
        greeting->SetDeclaration("Greeting(STRING): STRING");
        greeting->SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            result = fw::VarFromLStr("Hello, " + args.String(0) + "!");
        });
        greeting->SetFuncs(library);

        Scaler scaler(2.5);
        auto* scale = new Script::TFunc(&form);
        scale->SetDeclaration("Scale(MULT): FLOAT");
        scale->SetOnEval(Script::MemberHandler(&scaler, &Scaler::Scale));
        scale->SetFuncs(library);

        auto* script = new Script::TScript(&form);
        script->SetFunctions(library);
        script->SetText(
            "GREETED := Greeting(NAME);\r\n"
            "RESULT := Scale(20) + Scale(1)");
        // Compiling starts with no variables, so preset them after it.
        script->Compile();
        script->SetVar("NAME", fw::VarFromLStr("World"));
        script->Execute();

        const std::string greeted = fw::VarToStr(script->GetVar("GREETED"));
        const std::string result = fw::VarToStr(script->GetScriptResult());
        std::fputs(("Greeting('World') = " + greeted + "\n").c_str(), stdout);
        std::fputs(("RESULT = " + result + "  (Scale called " + std::to_string(scaler.Calls()) + " times)\n").c_str(),
                   stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
}
