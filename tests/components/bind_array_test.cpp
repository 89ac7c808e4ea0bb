// Script::TArrayArg: a bound function's last parameter that takes one
// script array, where a plain std::vector takes an open list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/components/Bind.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "support/Messages.h"

namespace Script {
namespace {

// Runs functions bound with TArrayArg next to one that takes a plain std::vector, from the
// declaration text through a script run to run-time errors. TArrayArg as the last parameter is
// declared ARRAY and receives one script array, while the std::vector in the same place is
// declared OPEN and collects separate arguments.
TEST(BindArrays, ATrailingArrayArgTakesOneArray) {
    TFuncs library;
    TScript script(library, "");
    auto mean = Bind(library, "Mean", [](TArrayArg<double> xs) {
        double sum = 0;
        for (double x : xs) sum += x;
        return xs.empty() ? 0.0 : sum / static_cast<double>(xs.size());
    });
    auto label = Bind(library, "Label", [](const std::string& prefix, const TArrayArg<std::string>& names) {
        std::string text = prefix;
        for (const std::string& name : names) text += " " + name;
        return text;
    });
    auto open = Bind(library, "Count", [](std::vector<int> values) { return static_cast<int>(values.size()); });
    EXPECT_EQ(mean.Declaration(), "Mean(ARRAY): FLOAT");
    EXPECT_EQ(label.Declaration(), "Label(STRING, ARRAY): STRING");
    EXPECT_EQ(open.Declaration(), "Count(INTEGER OPEN): INTEGER");  // today's meaning stays

    // Mean gets (1 + 2.5 + 5.5) / 3 = 3.0, so the Integer stored in A[0] widens to a double. Count
    // receives three separate arguments and returns 3.
    script.SetText("ARRAY(A, 3); A[0] := 1; A[1] := 2.5; A[2] := 5.5; ARRAY(N, 2); N[0] := 'x'; N[1] := 'y'; "
                   "M := Mean(A); L := Label('names:', N); C := Count(1, 2, 3)");
    script.Execute();
    EXPECT_DOUBLE_EQ(script.GetVar<double>("M"), 3.0);
    EXPECT_EQ(script.GetVar<std::string>("L"), "names: x y");
    EXPECT_EQ(script.GetVar<int>("C"), 3);

    const auto error = [&](const std::string& text) {
        script.SetText(text);
        return testing_support::MessageOf<ERuntimeError>([&] { script.Execute(); });
    };
    // A lone number is not taken as a list of one element.
    EXPECT_EQ(error("M := Mean(1)"),
              "Runtimeerror: Funktion MEAN expects type ARRAY instead of type INTEGER at argument 1 [Position 6]");
    // The argument is an array, but its text element cannot become a double.
    EXPECT_NE(error("ARRAY(A, 1); A[0] := 'text'; M := Mean(A)").find("Runtimeerror: "), std::string::npos);
}

}  // namespace
}  // namespace Script
