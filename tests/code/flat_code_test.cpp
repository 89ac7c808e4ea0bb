// The flat code as a user and a developer see it: its listing, and that a
// loop's operators quicken to the kinds they meet and undo it. That it runs
// as the tree does is the differential tests' part
// (core/evaluator_differential_test.cpp).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Script/builtins/CodeRoles.h"
#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"

namespace {

class FlatCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Script::FlatCode();
        Script::SetFlatCode(true);
        script_.SetFunctions(&library_);
    }
    void TearDown() override { Script::SetFlatCode(previous_); }

    std::string Listing() { return Script::FlatCodeListing(*script_.Tree(), script_.Text()); }

    Script::TFuncs library_;
    Script::TScript script_;

private:
    bool previous_ = false;
};

TEST_F(FlatCodeTest, ListsEachInstructionWithItsLineAndColumn) {
    script_.SetText("S := 0;\nFOR I := 1 TO 10 DO\n  S := S + I * 2");
    script_.Compile();
    EXPECT_EQ(Listing(),
              "FOR I at [2:1] (3 instructions, 1 scratch)\n"
              "\t1\t[3:14]\tMUL       s0 = I * 2\n"
              "\t2\t[3:10]\tADD_S     S := S + s0\t; 3 calls\n"
              "\t3\t[2:1]\tLOOP      I to 1\n");
}

// Nested loops list outermost first; a statement the code does not compute
// runs its node; IF branches over its statements to its completion.
TEST_F(FlatCodeTest, ListsNestedLoopsAndBranches) {
    script_.SetText(
        "FOR I := 1 TO 3 DO\n"
        "  FOR J := 1 TO 3 DO\n"
        "    IF I < J THEN C := C + 1 ELSE BEGIN C := C - 1; INC(D) END");
    script_.Compile();
    EXPECT_EQ(Listing(),
              "FOR I at [1:1] (2 instructions, 0 scratch)\n"
              "\t1\t[2:3]\tFOR       FOR\n"
              "\t2\t[1:1]\tLOOP_W    I to 1\n"
              "FOR J at [2:3] (8 instructions, 0 scratch)\n"
              "\t1\t[3:10]\tLT_B      if not I < J to 4\t; 1 calls\n"
              "\t2\t[3:26]\tADD_S     C := C + 1\t; 2 calls\n"
              "\t3\t[3:30]\tJUMP      to 7\n"
              "\t4\t[3:48]\tSUB_S     C := C - 1\t; 2 calls\n"
              "\t5\t[3:53]\tEVAL      INC\n"
              "\t6\t[3:35]\tCOMPLETE  BEGIN\n"
              "\t7\t[3:30]\tCOMPLETE  ELSE\n"
              "\t8\t[2:3]\tLOOP_W    J to 1\n");
}

// An operator quickens to the kinds it meets, and undoes it when others
// come: the host gives S and X another kind between two runs of the loop.
TEST_F(FlatCodeTest, QuickensAndUndoesIt) {
    script_.SetText("FOR I := 1 TO 4 DO S := S + X");
    script_.Compile();
    script_.SetVar("S", fw::VarFromInt(2));
    script_.SetVar("X", fw::VarFromInt(2));
    script_.Execute();
    EXPECT_EQ(fw::VarToStr(script_.GetVar("S")), "10");
    EXPECT_NE(Listing().find("ADD_II"), std::string::npos) << Listing();
    script_.SetVar("S", fw::VarFromReal(0.5));
    script_.SetVar("X", fw::VarFromReal(0.5));
    script_.Execute();
    EXPECT_EQ(fw::VarToStr(script_.GetVar("S")), "2.5");
    EXPECT_NE(Listing().find("ADD_DD"), std::string::npos) << Listing();
}

// A loop that never leaves the code holds the countdown in a register, yet
// Terminate from another thread still stops it: a commit sees the request
// and runs its statement through its node, which stops.
TEST_F(FlatCodeTest, TerminateStopsALoopThatStaysInTheCode) {
    std::atomic<bool> started{false};
    Script::TFunc f;
    f.SetDeclaration("F()");
    f.SetOnEval([&](fw::TComponent*, Script::TArgList&, fw::Variant&) { started = true; });
    f.SetFuncs(&library_);
    script_.SetText("F; S := 0; FOR I := 1 TO 2000000000 DO S := S + I MOD 7");
    std::string outcome = "<no error>";
    std::thread runner([&] {
        Script::SetFlatCode(true);
        try {
            script_.Execute();
        } catch (const Script::ERuntimeError& e) {
            outcome = e.Message();
        }
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    script_.Terminate();
    runner.join();
    EXPECT_NE(outcome.find("Script terminated by the host"), std::string::npos) << outcome;
    EXPECT_NE(Listing().find("ADD_II_S"), std::string::npos) << Listing();
}

}  // namespace
