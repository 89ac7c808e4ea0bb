/*
 * Checks the message table and the error classes that draw on it: lookup by id and identifier, the
 * form of an error's message, and texts replaced by the host. Replacements belong to no script
 * object and stay in force until ResetMessageTexts. The tests that set them therefore reset them,
 * or later comparisons with the built-in texts would see the replaced ones.
 */
#include <gtest/gtest.h>

#include <set>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Format.h"

using namespace Script;

TEST(MessageTable, IdsAreSortedUniqueAndCoverTheLanguage) {
    std::set<int> ids;
    int previous = 0;
    for (const auto& entry : MessageTable()) {
        // Strictly greater, so one comparison proves both order and uniqueness; starting from 0 it
        // also requires positive ids.
        EXPECT_GT(entry.Id, previous) << entry.Identifier;
        previous = entry.Id;
        ids.insert(entry.Id);
        EXPECT_EQ(LoadStr(entry.Id), entry.Text);
    }
    for (int id = 65488; id <= 65535; ++id) EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_TRUE(ids.count(65472));
    EXPECT_TRUE(ids.count(65473));
    EXPECT_EQ(LoadStr(static_cast<TMessageId>(1)), "");
}

TEST(MessageTable, EveryEntryIsFoundByItsIdAndItsIdentifier) {
    for (const auto& entry : MessageTable()) {
        EXPECT_EQ(FindMessage(entry.Id), &entry) << entry.Identifier;
        EXPECT_EQ(FindMessage(entry.Identifier), &entry) << entry.Identifier;
    }
    EXPECT_EQ(FindMessage(65454), nullptr);
    // Differs from cpeNameExpected only in the case of one letter: the lookup by identifier is
    // case-sensitive.
    EXPECT_EQ(FindMessage("cpeNameexpected"), nullptr);
}

TEST(MessageTable, ErrorClassesFormatTheirMessages) {
    EXPECT_EQ(ESyntaxError("Name expected", 5).Message(), "Syntaxerror: Name expected [Postition 5]");
    ERuntimeError e("x", -1);
    EXPECT_EQ(e.Message(), "Runtimeerror: x [Position -1]");
    EXPECT_EQ(e.Position(), -1);
    EXPECT_STREQ(e.what(), "Runtimeerror: x [Position -1]");
    ERTE inner("Too many arguments. Function: FOO");
    const fw::Exception& base = inner;
    // ERTE is an fw::Exception but no EScriptError, so a handler for EScriptError alone lets it
    // pass.
    EXPECT_EQ(dynamic_cast<const EScriptError*>(&base), nullptr);
}

TEST(MessageTable, HostsReplaceTexts) {
    EXPECT_TRUE(SetMessageText(cpeNameExpected, "Name erwartet"));
    EXPECT_EQ(ESyntaxError(LoadStr(cpeNameExpected), 1).Message(), "Syntaxerror: Name erwartet [Postition 1]");
    EXPECT_FALSE(SetMessageText(static_cast<TMessageId>(42), "x"));
    // A replaced format that does not suit its arguments falls back to the built-in one.
    EXPECT_TRUE(SetMessageText(msgSyntaxError, "%d %d %d"));
    EXPECT_EQ(ESyntaxError("m", 2).Message(), "Syntaxerror: m [Postition 2]");
    ResetMessageTexts();
    EXPECT_EQ(LoadStr(cpeNameExpected), "Name expected");
}

// Texts that used to be written where they are raised: a replacement in the
// table reaches what the host sees.
TEST(MessageTable, ReplacedTextsReachEveryKindOfError) {
    struct Case {
        TMessageId id;
        const char* replacement;
        const char* text;  // compiled and run
    };
    const Case cases[] = {
        {cpeStateCharF, "Zeichen", "X := #65x"},
        {rteInvalidArraySize, "Falsche Feldgroesse %d", "ARRAY(A, -1)"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetMessageText(c.id, c.replacement));
        TFuncs library;
        TScript script;
        script.SetFunctions(&library);
        script.SetText(c.text);
        std::string message;
        try {
            script.Execute();
        } catch (const EScriptError& e) {
            message = e.Message();
        }
        // Searches inside the message, as the error class adds its own text around it. With -1 the
        // array case looks for "Falsche Feldgroesse -1"; had nothing been thrown, message would be
        // empty and the search would fail.
        EXPECT_NE(message.find(fw::Format(c.replacement, {-1})), std::string::npos) << c.text << ": " << message;
        ResetMessageTexts();
    }
    TScript script;
    script.SetVar("S", std::string("text"));
    ASSERT_TRUE(SetMessageText(msgVariablePlace, "Variable «%s»"));
    // Its first %s takes the text formatted from msgVariablePlace, so both replacements meet in
    // one message: Variable «S», then STRING and INTEGER.
    ASSERT_TRUE(SetMessageText(msgHoldsWrongKind, "%s: %s statt %s"));
    try {
        script.GetVar<int>("S");
        ADD_FAILURE() << "GetVar<int> of a String";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "Variable «S»: STRING statt INTEGER");
    }
    ResetMessageTexts();
}
