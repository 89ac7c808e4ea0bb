// The call nodes' specialised evaluators against the general call protocol:
// every script gives the same output, RESULT, error and position both ways,
// and the message pump runs at the same calls and sees the same values. And
// a script whose top-level statements are packed against its whole tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "support/BothWays.h"
#include "support/ScriptFiles.h"
#include "support/NestedFailingIndexes.h"
#include "support/GeneratedScripts.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

void ExpectSameBothWays(const std::vector<fs::path>& scripts) {
    for (const fs::path& script : scripts) {
        const std::string text = ReadFile(script);
        TRunOptions options = OptionsFor(script);
        EXPECT_EQ(CompareBothWays(text, options), "") << script;
        options.pendingFlag = true;
        EXPECT_EQ(CompareBothWays(text, options), "") << script << " (pump on a pending flag)";
        options.pendingFlag = false;
        // Stopped by the pump part way, and watched at every pump.
        options.watchVariables = true;
        for (long budget : {1L, 17L, 250L}) {
            options.pumpBudget = budget;
            EXPECT_EQ(CompareBothWays(text, options), "") << script << " stopped at pump " << budget;
        }
    }
}

// Both ways alike, every variable watched at every pump: with a pump after
// every completed call, and with one that runs on a pending flag.
void ExpectSameEitherPump(const std::string& text, TRunOptions options = {}) {
    options.watchVariables = true;
    EXPECT_EQ(CompareBothWays(text, options), "") << text;
    options.pendingFlag = true;
    EXPECT_EQ(CompareBothWays(text, options), "") << text << " (pump on a pending flag)";
}

// Both ways stop at the same completed call, with the same values left
// behind, under every step limit up to most; every other limit with a pump
// on a pending flag. The first difference is reported. Both ways are the
// specialised evaluators and the protocol, or what compare sets apart.
using TCompare = std::string (*)(const std::string& text, const TRunOptions& options);
void ExpectSameUnderStepLimits(const std::string& text, uint64_t most, TCompare compare = CompareBothWays) {
    for (uint64_t steps = 1; steps <= most; ++steps) {
        TRunOptions options;
        options.maxSteps = steps;
        options.watchVariables = true;
        options.pendingFlag = steps % 2 == 0;
        const std::string difference = compare(text, options);
        if (!difference.empty()) {
            ADD_FAILURE() << text << " with " << steps << " steps:\n" << difference;
            return;
        }
    }
}

TEST(EvaluatorDifferential, Examples) {
    const auto scripts = ScriptsUnder("examples");
    ASSERT_FALSE(scripts.empty());
    ExpectSameBothWays(scripts);
}

TEST(EvaluatorDifferential, LanguageTests) { ExpectSameBothWays(ScriptsUnder("tests/lang")); }

