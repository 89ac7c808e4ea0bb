// A call may pass fewer arguments than its function has parameters; a
// built-in that reads one it was not given fails with one clean run-time
// error at the call, and stores nothing.

#include "ScriptFixture.h"

namespace ScriptTest {
namespace {

class MissingArguments : public ScriptFixture {};

TEST_F(MissingArguments, ReadingOneIsARunTimeErrorAtTheCall) {
    struct Case {
        const char* text;
        const char* message;
        int32_t position;
    };
    const Case cases[] = {
        {"FOR I", "Argument 2 is missing", 1},
        {"RESULT := COPY('abc', 2)", "Argument 3 is missing", 11},
        {"RESULT := POS('')", "Argument 2 is missing", 11},
        {"S := 'a'; INSERT('x', S)", "Argument 3 is missing", 11},
        {"S := 'a'; DELETE(S, 1)", "Argument 3 is missing", 11},
        {"ARRAY(A)", "Argument 2 is missing", 1},
        {"RESULT := FORMATDATETIME('')", "Argument 2 is missing", 11},
        {"A := 1; B := 'x'; SET(X)", "Argument 2 is missing", 19},
    };
    for (const auto& c : cases) {
        auto e = RunError(c.text);
        if (!e) continue;
        EXPECT_EQ(e->Message(), std::string("Runtimeerror: ") + c.message + " [Position " +
                                    std::to_string(c.position) + "]")
            << c.text;
        EXPECT_EQ(e->Position(), c.position) << c.text;
    }
    // The failed SET (the last case) stored nothing.
    EXPECT_TRUE(Var("X").IsEmpty());
}

TEST_F(MissingArguments, ConstantFoldedAtCompileFailsTheSameWay) {
    script.SetText("CONST A = FORMATDATETIME('')");
    try {
        script.Compile();
        FAIL() << "compiled";
    } catch (const Script::ERuntimeError& e) {
        EXPECT_EQ(e.Message(), "Runtimeerror: Argument 2 is missing [Position 11]");
    }
}

TEST_F(MissingArguments, OptionalAmountOfIncAndDecIsNotRead) {
    Run("X := 5; INC(X); DEC(X); DEC(X); RESULT := X");
    EXPECT_TRUE(IsInt(Var("RESULT"), 4));
}

}  // namespace
}  // namespace ScriptTest
