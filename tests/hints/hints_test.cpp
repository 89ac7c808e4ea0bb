// The help a host gives with an error or a compiled script: hints name the
// host's own functions as well as the built-ins, and the unassigned reads
// are found without running anything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/Script.h"

namespace {

using Script::TFunc;
using Script::TFuncs;
using Script::TScript;

class HintsTest : public ::testing::Test {
protected:
    void SetUp() override {
        price_.SetDeclaration("PRICE(STRING, INTEGER): FLOAT");
        price_.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            result = fw::VarFromReal(args.Value(1).IsEmpty() ? 0 : 1.5);
        });
        price_.SetFuncs(&funcs_);
        script_.SetFunctions(&funcs_);
    }

    // The hints for what compiling and running text raises; none when it raises nothing.
    std::vector<std::string> HintsOf(const std::string& text) {
        script_.SetText(text);
        try {
            script_.Compile();
            script_.Execute();
        } catch (const Script::EScriptError& e) {
            return Script::HintsFor(e, script_.Text(), funcs_);
        }
        return {};
    }

    TFuncs funcs_;
    TFunc price_;
    TScript script_;
};

TEST_F(HintsTest, NameTheNearestFunctionOrTheDeclaration) {
    struct Case {
        const char* text;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        {"X := LENGHT('abc')", {"did you mean LENGTH?"}},
        {"X := 1;\nY := prcie('a', 2)", {"did you mean PRICE?"}},
        {"X := PRICE('a')", {"declared as PRICE(STRING, INTEGER): FLOAT"}},
        {"X := COPY('abc')", {"declared as COPY(STRING, INTEGER, INTEGER): STRING"}},
        // Nothing near enough, a short name, an error that is no slip of a name.
        {"X := FROBNICATE(1)", {}},
        {"X := QQ(1)", {}},
        {"X := (1 + 2", {}},
        {"X := 1 DIV 0", {}},
        {"X := PRICE('a', 2)", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(HintsOf(c.text), c.hints) << c.text;
}

TEST(NearestFunctionName, AsksMoreLikenessOfShortNames) {
    TFuncs funcs;
    EXPECT_EQ(Script::NearestFunctionName("LENTGH", funcs), "LENGTH");
    EXPECT_EQ(Script::NearestFunctionName("LENGTH", funcs), "");  // itself is no slip
    EXPECT_EQ(Script::NearestFunctionName("INTTOSRT", funcs), "INTTOSTR");
    EXPECT_EQ(Script::NearestFunctionName("POZ", funcs), "POS");
    EXPECT_EQ(Script::NearestFunctionName("XY", funcs), "");
    EXPECT_EQ(Script::NearestFunctionName("", funcs), "");
}

// Each finding as NAME@POSITION.
std::vector<std::string> UnassignedIn(const std::string& text, const std::vector<std::string>& preset = {}) {
    TFuncs funcs;
    TScript script;
    script.SetFunctions(&funcs);
    script.SetText(text);
    Script::TUnassignedReads reads(script);
    script.Compile();
    std::vector<std::string> found;
    for (const Script::TUnassignedRead& read : reads.Found(preset))
        found.push_back(read.Name + "@" + std::to_string(read.Position));
    return found;
}

TEST(UnassignedReads, FindsFirstReadsOfVariablesNothingAssigns) {
    EXPECT_EQ(UnassignedIn("X := Y + 1;\nZ := Y + X"), (std::vector<std::string>{"Y@6"}));
    // FOR and a VAR parameter assign; an element's use reads its array.
    EXPECT_EQ(UnassignedIn("FOR I := 1 TO 3 DO INC(N, I);\nRESULT := N"), std::vector<std::string>{});
    EXPECT_EQ(UnassignedIn("B[0] := A[1]"), (std::vector<std::string>{"B@1", "A@9"}));
    EXPECT_EQ(UnassignedIn("RESULT := RATE * 2", {"RATE"}), std::vector<std::string>{});
    EXPECT_EQ(UnassignedIn(""), std::vector<std::string>{});
    EXPECT_EQ(Script::TUnassignedReads::Warning({"Y", 6}), "variable Y is read but never assigned");
}

}  // namespace