// Where a specialised evaluator could differ: a value taken before a later
// argument changes it, checks that fail on a value, an element's index that
// runs code, kinds that leave the fast paths, errors of the fast paths' bodies.
TEST(EvaluatorDifferential, TrickyCases) {
    const char* const scripts[] = {
        "X := 1; RESULT := X + BUMP(X)",
        "X := 1; RESULT := X * TWICE(BUMP(X)) - X",
        "I := 0; ARRAY(A, 3); A[0] := 5; A[1] := 6; RESULT := A[I] + A[BUMP(I)]",
        "I := 0; ARRAY(A, 3); A[BUMP(I)] := I; RESULT := A[1]",
        "ARRAY(A, 2); A[0] := 1; RESULT := A[5] + 1",
        "ARRAY(A, 2); RESULT := A[0] + 1",
        "RESULT := U + 1",
        "RESULT := U = 1",
        "X := 'a'; RESULT := X + 1",
        "X := 1; X := 'a'",
        "RESULT := 1 DIV 0",
        "RESULT := 7 MOD 0",
        "RESULT := -2147483648 DIV -1",
        "RESULT := 2147483647 + 1",
        "RESULT := 1E308 * 10.0",
        "RESULT := 1.0 / 0",
        "RESULT := 'b' > 'a'",
        "RESULT := 1 < 'a'",
        "RESULT := (1 = 1.0) AND (2 > 1.5)",
        "RESULT := 5 AND 3",
        "B := 1; IF B THEN RESULT := 1",
        "B := TRUE; WHILE B DO B := FALSE",
        "I := 0; WHILE I < 3 DO I := I + 1; RESULT := I",
        "I := 0; REPEAT I := I + 1 UNTIL I >= 3; RESULT := I",
        "RESULT := NOT 1",
        "RESULT := -'a'",
        "RESULT := LENGTH(5)",
        "ARRAY(A, 4); RESULT := LENGTH(A)",
        "RESULT := POS('b', 'abc') + POS('', 'x')",
        "S := 'ab'; T := S; S := S + 'c'; RESULT := T + S",
        "S := ''; FOR I := 1 TO 20 DO BEGIN S := S + 'x'; WRITE(S) END; RESULT := S",
        "X := 1.5; X := X + 1; RESULT := X",
        "X := 1; X := X + 1.5",
        // An operator whose right operand is a call, within SET.
        "X := 1; X := X - BUMP(X); RESULT := X",
        "F := 1.5; K := 1; F := F * BUMP(K); RESULT := F",
        "I := 1; K := 1; I := I / BUMP(K)",
        "I := 7; K := -1; I := I DIV BUMP(K)",
        "S := 'a'; S := S + IntToStr(BUMP(K)); RESULT := S",
        "K := 1; K := BUMP(K) * K; RESULT := K",
        "K := 1; F := 2.5; F := BUMP(K) - F; RESULT := F",
        "K := 1; K := BUMP(K) MOD U",
        "K := 1; K := BUMP(K) + 'a'",
        "K := 1; RESULT := (BUMP(K) * 2) + K",
        // A left operand carried across the right one's call: of every kind
        // a scalar carries, of others, undefined, an element, a constant.
        "B := TRUE; K := 0; RESULT := B AND (BUMP(K) > 0)",
        "B := FALSE; K := 0; B := B OR (BUMP(K) > 0); RESULT := B",
        "X := 2.5; K := 1; RESULT := X * BUMP(K) + X",
        "X := 2.5; K := 1; X := X / BUMP(K); RESULT := X",
        "K := 3; RESULT := 10 - BUMP(K) * K",
        "S := 'ab'; K := 1; RESULT := S + IntToStr(BUMP(K))",
        "K := 1; RESULT := U * BUMP(K)",
        "K := 1; U := U + BUMP(K)",
        "B := TRUE; K := 1; B := B + BUMP(K)",
        "ARRAY(A, 3); A[0] := 5; I := 0; RESULT := A[I] * BUMP(I) + A[I]",
        "ARRAY(A, 3); I := 4; RESULT := A[I] + BUMP(I)",
        "ARRAY(A, 3); A[0] := 5; I := 0; S := 1; S := A[I] - BUMP(I); RESULT := S * 10 + I",
        "S := 1.5; FOR I := 1 TO 3 DO S := S + I MOD 2; RESULT := S",
        "S := 2147483647; FOR I := 1 TO 3 DO S := S + I MOD 2; RESULT := S",
        "S := 'x'; FOR I := 1 TO 3 DO S := S + I MOD 2",
        // An operand that is a call on a variable and a constant, taken in
        // place, or not: its operator's error, overflow in it or in the call
        // that takes it, other kinds, undefined, a value of another kind
        // than the variable's, and a call beside it that runs code.
        "I := 5; K := 0; S := 0; S := S + I MOD K",
        "I := 5; S := 0; S := S + I MOD 0",
        "I := 7; S := 1; S := S - I DIV 2; RESULT := S",
        "X := 2.0; S := 0.5; S := S * X / 4; RESULT := S",
        "X := 1E308; Y := 0.0; Y := Y + X * 10.0",
        "X := 1E308; Y := 1E308; Y := Y + X * 1.0",
        "S := 0; S := S + U * 2",
        "S := 0; X := 'a'; S := S + X * 2",
        "S := 1; X := 0.5; S := S + X * 2",
        "X := 3; S := 2; S := X * 2 - S; RESULT := S",
        "X := 2; RESULT := (X * 3 + 1) * 2 + (X - 1) * (X + 1)",
        "X := 2.5; RESULT := (X * 3) / (X - 2.5)",
        "K := 1; X := 3; Y := 0; Y := 1 + (X * 2) * BUMP(X); RESULT := Y * 10 + X",
        "K := 1; Y := 0; Y := 1 + BUMP(K) * (K * 2); RESULT := Y * 10 + K",
        "K := 1; Y := 0; Y := 1 + (K * 2) * (K DIV 0)",
        // Elements at plain indexes: read and stored in place, or not.
        "ARRAY(A, 3); A[1] := 2; B := A; A[1] := 5; RESULT := B[1] * 10 + A[1]",
        "ARRAY(A, 3); A[0] := 1; A[0] := 'x'",
        "ARRAY(A, 3); A[0] := 'x'; A[0] := A[0] + 'y'; RESULT := A[0]",
        "ARRAY(A, 3); I := 3; A[I] := 1",
        "ARRAY(A, 3); I := -1; RESULT := A[I]",
        "ARRAY(A, 3); A[1.5] := 1; RESULT := A[2]",
        "ARRAY(A, 3); A[0] := TRUE; RESULT := A[0] + 1",
        "ARRAY(A, 3); A[0] := 1; RESULT := NOT A[0]",
        "ARRAY(A, 2); ARRAY(B, 2); A[0] := B; B[0] := 1; RESULT := LENGTH(A[0])",
        "X := 5; A := 1; A[0] := 1",
        "ARRAY(A, 2); A[1] := 7; A[0] := A; A[1] := 8; B := A[0]; RESULT := B[1] * 10 + A[1]",
        "ARRAY(A, 2); I := 0; A[I] := A; RESULT := LENGTH(A[0])",
        "ARRAY(A, 3); I := 0; A[I] := BUMP(I); RESULT := A[0] * 10 + I",
        "ARRAY(A, 3); A[0] := 2; FOR I := 0 TO A[0] DO A[I] := I; RESULT := A[2]",
        // Stores in place, or not: over an element of another kind, inline or
        // not, an index below the array, a value that is no inline one.
        "ARRAY(A, 3); A[0] := 'x'; I := 0; A[I] := 1",
        "ARRAY(A, 3); A[0] := 1.5; I := 0; A[I] := TRUE",
        "ARRAY(A, 3); I := -1; A[I] := 1",
        "ARRAY(A, 3); I := 0; A[I] := 'x'; A[I] := 'y'; A[I] := 1",
        "ARRAY(A, 2); ARRAY(B, 2); A[0] := B; I := 0; A[I] := 1",
        "ARRAY(A, 3); I := 1; A[I] := TRUE; A[I] := FALSE; J := I; A[J] := TRUE; RESULT := A[1]",
        // Operands that come quietly, or not: elements at variable and
        // expression indexes, undefined, outside, of other kinds, or of a
        // value that is no array, and an index a type query left cached.
        "ARRAY(A, 4); I := 1; A[1] := 3; A[2] := 2.5; RESULT := A[I] * 2 + A[I + 1] - A[1]",
        "ARRAY(A, 4); I := 1; RESULT := A[I] < 2",
        "ARRAY(A, 4); I := 0; A[0] := 'x'; RESULT := A[I] * 2",
        "ARRAY(A, 4); I := 0; A[0] := 'x'; RESULT := 2 - A[I]",
        "ARRAY(A, 4); I := 7; RESULT := A[I] > 1",
        "A := 5; I := 0; RESULT := A[I] + 1",
        "ARRAY(A, 4); I := 0; A[0] := 1; T := TYPE(A[I]); RESULT := A[I] + T",
        "ARRAY(A, 4); I := 0; A[0] := 1; K := 0; RESULT := A[I] - BUMP(K) * A[I]",
        "ARRAY(A, 4); I := 0; A[0] := 5; A[I] := A[I] - BUMP(A[0]); RESULT := A[0]",
        "ARRAY(A, 4); I := 0; A[0] := 4; J := 2; A[J] := A[I]; A[I + 1] := A[J - 2]; RESULT := A[1]",
        "ARRAY(A, 4); I := 0; A[I] := U",
        "ARRAY(A, 4); A[0] := 1; I := 0; A[I] := 1.5",
        "ARRAY(A, 4); A[0] := 1; B := A; I := 0; A[I] := 2; RESULT := B[0] * 10 + A[0]",
        "ARRAY(A, 4); I := 0; A[0] := 1; V := A[I]; V := A[I + 1]",
        "X := 1; Y := 2.5; X := Y",
        "X := 1; ARRAY(A, 2); A[0] := 'a'; I := 0; X := A[I]",
        // IF on elements, and IF/ELSE chains on comparisons of variables.
        "ARRAY(F, 3); I := 1; F[1] := TRUE; IF F[I] THEN RESULT := 1 ELSE RESULT := 2",
        "ARRAY(F, 3); I := 1; F[1] := 1; IF F[I] THEN RESULT := 1 ELSE RESULT := 2",
        "ARRAY(F, 3); I := 1; IF F[I] THEN RESULT := 1",
        "ARRAY(F, 3); I := 1; F[1] := 'x'; IF F[I] THEN RESULT := 1",
        "C := 0; FOR I := 1 TO 4 DO FOR J := 1 TO 4 DO IF I < J THEN C := C + 1 ELSE IF I = J THEN C := C + 3 "
        "ELSE IF J >= I - 2 THEN C := C - 2 ELSE C := C - 1; RESULT := C",
        "I := 1; J := 'a'; IF I < J THEN RESULT := 1 ELSE RESULT := 2",
        // Float comparisons joined by AND, operators on two calls.
        "X := 0.5; K := 0; WHILE (K < 9) AND (X < 3.0) DO BEGIN X := X * 1.5; K := K + 1 END; RESULT := X",
        "X := 0.5; K := 0; WHILE (K < 2.5) AND (X >= 0) DO K := K + 1; RESULT := K",
        "K := 0; WHILE (K < 3) AND K DO K := K + 1",
        "K := 0; WHILE (K < 3) AND K DO BEGIN K := K + 1 END",
        "K := 0; S := 0; REPEAT BEGIN K := K + 1; S := S + K END UNTIL (K >= 4) OR (S > 'a')",
        "K := 0; WHILE K < 3 DO BEGIN K := K + 1; WRITE(K) END; RESULT := K",
        // AND and OR of comparisons taken in place, or not: every relation,
        // Strings, an undefined operand, operands in the other order.
        "K := 0; N := 0; WHILE (K <> 7) AND ((K = 0) OR (K > 0)) DO BEGIN IF (K <= 3) AND (K >= 1) THEN N := N + 1; "
        "K := K + 1 END; RESULT := N * 10 + K",
        "S := 'a'; K := 1; IF (S < 'b') AND (K = 1) THEN RESULT := 1 ELSE RESULT := 2",
        "K := 1; IF (U < 1) AND (K = 1) THEN RESULT := 1",
        "K := 1; IF (K = 1) OR (U < 1) THEN RESULT := 1",
        "K := 1; IF (1 < K) OR (K <> 2) THEN RESULT := 1",
        "K := 1; X := 'a'; WHILE (K < 3) AND (X > 1) DO K := K + 1",
        "X := 2.0; Y := X * 0.5 / (X + 1.0) - 0.25; RESULT := Y",
        // Comparisons in conditions on operator calls taken in place, or
        // not: nested, too deep, failing, of other kinds, undefined, on
        // elements, and calls that run code.
        "C := 0; FOR I := 1 TO 6 DO IF I >= 9 - I THEN C := C + 1 ELSE C := C - 1; RESULT := C",
        "I := 5; IF 10 - I * 2 < I THEN RESULT := 1 ELSE RESULT := 2",
        "N := 100; I := 3; WHILE I <= N DIV (I + 1) * 2 DO I := I + 5; RESULT := I",
        "X := 0.5; K := 0; REPEAT K := K + 1 UNTIL X * K >= 2.25 / X; RESULT := K",
        "X := 1; IF X < X + (X + (X + (X + (X + 1)))) THEN RESULT := 1",
        "I := 0; IF 5 DIV I > 1 THEN RESULT := 1",
        "I := 0; IF 1 < 5 MOD I THEN RESULT := 1",
        "I := -2147483648; IF I DIV -1 < 0 THEN RESULT := 1",
        "X := 1E308; IF X * 10.0 > 1 THEN RESULT := 1",
        "X := 1.0; IF X / 0 > 1 THEN RESULT := 1",
        "I := 2147483647; IF I + 1 < 0 THEN RESULT := 1",
        "S := 'a'; IF S + 'b' = 'ab' THEN RESULT := 1",
        "S := 'a'; IF 1 < S - 1 THEN RESULT := 1",
        "B := TRUE; IF B + 1 > 1 THEN RESULT := 1",
        "IF U + 1 > 1 THEN RESULT := 1",
        "I := 1; WHILE I < I * U DO I := I + 1",
        "ARRAY(A, 3); A[1] := 4; I := 1; IF A[I] > I + 2 THEN RESULT := 1",
        // Sums and differences of a variable and a constant or variable, as
        // comparisons in conditions take them in place: Doubles, mixed, at
        // the ends of the Integers and Doubles, of other kinds, undefined.
        "X := 0.5; K := 0; WHILE K < X + 3 DO K := K + 1; RESULT := K",
        "X := 2.5; Y := 0.5; IF X - Y >= 2 THEN RESULT := 1 ELSE RESULT := 2",
        "X := 1E308; Y := X; IF 1 < X + Y THEN RESULT := 1",
        "X := -1E308; IF X - 1E308 < 1 THEN RESULT := 1",
        "I := -2147483648; J := 1; IF I - J > 0 THEN RESULT := 1 ELSE RESULT := 2",
        "X := 2.5; Y := 'a'; IF X - Y > 1 THEN RESULT := 1",
        "S := 'a'; T := 'b'; IF S + T = 'ab' THEN RESULT := 1",
        "K := 1; IF K - U > 1 THEN RESULT := 1",
        "B := TRUE; K := 1; IF K + B > 1 THEN RESULT := 1",
        "ARRAY(A, 3); I := 5; IF 1 < A[I] + 1 THEN RESULT := 1",
        "K := 1; IF K < BUMP(K) + 1 THEN RESULT := K",
        "K := 1; IF K + 1 = 1 + BUMP(K) THEN RESULT := K ELSE RESULT := -K",
        "K := 1; RESULT := (1 + BUMP(K)) * (BUMP(K) - 1)",
        "K := 1; X := 0.5; X := (X + BUMP(K)) / (X - 0.5)",
        "K := 1; X := 0; X := (1 + BUMP(K)) * (BUMP(K) - 1.5)",
        "X := 1E300; X := X * 10 + 1E300 * X",
        // SET of a variable from an operator on it and a constant or a
        // variable, the same one too: every operator, Integers and Doubles,
        // the ends of both, a value of another kind than the variable's,
        // undefined, other kinds, the operators' errors.
        "K := 5; K := K - 2; K := K * 3; K := K DIV 2; K := K MOD 4; J := 3; K := K + J; K := K * K; RESULT := K",
        "X := 2.5; X := X - 0.5; X := X * X; X := X / 4; Y := 0.25; X := X - Y; X := X / X; RESULT := X",
        "K := 2147483647; K := K * 2; J := -2147483648; J := J - 1; RESULT := K * 10 + J",
        "K := 1; K := K - 0.5",
        "K := 1; K := K / 2",
        "X := 1.5; X := X * 2; RESULT := X",
        "K := K - 1",
        "K := 1; J := U; K := K * J",
        "S := 'a'; S := S - 1",
        "B := TRUE; B := B * 2",
        "K := 7; K := K DIV 0",
        "K := 7; J := 0; K := K MOD J",
        "K := -2147483648; K := K DIV -1",
        "X := 1E308; X := X * 10",
        "X := 1.5; X := X / 0",
        "X := 1.0; Y := 0.0; X := X / Y",
        "X := 0.0; Y := 0.0; Y := X / Y",
        "X := 0.0; Z := X * -1.0; RESULT := 1.5 / Z",
        "X := 0.0; K := 0; WHILE K < 3 DO BEGIN K := K + 1; RESULT := 1 / (X * K) END",
        // An operator's value into a slot that holds a value still: the
        // statement before a loop's condition that does not come quietly
        // leaves its Integer or its String there.
        "K := 0; J := 0; I := 2; WHILE I > BUMP(K) * 2 - 6 DO BUMP(J); RESULT := J * 10 + K",
        "K := 0; X := 2.5; WHILE X > BUMP(K) * 0.5 DO DESCRIBE(X, 1); RESULT := K",
        "K := 0; I := 2; REPEAT DESCRIBE(I, 1) UNTIL I < BUMP(K) - 2.5; RESULT := K",
        // FOR's limits: taken in order, converted once all are taken.
        "FOR I := 'a' + 'b' TO BUMP(K) DO RESULT := I",
        "K := 0; FOR I := 1 TO 3 DO K := K + I; RESULT := K * 100 + I",
        "FOR I := 3 DOWNTO 1 DO I := I - 1; RESULT := I",
        "I := 'x'; FOR I := 1 TO 2 DO RESULT := I",
        "FOR I := 1 TO 3 DO I := 'a'",
        "FOR I := 2147483646 TO 2147483647 DO K := I; RESULT := K",
        // Elements at a sum or difference index: in range or outside, an
        // index that is no Integer or is undefined, no array or an undefined
        // one, an array another value shares, elements of other kinds.
        "ARRAY(A, 4); FOR I := 0 TO 3 DO A[I] := I * 3; J := 3; G := 1; A[J] := A[J - G] + A[J - 3]; "
        "IF A[J - G] >= A[G + 1] THEN RESULT := A[J] * 10 + A[G - 1] ELSE RESULT := -1",
        "ARRAY(A, 4); J := 1; G := 2; RESULT := A[J - G] > 1",
        "ARRAY(A, 4); A[3] := 1; J := 3; RESULT := A[J + 1] + 1",
        "ARRAY(A, 4); A[3] := 1; J := 3; V := A[J + 1]",
        "ARRAY(A, 4); A[0] := 1; J := 3; A[J] := A[J - 7]",
        "ARRAY(A, 4); A[1] := 2; J := 1.5; G := 0.5; RESULT := A[J - G] * 2; A[J] := A[J - G]",
        "ARRAY(A, 4); A[1] := 2; J := 'x'; RESULT := A[J - 1] > 1",
        "ARRAY(A, 4); A[1] := 2; RESULT := A[J - 1] > 1",
        "ARRAY(A, 4); A[1] := 2; J := 2; A[J] := A[J - G]",
        "J := 2; RESULT := A[J - 1] > 1",
        "A := 5; J := 2; RESULT := A[J - 1] + 1",
        "ARRAY(A, 4); A[2] := 'b'; J := 3; G := 1; IF A[J - G] > 'a' THEN RESULT := A[J - G] + 'c'",
        "ARRAY(A, 4); A[2] := 'b'; J := 3; G := 1; IF A[J - G] > 1 THEN RESULT := 1",
        "ARRAY(A, 4); A[2] := TRUE; J := 3; G := 1; IF A[J - G] THEN RESULT := A[J - G] AND (A[J + 0] > 1)",
        "ARRAY(A, 4); A[1] := 1; A[2] := 9; B := A; J := 2; A[J] := A[J - 1]; A[J - 1] := A[J + 0] + 5; "
        "RESULT := B[2] * 100 + A[2] * 10 + A[1]",
        "ARRAY(A, 4); A[1] := 1; A[2] := 1.5; J := 2; A[J] := A[J - 1]; A[J - 1] := A[J]; RESULT := A[2]",
        "ARRAY(A, 4); A[1] := 'x'; J := 2; A[J] := 1; A[J] := A[J - 1]",
        "ARRAY(A, 4); A[1] := 4; J := 2; T := TYPE(A[J - 1]); RESULT := A[J - 1] + T",
        "ARRAY(A, 4); A[1] := 3; J := 2; RESULT := A[J - 1] - BUMP(J) * A[J - 1]",
        "ARRAY(A, 4); A[1] := 3; J := 2; K := 2147483647; RESULT := A[K + J] + 1",
        "ARRAY(A, 4); A[1] := 3; J := 2; RESULT := A[A[J - 1] - J] + A[J - 1 + 0]",
        // Stores at a sum or difference index: each of the four shapes, past
        // either end and wrapping there, an index that is no Integer or is
        // undefined, no array, a shared one, a value of another kind or
        // none, an element's value at such an index too.
        "ARRAY(A, 6); J := 1; K := 2; A[J + 1] := 7; A[J - 1] := TRUE; A[J + K] := 2.5; A[K - J] := A[J + 1]; "
        "RESULT := A[1] * 10 + A[3] + A[2]",
        "ARRAY(A, 4); J := 3; A[J + 1] := 1",
        "ARRAY(A, 4); J := 0; A[J - 1] := 1",
        "ARRAY(A, 4); K := 2147483647; A[K + 1] := 1",
        "ARRAY(A, 4); J := 1.5; A[J + 1] := 1; RESULT := A[2]",
        "ARRAY(A, 4); J := 'x'; A[J + 1] := 1",
        "ARRAY(A, 4); A[J + 1] := 1",
        "X := 5; J := 1; X[J + 1] := 1",
        "J := 1; Y[J + 1] := 1",
        "ARRAY(A, 4); A[2] := 1; B := A; J := 1; A[J + 1] := 5; RESULT := B[2] * 10 + A[2]",
        "ARRAY(A, 4); A[2] := 'x'; J := 1; A[J + 1] := 'y'; A[J + 1] := 1",
        "ARRAY(A, 4); A[2] := 1; J := 1; A[J + 1] := A[J + 2]",
        "ARRAY(A, 4); A[2] := 1; J := 1; A[J + 1] := U",
        // Host calls on constants and variables: arguments of the wrong kind
        // or undefined, a handler that fails, returns another kind, or reads
        // what it is handed, nested calls and calls inside an index.
        "RESULT := FAIL(5) + FAIL(0)",
        "RESULT := FAIL('a')",
        "X := 1.5; RESULT := FAIL(X)",
        "RESULT := FAIL(U)",
        "RESULT := SEEN(U)",
        "RESULT := SEEN(1)",
        "RESULT := FAIL(1)",
        "RESULT := FAIL(2)",
        "RESULT := FAIL(3)",
        "RESULT := FAIL(4)",
        "X := 'ab'; Y := 3; RESULT := DESCRIBE(X, Y) + DESCRIBE(1.5, 'c')",
        "X := TRUE; RESULT := DESCRIBE(X, X)",
        "ARRAY(A, 2); A[0] := 1; RESULT := DESCRIBE(A, 2)",
        "RESULT := DESCRIBE(1)",
        "RESULT := ADD(1, 2) + ADD(ADD(3, 4), FAIL(5))",
        "X := 1; RESULT := ADD(X, 2.5)",
        "X := 1; Y := 'a'; RESULT := ADD(X, Y)",
        "ARRAY(A, 4); A[3] := 7; I := 1; RESULT := A[ADD(I, 2)] + A[FAIL(I)]",
        "ARRAY(A, 4); I := 1; A[ADD(I, 2)] := ADD(I, I); RESULT := A[3]",
        "I := 0; WHILE ADD(I, 0) < 5 DO I := ADD(I, 1); RESULT := I",
        // SET of a call's value: of another kind than the variable's, not
        // inline, into an undefined variable.
        "X := 1; X := DESCRIBE(X, X)",
        "S := 'a'; S := DESCRIBE(1, 'c'); T := DESCRIBE(S, 2); RESULT := S + T",
        "X := FAIL(5); X := FAIL(0)",
    };
    for (const char* text : scripts) ExpectSameEitherPump(text);
}

