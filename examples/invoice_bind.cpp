// An invoice computed by a script with three host functions, written with
// Script::Bind, SetVar/GetVar<T> and Script::ErrorReport. invoice_tfunc.cpp
// is the same program written with TFunc components and Variants.

#include <Script/Script.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

struct Shop {
    std::string currency;
    std::string Label(const std::string& customer, double total) const {
        return fw::Format("%s pays %.2f %s", {customer, total, currency});
    }
};

int main() {
    Script::TFuncs library;
    Shop shop{"EUR"};
    auto discount = Script::Bind(library, "Discount", [](double price, double rate) {
        if (rate < 0 || rate >= 1) throw std::invalid_argument("the rate must lie in [0, 1)");
        return price * (1 - rate);
    });
    auto clamp = Script::Bind(library, "Clamp",
                              [](double& x, double low, double high) { x = std::clamp(x, low, high); });
    auto label = Script::Bind(library, "Label", &shop, &Shop::Label);

    Script::TScript script;
    script.SetFunctions(&library);
    script.SetText("ARRAY(NET, LENGTH(PRICES)); TOTAL := 0.0;\r\n"
                   "FOR I := 0 TO LENGTH(PRICES) - 1 DO BEGIN\r\n"
                   "  NET[I] := Discount(PRICES[I], RATE); TOTAL := TOTAL + NET[I] END;\r\n"
                   "Clamp(TOTAL, 0, LIMIT); RESULT := Label(CUSTOMER, TOTAL)");
    try {
        script.Compile();  // clears the variables: preset them after it
        script.SetVar("PRICES", std::vector<double>{40, 25.5, 30});
        script.SetVar("RATE", 0.1);
        script.SetVar("LIMIT", 80);
        script.SetVar("CUSTOMER", "Ann");
        script.Execute();
        std::cout << script.GetVar<std::string>("RESULT") << "; net prices:";
        for (double price : script.GetVar<std::vector<double>>("NET")) std::cout << ' ' << price;
        std::cout << '\n';
        script.SetVar("RATE", 1.5);  // the next run fails in Discount
        script.Execute();
    } catch (const Script::EScriptError& e) {
        std::cout << Script::ErrorReport(e, script.Text());  // line:column: message, the line, a caret
    }
}
