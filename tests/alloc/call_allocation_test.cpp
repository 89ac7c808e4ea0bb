// A call whose by-value arguments are Integers, Floats or Booleans makes no
// heap allocation, and a call under a memory limit asks for no block much
// larger than the limit: counted with a replaced global operator new.

#include <gtest/gtest.h>

// The replaced operators pair malloc with free by design.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdlib>
#include <new>

#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"
#include "support/Trees.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
std::atomic<size_t> gLargest{0};  // the largest block asked for
}  // namespace

// A place for a debugger breakpoint when the count is not zero.
extern "C" __attribute__((noinline)) void ScriptAllocationCounted() { asm volatile(""); }

void* operator new(std::size_t size) {
    size_t largest = gLargest.load(std::memory_order_relaxed);
    while (size > largest && !gLargest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        ScriptAllocationCounted();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Script;
using namespace testing_support;

void ExpectScalarLoopMakesNone(bool flat) {
    const bool previous = FlatCode();
    SetFlatCode(flat);
    gAllocations = 0;
    Fixture f;
    f.script.SetVar("S", fw::VarFromInt(0));
    f.script.SetVar("F", fw::VarFromReal(0.0));
    f.script.SetVar("B", fw::VarFromBool(false));
    // FOR I := 1 TO 1000 DO BEGIN S := S + I; F := F * 1.5 - I / 2; B := NOT (S > 10);
    //   IF S >= I * 2 - 10 THEN B := TRUE END
    auto body = Call(f.script, "BEGIN", 1,
                     Call(f.script, "SET", 2, Var(f.script, "S"),
                          Call(f.script, "+", 3, Var(f.script, "S"), Var(f.script, "I"))),
                     Call(f.script, "SET", 4, Var(f.script, "F"),
                          Call(f.script, "-", 5, Call(f.script, "*", 6, Var(f.script, "F"), Const(fw::VarFromReal(1.5))),
                               Call(f.script, "/", 7, Var(f.script, "I"), Int(2)))),
                     Call(f.script, "SET", 8, Var(f.script, "B"),
                          Call(f.script, "NOT", 9, Call(f.script, ">", 10, Var(f.script, "S"), Int(10)))),
                     Call(f.script, "IF", 12,
                          Call(f.script, ">=", 13, Var(f.script, "S"),
                               Call(f.script, "-", 14, Call(f.script, "*", 15, Var(f.script, "I"), Int(2)), Int(10))),
                          Call(f.script, "SET", 16, Var(f.script, "B"), Const(fw::VarFromBool(true)))));
    auto loop = Call(f.script, "FOR", 11, Var(f.script, "I"), Int(1), Int(1000), Int(1), std::move(body));
    f.Run(loop);  // warm-up
    f.script.SetVar("F", fw::VarFromReal(0.0));
    gCounting = true;
    f.Run(loop);
    gCounting = false;
    SetFlatCode(previous);
    EXPECT_EQ(gAllocations.load(), 0) << (flat ? "flat code" : "tree");
}
TEST(CallAllocations, ScalarLoopMakesNone) {
    ExpectScalarLoopMakesNone(false);
    ExpectScalarLoopMakesNone(true);
}

// A host function's calls on variables, and elements at a difference index
// read and stored in place, take nothing from the heap either.
void ExpectHostCallsAndElementsAtComputedIndexesMakeNone(bool flat) {
    const bool previous = FlatCode();
    SetFlatCode(flat);
    gAllocations = 0;
    Fixture f;
    TFunc mix;
    mix.SetDeclaration("Mix(INTEGER, INTEGER): INTEGER");
    mix.SetOnEval([](fw::TComponent*, TArgList& args, fw::Variant& result) {
        result = fw::VarFromInt((args.Int(0) * 31 + args.Int(1)) % 1000003);
    });
    mix.SetFuncs(&f.library);
    f.script.SetVar("S", fw::VarFromInt(0));
    auto setup = Call(f.script, "BEGIN", 1, Call(f.script, "ARRAY", 2, Var(f.script, "A"), Int(1000)),
                      Call(f.script, "SET", 3, Elem(f.script, "A", Int(0)), Int(5)));
    f.Run(setup);
    // FOR I := 1 TO 999 DO BEGIN S := Mix(S, I); A[I] := A[I - 1];
    //   IF A[I - 1] > S THEN S := S + 1 END
    auto body = Call(
        f.script, "BEGIN", 4, Call(f.script, "SET", 5, Var(f.script, "S"), Call(f.script, "MIX", 6, Var(f.script, "S"), Var(f.script, "I"))),
        Call(f.script, "SET", 7, Elem(f.script, "A", Var(f.script, "I")),
             Elem(f.script, "A", Call(f.script, "-", 8, Var(f.script, "I"), Int(1)))),
        Call(f.script, "IF", 9,
             Call(f.script, ">", 10, Elem(f.script, "A", Call(f.script, "-", 11, Var(f.script, "I"), Int(1))),
                  Var(f.script, "S")),
             Call(f.script, "SET", 12, Var(f.script, "S"), Call(f.script, "+", 13, Var(f.script, "S"), Int(1)))));
    auto loop = Call(f.script, "FOR", 14, Var(f.script, "I"), Int(1), Int(999), Int(1), std::move(body));
    f.Run(loop);  // warm-up
    gCounting = true;
    f.Run(loop);
    gCounting = false;
    SetFlatCode(previous);
    EXPECT_EQ(gAllocations.load(), 0) << (flat ? "flat code" : "tree");
}
TEST(CallAllocations, HostCallsAndElementsAtComputedIndexesMakeNone) {
    ExpectHostCallsAndElementsAtComputedIndexesMakeNone(false);
    ExpectHostCallsAndElementsAtComputedIndexesMakeNone(true);
}

// A WHILE and a REPEAT over elements, with a built-in's body run on values,
// neither: their code, once made, runs each pass in place.
void ExpectWhileAndRepeatMakeNone(bool flat) {
    const bool previous = FlatCode();
    SetFlatCode(flat);
    gAllocations = 0;
    Fixture f;
    f.script.SetVar("S", fw::VarFromInt(0));
    f.Run(Call(f.script, "ARRAY", 1, Var(f.script, "A"), Int(10)));
    // K := 0; WHILE K < 1000 DO BEGIN K := K + 1; A[K MOD 10] := TRUNC(K * 0.5);
    //   S := S + A[K MOD 10] END; REPEAT K := K - 1 UNTIL (K <= 0) OR (S < 0)
    auto loops = Call(
        f.script, "BEGIN", 2, Call(f.script, "SET", 3, Var(f.script, "K"), Int(0)),
        Call(f.script, "WHILE", 4, Call(f.script, "<", 5, Var(f.script, "K"), Int(1000)),
             Call(f.script, "BEGIN", 6,
                  Call(f.script, "SET", 7, Var(f.script, "K"), Call(f.script, "+", 8, Var(f.script, "K"), Int(1))),
                  Call(f.script, "SET", 9, Elem(f.script, "A", Call(f.script, "MOD", 10, Var(f.script, "K"), Int(10))),
                       Call(f.script, "TRUNC", 11,
                            Call(f.script, "*", 12, Var(f.script, "K"), Const(fw::VarFromReal(0.5))))),
                  Call(f.script, "SET", 13, Var(f.script, "S"),
                       Call(f.script, "+", 14, Var(f.script, "S"),
                            Elem(f.script, "A", Call(f.script, "MOD", 15, Var(f.script, "K"), Int(10))))))),
        Call(f.script, "REPEAT", 16,
             Call(f.script, "OR", 17, Call(f.script, "<=", 18, Var(f.script, "K"), Int(0)),
                  Call(f.script, "<", 19, Var(f.script, "S"), Int(0))),
             Call(f.script, "SET", 20, Var(f.script, "K"), Call(f.script, "-", 21, Var(f.script, "K"), Int(1)))));
    f.Run(loops);  // warm-up: the loops make their code
    gCounting = true;
    f.Run(loops);
    gCounting = false;
    SetFlatCode(previous);
    EXPECT_EQ(gAllocations.load(), 0) << (flat ? "flat code" : "tree");
}
TEST(CallAllocations, WhileAndRepeatOverElementsMakeNone) {
    ExpectWhileAndRepeatMakeNone(false);
    ExpectWhileAndRepeatMakeNone(true);
}

// One call may not build far more than the limit before it is refused: one
// FORMAT of 1500 directives of a MiB each once built 1.5 GB, doubling a
// string ran until the system stepped in, and FORMATDATETIME built its whole
// result before it was counted.
TEST(CallAllocations, ALimitedCallAsksForNoHugeBlock) {
    constexpr uint64_t kLimit = uint64_t(8) << 20;
    std::string format = "S := FORMAT('";
    std::string args;
    for (int i = 0; i < 1500; ++i) {
        format += "%1048576d";
        args += ", 1";
    }
    const std::string texts[] = {format + "'" + args + ")", "S := 'x'; WHILE 1 = 1 DO S := S + S",
                                 "ARRAY(A, 60000000)", "S := 'x'; WHILE 1 = 1 DO INSERT(S, S, 1)",
                                 // Each 'c' of the format writes 20 characters.
                                 "F := 'c c c c c c c c '; WHILE LENGTH(F) < 2000000 DO F := F + F; "
                                 "S := FORMATDATETIME(F, 1.5)"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        Fixture f;
        f.script.SetMaxMemory(kLimit);
        f.script.SetText(text);
        f.script.Compile();
        gLargest = 0;
        try {
            f.script.Execute();
            ADD_FAILURE() << "ran through";
        } catch (const ERuntimeError& e) {
            EXPECT_NE(e.Message().find("Memory limit of 8388608 bytes exceeded"), std::string::npos) << e.Message();
        }
        EXPECT_LT(gLargest.load(), 3 * kLimit);
    }
}