// Arrays a host hands over, shared with the host's copy, whose bounds are
// not 0..N: an element just inside or outside either bound, read and stored
// at a plain index and at a sum index, up to the ends of the Integers.
TEST(EvaluatorDifferential, HostArraysAtTheirBounds) {
    const int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    fw::Variant shifted = fw::VarArrayCreate(-1, 1, fw::varVariant);
    for (int32_t i = -1; i <= 1; ++i) fw::VarArrayPut(shifted, fw::VarFromInt(i * 10), i);
    fw::Variant top = fw::VarArrayCreate(kMax, kMax, fw::varVariant);
    fw::VarArrayPut(top, fw::VarFromInt(7), kMax);
    fw::Variant bottom = fw::VarArrayCreate(kMin, kMin + 1, fw::varVariant);
    fw::VarArrayPut(bottom, fw::VarFromBool(true), kMin);
    const char* const scripts[] = {
        "I := -1; RESULT := S[I] + S[I + 2]",
        "I := -2; RESULT := S[I] + 1",
        "I := 2; RESULT := S[I - 0] > 1",
        "I := -1; S[I] := 5; J := 1; S[J] := S[I - 1]",
        "I := 1; S[I] := S[I - 2] + 1; I := 2; S[I] := 1",
        "I := 2147483647; RESULT := T[I] * 2; T[I] := 8; RESULT := RESULT + T[I]",
        "I := -2147483648; RESULT := T[I]",
        "I := -2147483648; T[I] := 1",
        "I := -2147483648; IF B[I] THEN B[I] := FALSE; RESULT := B[I]",
        "I := 2147483647; IF B[I] THEN RESULT := 1",
        "I := -2147483647; B[I] := TRUE; RESULT := B[I] AND B[I - 1]",
        "I := 2147483647; B[I] := 1",
    };
    TRunOptions options;
    options.vars = {{"S", shifted}, {"T", top}, {"B", bottom}};
    for (const char* text : scripts) ExpectSameEitherPump(text, options);
}

