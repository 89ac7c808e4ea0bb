#pragma once
// Runs whole scripts against a fresh library and reads back RESULT or other
// variables; errors come back as the exception the host would see.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Variant.h"

namespace ScriptTest {

class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() { script.SetFunctions(&lib); }

    fw::Variant Run(const std::string& text) {
        script.SetText(text);
        script.Execute();
        return script.GetScriptResult();
    }
    // RESULT := <expr>
    fw::Variant Eval(const std::string& expr) { return Run("RESULT := " + expr); }
    fw::Variant Var(const std::string& name) { return script.GetVar(name); }

    // The run-time error a script stops with; a failed expectation when it
    // runs through or fails otherwise.
    std::optional<Script::ERuntimeError> RunError(const std::string& text) {
        try {
            Run(text);
        } catch (const Script::ERuntimeError& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected exception for [" << text << "]: " << e.what();
            return std::nullopt;
        }
        ADD_FAILURE() << "no run-time error for [" << text << "]";
        return std::nullopt;
    }
    // Checks that the script fails with a message containing `part` at the
    // given script position (-2: don't check the position).
    void ExpectError(const std::string& text, const std::string& part, int32_t pos = -2) {
        auto e = RunError(text);
        if (!e) return;
        EXPECT_NE(e->Message().find(part), std::string::npos)
            << "script [" << text << "] failed with: " << e->Message();
        if (pos != -2) {
            EXPECT_EQ(e->Position(), pos) << text;
        }
    }

    Script::TFuncs lib;
    Script::TScript script;
};

// Expectations on one value: its exact Variant type and its content.
inline ::testing::AssertionResult IsInt(const fw::Variant& v, int32_t expected) {
    if (v.Type() != fw::varInteger)
        return ::testing::AssertionFailure() << "type " << fw::VarTypeName(v.Type()) << ", not Integer";
    if (v.IntValue() != expected)
        return ::testing::AssertionFailure() << v.IntValue() << " != " << expected;
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult IsFloat(const fw::Variant& v, double expected) {
    if (v.Type() != fw::varDouble)
        return ::testing::AssertionFailure() << "type " << fw::VarTypeName(v.Type()) << ", not Double";
    if (v.DoubleValue() != expected)
        return ::testing::AssertionFailure() << v.DoubleValue() << " != " << expected;
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult IsStr(const fw::Variant& v, const std::string& expected) {
    if (v.Type() != fw::varString)
        return ::testing::AssertionFailure() << "type " << fw::VarTypeName(v.Type()) << ", not String";
    if (v.StringValue() != expected)
        return ::testing::AssertionFailure() << "'" << v.StringValue() << "' != '" << expected << "'";
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult IsBool(const fw::Variant& v, bool expected) {
    if (v.Type() != fw::varBoolean)
        return ::testing::AssertionFailure() << "type " << fw::VarTypeName(v.Type()) << ", not Boolean";
    if (v.BoolValue() != expected)
        return ::testing::AssertionFailure() << v.BoolValue() << " != " << expected;
    return ::testing::AssertionSuccess();
}

}  // namespace ScriptTest
