// Any text compiles or fails with a syntax error (or the framework's
// conversion error for a literal), and a failed compile leaves the component
// usable.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

const char* kValidScripts[] = {
    "CONST N = 10; ARRAY(A, N); FOR I := 0 TO N - 1 DO A[I] := I * I; RESULT := A[3]",
    "S := 'abc'#13#10; INSERT('x', S, 2); DELETE(S, 1, 1); RESULT := COPY(S, 1, 2) + FORMAT('%d', POS('c', S))",
    "I := 0; REPEAT INC(I, 2) UNTIL I >= 10; WHILE I > 0 DO BEGIN DEC(I); IF I MOD 2 = 0 THEN X := I ELSE Y := -I END",
    "{ comment } X := (1 + 2) * 3 / 4 - $FF DIV 7; // line\r\nB := NOT (X > 1) AND TRUE OR FALSE XOR TRUE",
};

// Compiling may fail only with a script error (a syntax error, or a run-time
// error of a constant's expression) or the framework's conversion error of a
// literal; afterwards the same component compiles and runs a good text.
void ExpectCompilesOrFailsCleanly(Fixture& f, const std::string& text) {
    f.script.SetText(text);
    try {
        f.script.Compile();
    } catch (const EScriptError&) {
    } catch (const fw::EConvertError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected " << e.what() << " for [" << text << "]";
    }
    f.script.SetText("RESULT := 1 + 1");
    f.script.Execute();
    ASSERT_EQ(f.script.GetScriptResult().IntValue(), 2) << text;
}

}  // namespace

TEST(CompileRobustness, RandomBytes) {
    Fixture f;
    std::mt19937 rng(12345);
    for (int n = 0; n < 2000; ++n) {
        std::string text(rng() % 64, '\0');
        for (char& c : text) c = static_cast<char>(rng() % 256);
        ExpectCompilesOrFailsCleanly(f, text);
    }
}

TEST(CompileRobustness, TruncatedAndMutatedScripts) {
    Fixture f;
    std::mt19937 rng(777);
    const std::string alphabet = " ;:=()[],+-*/<>'#${}TOXDIABEGNFRWHLUP0123456789\r\n";
    for (const char* script : kValidScripts) {
        const std::string text = script;
        ExpectCompilesOrFailsCleanly(f, text);
        for (size_t cut = 0; cut <= text.size(); ++cut) ExpectCompilesOrFailsCleanly(f, text.substr(0, cut));
        for (int n = 0; n < 1500; ++n) {
            std::string mutated = text;
            const int edits = 1 + static_cast<int>(rng() % 3);
            for (int e = 0; e < edits; ++e) {
                const size_t at = rng() % (mutated.size() + 1);
                switch (rng() % 3) {
                    case 0: mutated.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                    case 1: if (at < mutated.size()) mutated.erase(at, 1); break;
                    default: if (at < mutated.size()) mutated[at] = alphabet[rng() % alphabet.size()]; break;
                }
            }
            ExpectCompilesOrFailsCleanly(f, mutated);
        }
    }
}

TEST(CompileRobustness, ValidScriptsRun) {
    Fixture f;
    for (const char* script : kValidScripts) {
        f.script.SetText(script);
        EXPECT_NO_THROW(f.script.Execute()) << script;
    }
    f.script.SetText(kValidScripts[0]);
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 9);
}