// A step limit stops both ways at the same completed call, with the same
// values left behind.
TEST(EvaluatorDifferential, StepLimitStopsAtTheSameCall) {
    const char* const scripts[] = {
        "S := ''; FOR I := 1 TO 50 DO S := S + 'x'; RESULT := S",
        "S := 0; FOR I := 1 TO 50 DO S := S + I MOD 7; RESULT := S",
        "ARRAY(A, 9); FOR I := 0 TO 8 DO A[I] := I * 2; K := 0; WHILE (K < 8) AND (A[K] < 20) DO K := K + 1",
        "C := 0; FOR I := 1 TO 9 DO IF I < 5 THEN C := C + 1 ELSE IF I = 5 THEN C := C - 1 ELSE C := C + 2",
        "ARRAY(A, 6); FOR I := 0 TO 5 DO A[I] := (I * 7) MOD 5; FOR I := 1 TO 5 DO BEGIN V := A[I]; J := I; "
        "Go := TRUE; WHILE Go AND (J >= 1) DO IF A[J - 1] > V THEN BEGIN A[J] := A[J - 1]; J := J - 1 END "
        "ELSE Go := FALSE; A[J] := V END",
        "X := 0.0; A := 0.0; K := 0; WHILE (K < 9) AND (A < 1E300) DO BEGIN X := X + 0.5; "
        "A := A + X * 0.25 / (X + 1.0) - 0.125; K := K + 1 END",
        "ARRAY(F, 12); FOR I := 2 TO 11 DO F[I] := TRUE; FOR I := 2 TO 11 DO IF F[I] THEN BEGIN J := I * I; "
        "WHILE J <= 11 DO BEGIN F[J] := FALSE; J := J + I END END",
        "S := 0; FOR I := 1 TO 40 DO S := ADD(S, I); RESULT := S",
        "C := 0; N := 20; FOR I := 1 TO 9 DO IF I <= N DIV (I + 1) THEN C := C + 1 ELSE IF I * 2 >= N - I "
        "THEN C := C - 1; RESULT := C",
        "ARRAY(A, 8); FOR I := 0 TO 7 DO A[I] := I; S := 0; FOR I := 1 TO 7 DO BEGIN A[I] := A[I - 1] + A[I]; "
        "IF A[I + 0] > A[I - 1] THEN S := S + 1 END",
        "ARRAY(A, 9); A[0] := 1; FOR I := 0 TO 7 DO A[I + 1] := A[I]; FOR I := 8 DOWNTO 1 DO A[I - 1] := I; "
        "RESULT := A[0]",
        // A BEGIN that ends a loop's statements completes with the condition
        // that follows, or before one that does not come quietly.
        "K := 0; S := 0; REPEAT BEGIN K := K + 1; S := S + K END UNTIL K >= 6; RESULT := S",
        "K := 0; S := 0; REPEAT K := K + 1; BEGIN S := S + K END UNTIL K >= 6; RESULT := S",
        "K := 0; WHILE (K < 6) AND (ADD(K, 0) >= 0) DO BEGIN K := K + 1 END; RESULT := K",
        "X := 0.0; K := 0; WHILE K < X + 3.5 DO BEGIN K := K + 1; X := X - 0.25 END; RESULT := K",
        "K := 0; WHILE K < 9 DO BEGIN BEGIN K := K + 1 END; K := K + 0 END; WHILE K < U DO BEGIN K := K + 1 END",
        // A loop of one statement runs it without the loop over statements.
        "K := 0; REPEAT K := K + 1 UNTIL K >= 6; WHILE K < 12 DO K := K + 2; RESULT := K",
        "ARRAY(A, 3); A[0] := 5; K := 0; REPEAT BEGIN K := K + 1 END UNTIL A[K] > 0",
        "K := 0; WHILE K < 5 DO BEGIN END",
        "C := 100; X := 0.5; FOR I := 1 TO 30 DO BEGIN C := C - I; C := C * 1; X := X * 1.5; X := X - C END; "
        "RESULT := C",
    };
    for (const char* text : scripts) ExpectSameUnderStepLimits(text, 160);
}

