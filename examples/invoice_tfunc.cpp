// An invoice computed by a script with three host functions, written with
// TFunc components, Variants and the memo aids. invoice_bind.cpp is the
// same program written with Script::Bind and typed values.

#include <Script/Script.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

// Computes an invoice by letting a script call three host functions for discounting, clamping and
// labelling, each registered in a library that the script then uses. The host compiles, presets
// the input variables, executes, and reads the result and the net prices back as Variants whose
// types it checks itself. A second run with a bad rate shows how a script error is turned into a
// line, a column and a caret.
struct Shop {
    std::string currency;
    void Label(fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
        result = fw::VarFromLStr(fw::Format("%s pays %.2f %s", {args.String(0), args.Float(1), currency}));
    }
};

int main() {
    Script::TFuncs library;
    Shop shop{"EUR"};
    Script::TFunc discount;
    discount.SetDeclaration("Discount(MULT, MULT): FLOAT");
    discount.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
        double price = args.Float(0), rate = args.Float(1);
        if (rate < 0 || rate >= 1) throw fw::Exception("the rate must lie in [0, 1)");
        result = fw::VarFromReal(price * (1 - rate));
    });
    discount.SetFuncs(&library);
    Script::TFunc clamp;
    clamp.SetDeclaration("Clamp(VAR FLOAT, MULT, MULT)");
    clamp.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant&) {
        // The VAR argument is read, checked and written back through SetVar, which is how the
        // caller's variable changes. The check accepts FLOAT alone, hence the script starts TOTAL
        // at 0.0 and not 0.
        fw::Variant x = args.Value(0);
        if (Script::VT2AT(x.Type()) != Script::atFloat) throw fw::Exception("Argument 1 is not a FLOAT");
        args.SetVar(0, fw::VarFromReal(std::clamp(fw::VarToReal(x), args.Float(1), args.Float(2))));
    });
    clamp.SetFuncs(&library);
    Script::TFunc label;
    label.SetDeclaration("Label(STRING, MULT): STRING");
    label.SetOnEval(Script::MemberHandler(&shop, &Shop::Label));
    label.SetFuncs(&library);

    Script::TScript script;
    script.SetFunctions(&library);
    script.SetText("ARRAY(NET, LENGTH(PRICES)); TOTAL := 0.0;\r\n"
                   "FOR I := 0 TO LENGTH(PRICES) - 1 DO BEGIN\r\n"
                   "  NET[I] := Discount(PRICES[I], RATE); TOTAL := TOTAL + NET[I] END;\r\n"
                   "Clamp(TOTAL, 0, LIMIT); RESULT := Label(CUSTOMER, TOTAL)");
    try {
        script.Compile();  // clears the variables: preset them after it
        const std::vector<double> prices{40, 25.5, 30};
        // Bounds are inclusive, so three prices need 0 to 2, matching the script's loop to
        // LENGTH(PRICES) - 1.
        fw::Variant array = fw::VarArrayCreate(0, static_cast<int32_t>(prices.size()) - 1, fw::varVariant);
        for (size_t i = 0; i < prices.size(); ++i)
            fw::VarArrayPut(array, fw::VarFromReal(prices[i]), static_cast<int32_t>(i));
        script.SetVar("PRICES", array);
        script.SetVar("RATE", fw::VarFromReal(0.1));
        script.SetVar("LIMIT", fw::VarFromInt(80));
        script.SetVar("CUSTOMER", fw::VarFromLStr("Ann"));
        // The net prices are 36, 22.95 and 27; their sum of 85.95 is clamped to 80, so the label
        // shows 80.00.
        script.Execute();
        fw::Variant result = script.GetScriptResult();
        if (Script::VT2AT(result.Type()) != Script::atString) throw fw::Exception("RESULT is not a STRING");
        std::cout << fw::VarToStr(result) << "; net prices:";
        fw::Variant net = script.GetVar("NET");
        if (!net.IsArray()) throw fw::Exception("NET is not an ARRAY");
        for (int32_t i = fw::VarArrayLowBound(net, 1); i <= fw::VarArrayHighBound(net, 1); ++i) {
            fw::Variant price = fw::VarArrayGet(net, i);
            // A bit test, not an equality: an element passes if its type shares a flag with
            // atMult.
            if ((Script::VT2AT(price.Type()) & Script::atMult) == 0) throw fw::Exception("NET holds a non-number");
            std::cout << ' ' << fw::VarToReal(price);
        }
        std::cout << '\n';
        // Only RATE is replaced and nothing is recompiled, so the other presets still hold.
        script.SetVar("RATE", fw::VarFromReal(1.5));  // the next run fails in Discount
        script.Execute();
    } catch (const Script::EScriptError& e) {
        fw::TMemo memo;
        memo.Lines().SetText(script.Text());
        int line = Script::TScript::LineOfPos(memo, e.Position());
        int column = Script::TScript::ColOfPos(memo, e.Position());
        // The line index counts from zero and is negative when there is no such line; the printed
        // number adds one.
        const std::string text = line >= 0 ? memo.Lines()[line] : std::string();
        std::cout << line + 1 << ':' << column << ": " << e.Message() << '\n' << text << '\n';
        // Column 5 gets four fill characters before the caret. Tabs are repeated as tabs so that
        // the caret lines up with the text above.
        for (int i = 0; i + 1 < column; ++i) std::cout << (text[static_cast<size_t>(i)] == '\t' ? '\t' : ' ');
        std::cout << "^\n";
    }
}
