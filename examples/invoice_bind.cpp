// An invoice computed by a script with three host functions, written with
// Script::Bind, typed values and Script::ErrorReport. invoice_tfunc.cpp is
// the same program written with TFunc components and Variants.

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
    auto clamp = Script::Bind(library, "Clamp", [](double& x, double lo, double hi) { x = std::clamp(x, lo, hi); });
    auto label = Script::Bind(library, "Label", &shop, &Shop::Label);

    Script::TScript script(library,
                           "ARRAY(NET, LENGTH(PRICES)); TOTAL := 0.0;\r\n"
                           "FOR I := 0 TO LENGTH(PRICES) - 1 DO BEGIN\r\n"
                           "  NET[I] := Discount(PRICES[I], RATE); TOTAL := TOTAL + NET[I] END;\r\n"
                           "Clamp(TOTAL, 0, LIMIT); RESULT := Label(CUSTOMER, TOTAL)");
    try {
        script.Execute({{"PRICES", std::vector<double>{40, 25.5, 30}}, {"RATE", 0.1}, {"LIMIT", 80},
                        {"CUSTOMER", "Ann"}});
        std::cout << script.GetVar<std::string>("RESULT") << "; net prices:";
        for (double price : script.GetVar<std::vector<double>>("NET")) std::cout << ' ' << price;
        std::cout << '\n';
        script.Execute({{"RATE", 1.5}});  // the next run fails in Discount
    } catch (const Script::EScriptError& e) {
        std::cout << Script::ErrorReport(e, script.Text());  // line:column: message, the line, a caret
    }
}