// The shapes of loops the flat code takes, and each guard that sends a
// statement back to its node: another kind, an empty variable, a store of
// another kind, overflow to an infinity, NaN, a mixed Integer and Double,
// calls of the host and built-ins between statements, nested loops, IF with
// and without ELSE, BEGIN, a statement whose node it runs. Each under every
// step limit, and with either pump.
TEST(EvaluatorDifferential, FlatCodeShapes) {
    const char* const scripts[] = {
        "S := 0; FOR I := 1 TO 30 DO S := S + I * 2 - 1; RESULT := S",
        "X := 0.5; S := 0.0; FOR I := 1 TO 20 DO S := S * 0.5 + X * I; RESULT := S",
        "S := 0; FOR I := 1 TO 9 DO FOR J := I TO 9 DO IF I * J > 20 THEN S := S + 1 ELSE S := S - J; RESULT := S",
        "C := 0; FOR I := 9 DOWNTO 1 DO BEGIN IF I <> 5 THEN C := C + I; IF I >= 7 THEN C := C * 2 END; RESULT := C",
        "A := 0; B := 1; FOR I := 1 TO 20 DO BEGIN T := A + B; A := B; B := T END; RESULT := B",
        "S := 0; FOR I := 1 TO 12 DO BEGIN S := S + I; WRITE(S); BUMP(S) END; RESULT := S",
        "K := 0; S := 0; FOR I := 1 TO 8 DO BEGIN S := S + BUMP(K); S := S + LENGTH('ab') END; RESULT := S",
        "S := 2147483600; FOR I := 1 TO 9 DO S := S + I * 10; RESULT := S",
        "X := 1E300; FOR I := 1 TO 5 DO X := X * 10.0",
        "X := 0.0; Y := 0.0; FOR I := 1 TO 3 DO IF X / Y < 1 THEN RESULT := 1",
        "S := 0; FOR I := 1 TO 4 DO S := S + 0.5",
        "S := 0.5; FOR I := 1 TO 4 DO S := S + I; RESULT := S",
        "FOR I := 1 TO 4 DO S := S + I",
        "S := 0; FOR I := 1 TO 4 DO S := S + U",
        "S := 'a'; FOR I := 1 TO 6 DO S := S + 'b'; RESULT := S",
        "S := 'a'; FOR I := 1 TO 3 DO S := S + I",
        "S := 0; FOR I := 1 TO 4 DO S := I < 3",
        "B := TRUE; FOR I := 1 TO 4 DO B := I < 3; RESULT := B",
        "S := 0; T := 'x'; FOR I := 1 TO 4 DO IF T < I THEN S := S + 1",
        "S := 0; FOR I := 1 TO 5 DO BEGIN V := I; V := V + 1; S := S + V END; RESULT := S",
        "S := 0; FOR I := 1 TO 5 DO BEGIN END; FOR I := 1 TO 3 DO BEGIN BEGIN S := S + I END END; RESULT := S",
        "S := 0; FOR I := 1 TO 10 DO BEGIN IF I = 4 THEN I := I + 3; S := S + I END; RESULT := S * 100 + I",
        "S := 0; FOR I := 1 TO 5 DO BEGIN S := S + I; I := 'x' END",
        "S := 0; N := 3; FOR I := 1 TO N * 2 DO FOR J := 1 TO N DO FOR K := J TO N DO S := S + I - J * K; RESULT := S",
        "ARRAY(A, 5); S := 0; FOR I := 0 TO 4 DO BEGIN A[I] := I * I; S := S + A[I] END; RESULT := S",
        "S := 0; FOR I := 1 TO 3 DO S := S + 1 DIV (I - 2)",
        "S := 0; FOR I := 1 TO 6 DO IF I MOD 2 = 0 THEN S := S + I; RESULT := S",
        "X := 0.1; FOR I := 1 TO 6 DO IF X * I >= 0.3 THEN X := X + 0.01 ELSE X := X - 0.01; RESULT := X",
        "S := 0; FOR I := 1 TO 5 DO WHILE S < I * 3 DO S := S + 2; RESULT := S",
        "S := 0; FOR I := 1 TO 30 DO S := S + I * 7 MOD 5 - I DIV 3; RESULT := S",
        "S := 0; FOR I := -3 TO 3 DO S := S + 10 MOD I; RESULT := S",
        "S := 0; M := -2147483647 - 1; FOR I := -2 TO 0 DO S := M DIV I; RESULT := S",
        "S := 0; FOR I := 1 TO 4 DO S := S + 7.5 MOD I",
        "X := 0.5; FOR I := 1 TO 4 DO X := I MOD 3; RESULT := X",
        "S := 0; FOR I := 2147483640 TO 2147483647 DO S := S + 1; RESULT := S * 100 + I",
        "S := 0; FOR I := -2147483647 - 1 + 5 DOWNTO -2147483647 - 1 DO S := S + 1; RESULT := S",
        "S := 0; FOR I := 1 TO 9 DO IF I * 3 MOD 4 <= I DIV 2 THEN S := S + I ELSE S := S - 1; RESULT := S",
        "S := 0; FOR I := 1 TO 6 DO BEGIN WRITE(I); S := S + 1 END; FOR I := 1 TO 6 DO WRITE(I); RESULT := S",
    };
    for (const char* text : scripts) {
        ExpectSameEitherPump(text);
        ExpectSameUnderStepLimits(text, 200);
    }
}

