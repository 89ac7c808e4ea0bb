// By-value arguments hold the value the protocol read, even when the body's
// own access to an element runs code that changes the variable again.

#include <gtest/gtest.h>

#include "Script/components/Func.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// H(VAR INTEGER): adds 1 to its variable and returns the index it is told.
struct IndexHook {
    explicit IndexHook(Fixture& f) {
        hook.SetDeclaration("H(VAR INTEGER): ALL");
        hook.SetOnEval([this](fw::TComponent*, TArgList& args, fw::Variant& result) {
            args.SetVar(0, fw::VarFromInt(args.Int(0) + 1));
            result = fw::VarFromInt(calls++ == 0 ? first : later);
        });
        hook.SetFuncs(&f.library);
    }
    TFunc hook;
    int calls = 0;
    int first = -1;
    int later = 0;
};

}  // namespace

TEST(ByValueArguments, SetStoresTheValueReadBeforeTheElementIsReached) {
    Fixture f;
    IndexHook h(f);
    // The type query runs H (X = 1) and fails on index -1, so nothing is
    // cached; the store evaluates the index again (X = 2) but stores the 1
    // the protocol read.
    f.script.SetText("ARRAY(A, 2); X := 0; A[H(X)] := X; RESULT := A[0]");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 1);
}

TEST(ByValueArguments, InsertAndDeleteUseTheValuesReadBeforeTheirTarget) {
    for (const auto& [text, expected] : {std::pair{"DELETE(A[H(X)], X, 1)", "ac"},
                                         std::pair{"INSERT('Z', A[H(X)], X)", "aZbc"}}) {
        Fixture f;
        IndexHook h(f);
        h.later = -1;  // an index of -1 is never cached, so the body reads it again
        f.script.SetText(text);
        f.script.Compile();
        fw::Variant a = fw::VarArrayCreate(-1, 1, fw::varVariant);
        fw::VarArrayPut(a, fw::VarFromLStr("abc"), -1);
        f.script.SetVar("A", a);
        f.script.SetVar("X", fw::VarFromInt(1));
        f.script.Execute();
        EXPECT_EQ(fw::VarArrayGet(f.script.GetVar("A"), -1).StringValue(), expected) << text;
    }
}