// WHILE and REPEAT as code of their own and inside FOR's, their conditions
// falling back to their nodes (a condition of another kind, a stop at the
// branch); elements read and stored in place, and back to the tree where
// the index is outside the array or no Integer, the element empty or of a
// String, the array shared or no array; AND, OR, XOR, NOT, "/" and unary
// minus on the kinds they compute and on the others; the bodies of built-ins
// run on values, their arguments of other kinds and their failures made
// again by the tree. Each under every step limit, and with either pump.
TEST(EvaluatorDifferential, FlatCodeLoopsElementsLogicAndCalls) {
    const char* const scripts[] = {
        "K := 0; S := 0.0; WHILE (K < 20) AND (S < 1E300) DO BEGIN S := S + K / (K + 1.0); K := K + 1 END; "
        "RESULT := S",
        "K := 0; REPEAT K := K + 3 UNTIL K >= 20; RESULT := K",
        "K := 0; REPEAT BEGIN K := K + 1; WRITE(K) END UNTIL (K > 5) OR (K = 3); RESULT := K",
        "K := 5; WHILE K DO K := K - 1",
        "K := 0; WHILE K < 10 DO BEGIN K := K + 1; IF K = 4 THEN K := 'x' END",
        "S := 0; FOR I := 1 TO 4 DO BEGIN K := I; WHILE K > 0 DO BEGIN S := S + K; K := K - 1 END END; RESULT := S",
        "S := 0; FOR I := 1 TO 4 DO BEGIN K := 0; REPEAT K := K + I UNTIL K > 9; S := S + K END; RESULT := S",
        "ARRAY(A, 10); FOR I := 0 TO 9 DO A[I] := 9 - I; S := 0; FOR I := 0 TO 9 DO S := S * 3 + A[A[I]]; RESULT := S",
        "ARRAY(A, 5); S := 0; FOR I := 0 TO 6 DO S := S + A[I]",
        "ARRAY(A, 5); FOR I := 0 TO 6 DO A[I] := I",
        "ARRAY(A, 5); FOR I := 0 TO 4 DO A[I] := I; B := A; FOR I := 0 TO 4 DO A[I] := A[I] * 2; "
        "RESULT := B[4] * 100 + A[4]",
        "ARRAY(A, 3); A[0] := 'x'; FOR I := 0 TO 2 DO A[I] := I",
        "ARRAY(A, 3); A[1] := 'x'; S := 0; FOR I := 0 TO 2 DO IF A[I] = 'x' THEN S := S + I; RESULT := S",
        "ARRAY(A, 4); FOR I := 0 TO 3 DO A[I] := I > 1; S := 0; FOR I := 0 TO 3 DO IF A[I] THEN S := S + I; "
        "RESULT := S",
        "ARRAY(A, 4); S := 0; FOR I := 0 TO 3 DO IF A[I] THEN S := S + I",
        "A := 3; FOR I := 0 TO 3 DO A[I] := I",
        "ARRAY(A, 4); X := 1.5; FOR I := 0 TO 3 DO A[X] := I",
        "B := FALSE; S := 0; FOR I := 1 TO 8 DO BEGIN B := NOT B; IF B XOR (I > 4) THEN S := S + I END; RESULT := S",
        "S := 0; FOR I := 1 TO 6 DO IF (I > 2) AND NOT (I = 4) OR (I = 1) THEN S := S + I; RESULT := S",
        "S := 0; FOR I := 1 TO 3 DO IF I AND 1 THEN S := S + 1",
        "S := 0.0; FOR I := 1 TO 5 DO S := S + 1 / I - -I; RESULT := S",
        "S := 0; FOR I := -2 TO 2 DO S := S + 6 / I",
        "S := 0; M := -2147483647 - 1; FOR I := 1 TO 3 DO S := -M; RESULT := S",
        "S := 0.5; FOR I := 1 TO 3 DO S := -S - I; RESULT := S",
        "S := 0; FOR I := 1 TO 3 DO S := -'x'",
        "S := 0; FOR I := 1 TO 20 DO S := S + TRUNC(I * 0.7) MOD 3 + ROUND(I / 4); RESULT := S",
        "S := 0; T := 'abc'; FOR I := 1 TO 6 DO BEGIN S := S + LENGTH(T) * POS('c', T); IF I = 3 THEN T := 5 END",
        "S := 0; FOR I := 1 TO 4 DO S := S + TRUNC(1E10 * I)",
        "S := 0; FOR I := 1 TO 4 DO S := S + TRUNC(U)",
        "S := 0; FOR I := 1 TO 5 DO S := S + STRTOINT(INTTOSTR(I)) + STRTOINT('x' + 'y')",
        "S := 0.0; FOR I := 1 TO 5 DO S := S + INT(I / 3) + FRAC(I * 0.25); RESULT := S",
        "S := 0; FOR I := 1 TO 8 DO IF TRUNC(I / 2) = I DIV 2 THEN S := S + LENGTH('ab'); RESULT := S",
        "ARRAY(A, 3); A[1] := 'xy'; S := 0; FOR I := 0 TO 2 DO S := S + LENGTH(A[I])",
        "X := 1; S := 0.0; FOR I := 1 TO 8 DO BEGIN S := S + I * X - X * I; IF I = 3 THEN X := 1.5; "
        "IF I = 6 THEN X := 2 END; RESULT := S",
        // Long enough to pass checkpoints, where a block's last statement
        // falls back and the code goes on at the loop's step or jump back.
        "K := 0; S := 0; WHILE K < 3000 DO IF K MOD 3 = 0 THEN BEGIN K := K + 1; S := S + 1 END ELSE K := K + 1; "
        "RESULT := S * 10000 + K",
        "S := 0; FOR I := 1 TO 3000 DO IF I MOD 7 = 0 THEN S := S + 2 ELSE S := S - 1; RESULT := S",
        "K := 0; S := 0; WHILE K < 3000 DO BEGIN K := K + 1; IF K MOD 5 = 0 THEN S := S + 1 END; RESULT := S",
        "S := 0; FOR I := 1 TO 3000 DO BEGIN S := S + 1; IF I MOD 7 = 0 THEN S := S * 2 MOD 1000 END; RESULT := S",
    };
    for (const char* text : scripts) {
        ExpectSameEitherPump(text);
        ExpectSameUnderStepLimits(text, 200);
    }
}

// Failing indexes nested in indexes, each queried and then accessed: an
// index that only computes fails again the same way after the same calls,
// which the access counts and raises without evaluating it again; one that
// calls the host, or runs where the host pumps, is evaluated again.
TEST(EvaluatorDifferential, NestedFailingIndexes) {
    for (const char* text : kNestedFailingIndexes) {
        ExpectSameEitherPump(text);
        ExpectSameUnderStepLimits(text, 40);
    }
}

// How a generated script runs: a pump budget that ends loops that would run
// long, and a small one that stops the script at an arbitrary call instead;
// now and then a step limit that stops it at a call.
TRunOptions GeneratedOptions(uint32_t seed) {
    TRunOptions options;
    options.pumpBudget = seed % 3 == 0 ? static_cast<long>(seed % 97) + 1 : 3'000;
    options.watchVariables = seed % 2 == 0;
    if (seed % 5 == 1) options.maxSteps = seed % 211 + 1;
    return options;
}

TEST(EvaluatorDifferential, GeneratedScripts) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 3000 && failures < 5; ++seed) {
        const std::string text = RunnableScript(seed);
        TRunOptions options = GeneratedOptions(seed);
        std::string difference = CompareBothWays(text, options);
        // A pump that runs only on a pending flag cannot stop a loop, so
        // only scripts that end within the budget run that way too.
        if (difference.empty() && RunScript(text, true, options).message.find("Step budget exhausted") == std::string::npos) {
            options.pendingFlag = true;
            difference = CompareBothWays(text, options);
        }
        if (!difference.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ":\n" << text << "\n" << difference;
        }
    }
}

// A chain long enough to be evaluated in a loop, of operands whose evaluation
// is visible (BUMP counts, TWICE evaluates twice, an index bumps), with now and
// then an operand of another kind or a zero divisor that fails mid-chain.
std::string LongChain(std::mt19937& random, int terms, int depth) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char* const operands[] = {"1", "I", "BUMP(I)", "TWICE(BUMP(J))", "R[BUMP(K) MOD 4]", "(I - J)",
                                           "2 * I", "R[1] MOD 7", "-J", "LENGTH(S)"};
    static const char* const rare[] = {"'x'", "1.5", "TRUE", "U", "R[9]"};
    static const char* const ops[] = {" + ", " - ", " * ", " + ", " - "};
    std::string text = operands[pick(10)];
    for (int i = 0; i < terms; ++i) {
        const int roll = pick(1000);
        std::string operand = operands[pick(10)];
        if (roll < 3) operand = rare[pick(5)];
        if (roll >= 3 && roll < 5) operand = depth > 0 ? "(" + LongChain(random, 60, depth - 1) + ")" : "1";
        if (roll >= 5 && roll < 7) {
            text += pick(2) ? " DIV " : " MOD ";
            text += pick(4) ? "3" : "(I - I)";
            continue;
        }
        text += ops[pick(5)] + operand;
    }
    return text;
}

TEST(EvaluatorDifferential, LongChainsOfOperators) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 120 && failures < 5; ++seed) {
        std::mt19937 random(seed);
        const std::string chain = LongChain(random, 80 + static_cast<int>(random() % 400), 1);
        const std::string prelude = "I := 1; J := 2; K := 0; S := 'abc'; ARRAY(R, 4); R[0] := 1; R[1] := 2; R[2] := 3; R[3] := 4;\n";
        std::string text;
        switch (seed % 4) {
            case 0: text = prelude + "RESULT := " + chain; break;
            case 1: text = prelude + "IF " + chain + " > 0 THEN RESULT := I ELSE RESULT := J"; break;
            case 2: text = prelude + "R[(" + chain + ") MOD 4] := 5; RESULT := R[0] + R[1] + R[2] + R[3]"; break;
            default: text = prelude + "WHILE " + chain + " < 0 DO I := I + 1; RESULT := K"; break;
        }
        TRunOptions options;
        options.watchVariables = seed % 2 == 0;
        options.pumpBudget = seed % 3 == 0 ? static_cast<long>(seed * 7 % 300) + 1 : 100'000;
        std::string difference = CompareBothWays(text, options);
        if (difference.empty() && seed % 5 == 0) {
            options.pendingFlag = true;
            difference = CompareBothWays(text, options);
        }
        if (!difference.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ":\n" << text << "\n" << difference;
        }
    }
}

// The generator reaches errors and results alike, so the comparison covers both.
TEST(EvaluatorDifferential, GeneratedScriptsMixErrorsAndResults) {
    int errors = 0, results = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        TRunOptions options;
        options.pumpBudget = 3'000;
        const TRunOutcome outcome = RunScript(RunnableScript(seed), false, options);
        (outcome.errorClass.empty() ? results : errors)++;
    }
    EXPECT_GT(errors, 30);
    EXPECT_GT(results, 30);
}

// A script whose top-level statements are packed and built for each run
// runs as the same script with its tree whole, by either protocol and each
// compiled script executed twice.
void ExpectPackedAsWhole(const std::string& text, TRunOptions options = {}) {
    EXPECT_EQ(ComparePackedToWhole(text, options), "") << text;
}

TEST(PackedDifferential, ExamplesAndLanguageTests) {
    std::vector<fs::path> scripts = ScriptsUnder("examples");
    const std::vector<fs::path> lang = ScriptsUnder("tests/lang");
    scripts.insert(scripts.end(), lang.begin(), lang.end());
    ASSERT_FALSE(scripts.empty());
    for (const fs::path& script : scripts) {
        const std::string text = ReadFile(script);
        TRunOptions options = OptionsFor(script);
        EXPECT_EQ(ComparePackedToWhole(text, options), "") << script;
        // Stopped by the pump part way through a statement, and watched at every pump.
        options.watchVariables = true;
        options.pumpBudget = 23;
        EXPECT_EQ(ComparePackedToWhole(text, options), "") << script << " stopped at a pump";
    }
}

// Statements that stop part way (step limits, failing indexes, host
// failures) leave the packed script to run again as the whole one does.
TEST(PackedDifferential, StoppedStatementsRunAgain) {
    const char* const scripts[] = {
        "S := 0; FOR I := 1 TO 9 DO S := S + I; ARRAY(A, 3); A[S MOD 3] := S; RESULT := A[0] + A[1] + A[2]",
        "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[(X + 1) DIV 0] = 0)] + X = 0)] + 1",
        "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[X * 0 + X DIV (X - 1)] = 0)] = 0)]",
        "ARRAY(A, 2); X := 1; Y := A[(A[(X + 1) DIV 0] = 0)]; RESULT := A[(A[(X + 2) DIV 0] = 0)]",
        "X := 0; WRITE(TWICE(BUMP(X))); RESULT := X + FAIL(X)",
        "K := 0; REPEAT K := K + 1 UNTIL K >= 6; WHILE K < 12 DO K := K + 2; RESULT := K; RESULT := RESULT DIV (K - 12)",
        "S := ''; FOR I := 1 TO 20 DO S := S + 'x'; T := S; S := S + 'y'; RESULT := LENGTH(T) + LENGTH(S)",
    };
    for (const char* text : scripts) {
        ExpectPackedAsWhole(text);
        ExpectSameUnderStepLimits(text, 60, ComparePackedToWhole);
    }
}

TEST(PackedDifferential, GeneratedScripts) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 1000 && failures < 5; ++seed) {
        const std::string text = RunnableScript(seed);
        const std::string difference = ComparePackedToWhole(text, GeneratedOptions(seed));
        if (!difference.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ":\n" << text << "\n" << difference;
        }
    }
}

}  // namespace
