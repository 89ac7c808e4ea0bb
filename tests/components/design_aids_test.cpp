// The tree view and memo aids of TScript, and the framework models they
// work on.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/core/Expr.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Memo.h"
#include "Script/framework/TreeView.h"
#include "Script/framework/Variant.h"
#include "support/Trees.h"

namespace {

using namespace Script;

void Fill(fw::TMemo& memo, const std::vector<std::string>& lines) {
    for (const auto& line : lines) memo.Lines().Add(line);
}

struct PosCase {
    std::vector<std::string> lines;
    int pos;
    int line;
    int col;
};

TEST(LineColOfPos, WalksLinesCountingTwoBreakCharacters) {
    const std::vector<PosCase> cases = {
        {{"AB", "CD"}, 1, 0, 1},
        {{"AB", "CD"}, 2, 0, 2},
        {{"AB", "CD"}, 3, 1, -1},  // the carriage return
        {{"AB", "CD"}, 4, 1, 0},   // the line feed
        {{"AB", "CD"}, 5, 1, 1},
        {{"AB", "CD"}, 6, 1, 2},
        {{"AB", "CD"}, 7, -1, -1},
        {{"AB", "CD"}, 0, 0, 0},
        {{"AB", "CD"}, -5, 0, -5},
        {{"AB", "CD"}, INT32_MIN, 0, INT32_MIN},
        {{"AB", "CD"}, INT32_MAX, -1, -1},
        {{"A", "", "B"}, 6, 2, 1},
        {{"A", "", "B"}, 3, 1, 0},
        {{"A", "", "B"}, 4, 2, -1},
        {{}, 0, -1, -1},
        {{}, 1, -1, -1},
        {{""}, 0, 0, 0},
        {{""}, 1, -1, -1},
    };
    for (const auto& c : cases) {
        fw::TMemo memo;
        Fill(memo, c.lines);
        SCOPED_TRACE("lines " + std::to_string(c.lines.size()) + ", pos " + std::to_string(c.pos));
        EXPECT_EQ(TScript::LineOfPos(memo, c.pos), c.line);
        EXPECT_EQ(TScript::ColOfPos(memo, c.pos), c.col);
    }
}

// A host loads a script the way a memo holds it; an error's position must
// then land on the offending token's line and column.
TEST(LineColOfPos, AgreesWithErrorPositionsOfAMemoText) {
    fw::TMemo memo;
    memo.Lines().SetText("BEGIN\n  X := 1;\n  Y := (2\nEND\n");
    TFuncs funcs;
    TScript script;
    script.SetFunctions(&funcs);
    // The script gets the memo's own text, whose breaks have two characters as LineOfPos counts
    // them. END then starts at position 30, and 30 - 7 - 11 - 11 = 1 on the fourth line, whose
    // index is 3.
    script.SetText(memo.Lines().Text());
    try {
        script.Compile();
        FAIL() << "compiled";
    } catch (const ESyntaxError& e) {
        // The ")" is missing where END stands: line 3, column 1.
        EXPECT_EQ(TScript::LineOfPos(memo, e.Position()), 3);
        EXPECT_EQ(TScript::ColOfPos(memo, e.Position()), 1);
    }
}

class ShowTreeTest : public ::testing::Test {
protected:
    void SetUp() override { script.SetFunctions(&funcs); }

    TFuncs funcs;
    TScript script;
    fw::TTreeView view;
};

TEST_F(ShowTreeTest, WithoutTreeRaisesAndLeavesTheViewAlone) {
    // This node shows whether ShowTree looks for a tree before it clears the view; it must survive
    // the failed call.
    view.Items().AddChild(nullptr, "keep");
    try {
        script.ShowTree(view);
        FAIL() << "no exception";
    } catch (const EScriptError&) {
        // A missing tree has no place in the text to point at, so a plain fw::Exception is
        // expected and a script error fails the test.
        FAIL() << "a positioned error";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "Script isn't compiled!");
    }
    ASSERT_EQ(view.Items().Count(), 1);
    EXPECT_EQ(view.Items().Item(0)->Text, "keep");
}

TEST_F(ShowTreeTest, AssignmentTreeBeforeAndAfterRunning) {
    script.SetText("RESULT := 1");
    script.Compile();
    script.ShowTree(view);
    EXPECT_EQ(fw::TreeViewText(view),
              "func SCRIPT :  void\n"
              "  func SET :  void\n"
              "    var RESULT :  void\n"
              "    const 1 :  integer\n");
    script.Execute();
    script.ShowTree(view);
    EXPECT_EQ(view.Items().Count(), 4) << "shown twice, kept once";
    // Items count in the order of the listing above, so Item(2) is RESULT. Running gave it a
    // value, which changes its type from void to var integer.
    EXPECT_EQ(view.Items().Item(2)->Text, "var RESULT :  var integer");
}

TEST_F(ShowTreeTest, NodesCarryTheirExpressionNodesAndAreExpanded) {
    script.SetText("BEGIN X := 1 + 2 * 3; IF X > 2 THEN Y := 'a' ELSE Y := 'b' END");
    script.Compile();
    script.ShowTree(view);

    // Walk the expression tree and the tree view side by side.
    std::vector<std::pair<TExpr*, fw::TTreeNode*>> pending{{script.Tree(), view.Items().GetFirstNode()}};
    int visited = 0;
    while (!pending.empty()) {
        auto [expr, node] = pending.back();
        pending.pop_back();
        ++visited;
        ASSERT_NE(node, nullptr);
        // Data borrows a pointer into the script's tree and doesn't own it, so it is good for as
        // long as that tree lives.
        EXPECT_EQ(node->Data, static_cast<void*>(expr));
        EXPECT_EQ(node->Expanded(), node->HasChildren());
        int args = expr->IsFuncNode() ? static_cast<int>(static_cast<TFuncExpr*>(expr)->Args.size()) : 0;
        ASSERT_EQ(node->Count(), args) << node->Text;
        for (int i = 0; i < args; ++i)
            pending.emplace_back(static_cast<TFuncExpr*>(expr)->Args[static_cast<size_t>(i)].get(), node->Item(i));
    }
    EXPECT_EQ(visited, view.Items().Count());
    EXPECT_EQ(view.Items().TopLevelCount(), 1);
}

TEST_F(ShowTreeTest, PreviousTreeStillShownAfterNewText) {
    script.SetText("RESULT := 'x'");
    script.Compile();
    script.SetText("RESULT := 2");
    // ShowTree doesn't compile. SetText marks the script as uncompiled but keeps the tree, so the
    // view shows the old constant x and not 2.
    script.ShowTree(view);
    EXPECT_EQ(view.Items().Item(3)->Text, "const x :  string");
}

TEST_F(ShowTreeTest, ArrayConstantsAndElementsHaveTexts) {
    fw::Variant values = fw::VarArrayCreate(0, 2, fw::varVariant);
    script.SetConst("A", values);
    script.SetText("BEGIN B := A; B[1] := 5.5 END");
    script.Compile();
    script.Execute();
    script.ShowTree(view);
    std::string text = fw::TreeViewText(view);
    // The BEGIN block adds a level, so these nodes sit at level 3 with six spaces. The line breaks
    // on both sides make the search match a whole line.
    EXPECT_NE(text.find("\n      const array[0..2] :  array\n"), std::string::npos) << text;
    // An element node shows as a variable of its element's type.
    EXPECT_NE(text.find("\n      var B :  var float\n"), std::string::npos) << text;
}

// Showing the tree evaluates nothing, also from a message pump that
// refreshes the view while the script runs; an element whose index would
// have to run to be known shows its type as unknown.
TEST_F(ShowTreeTest, ShowingTheTreeRunsNoScriptCode) {
    int evaluations = 0;
    testing_support::AddLambda(funcs, "IDX", atInteger, {}, [&](const TArgs&, fw::Variant& r) {
        ++evaluations;
        r = fw::VarFromInt(0);
    });
    // A[0] has a constant index, so its type can be looked up without running anything: void
    // before the run, var string after it. A[IDX] would need a call of IDX.
    script.SetText("ARRAY(A, 1); A[0] := 'a'; X := A[IDX]; Y := A[0]");
    script.Compile();
    script.ShowTree(view);
    EXPECT_EQ(evaluations, 0);
    const std::string before = fw::TreeViewText(view);
    EXPECT_NE(before.find("\n    var A :  unknown\n"), std::string::npos) << before;
    EXPECT_NE(before.find("\n    var A :  void\n"), std::string::npos) << "A[0] before the run: " << before;

    // Carries the script, the view and a depth counter through the hook's single context pointer.
    // The counter would reach 2 if ShowTree itself pumped messages.
    struct Refresh {
        TScript& script;
        fw::TTreeView& view;
        int depth = 0;
    } refresh{script, view};
    fw::Application().SetProcessMessagesHook(
        [](void* context) {
            auto& r = *static_cast<Refresh*>(context);
            EXPECT_EQ(++r.depth, 1) << "the pump re-entered itself";
            r.script.ShowTree(r.view);
            --r.depth;
        },
        &refresh);
    script.Execute();
    // The hook holds the address of a local object, so it has to go before the test returns.
    fw::Application().SetProcessMessagesHook(nullptr);
    EXPECT_EQ(evaluations, 1) << "only the run evaluates the index";
    const std::string after = fw::TreeViewText(view);
    EXPECT_NE(after.find("\n    var A :  unknown\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\n    var A :  var string\n"), std::string::npos) << after;
}

TEST_F(ShowTreeTest, TreeAtTheNestingLimitIsShownWhole) {
    std::string text = "RESULT := 1";
    for (int i = 0; i < kMaxNesting - 50; ++i) text += " + 1";
    script.SetText(text);
    script.Compile();
    script.ShowTree(view);
    int deepest = 0;
    for (int i = 0; i < view.Items().Count(); ++i) deepest = std::max(deepest, view.Items().Item(i)->Level());
    // With n additions, which nest to the left, the + nodes take levels 2 to n + 1 under SCRIPT
    // and SET, and the innermost 1 sits at n + 2.
    EXPECT_EQ(deepest, kMaxNesting - 50 + 2);
    // SCRIPT and SET, RESULT, then a + and a right operand for each addition, and the leftmost 1.
    // One addition would give 2 + 1 + 2 + 1 = 6.
    EXPECT_EQ(view.Items().Count(), 2 + 1 + 2 * (kMaxNesting - 50) + 1);
}

TEST(TreeViewModel, RendersIndentedAndRejectsForeignParents) {
    fw::TTreeView view;
    auto& items = view.Items();
    fw::TTreeNode* a = items.AddChild(nullptr, "a");
    items.AddChild(items.AddChild(a, "b"), "c");
    items.AddChild(nullptr, "d");
    items.AddChild(a, "e\r\n\tf");
    // The e node was added after d but stands before it: the listing follows the tree, not the
    // order of the calls. Control characters are written as numbers so that a node stays on one
    // line.
    EXPECT_EQ(fw::TreeViewText(view), "a\n  b\n    c\n  e#13#10#9f\nd\n");
    EXPECT_EQ(a->Item(1)->Text, "e\r\n\tf") << "the node keeps its text";
    EXPECT_THROW(a->Item(2), fw::ERangeError);

    fw::TTreeView other;
    EXPECT_THROW(other.Items().AddChild(a, "x"), fw::EInvalidOperation);
    EXPECT_EQ(other.Items().Count(), 0);
}

// A host may build a tree far deeper than recursion could walk.
TEST(TreeViewModel, DeepChainExpandsRendersAndClears) {
    fw::TTreeView view;
    fw::TTreeNode* node = nullptr;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) node = view.Items().AddChild(node, "n");
    view.FullExpand();
    EXPECT_TRUE(view.Items().GetFirstNode()->Expanded());
    EXPECT_FALSE(node->Expanded()) << "a leaf stays collapsed";
    EXPECT_EQ(node->Level(), depth - 1);
    // Clearing has to free the chain without one nested call per level, or 200000 levels could
    // exhaust the stack.
    view.Items().Clear();
    EXPECT_EQ(view.Items().Count(), 0);
    EXPECT_EQ(view.Items().GetFirstNode(), nullptr);

    // The text grows with the square of the depth; a few thousand levels
    // still show that rendering does not recurse.
    const int shown = 5000;
    node = nullptr;
    for (int i = 0; i < shown; ++i) node = view.Items().AddChild(node, "n");
    const std::string whole = fw::TreeViewText(view);
    // A line is n and a break, indented by two spaces a level. The indents add up to 2 * (0 + 1 +
    // ... + 4999) = 4999 * 5000 = 24995000 characters, and the lines themselves to 10000.
    EXPECT_EQ(whole.size(), size_t(shown) * 2 + size_t(shown - 1) * shown);

    // Written in pieces, the same text comes in bounded pieces, and the
    // writing stops when the writer asks it to.
    std::string joined;
    size_t largest = 0;
    fw::WriteTreeViewText(view, [&](std::string_view piece) {
        joined.append(piece);
        largest = std::max(largest, piece.size());
        return true;
    });
    EXPECT_EQ(joined, whole);
    // The bound is 131072 bytes, so the text of about 25 million characters needs at least 191
    // pieces, and the early stop below has many left to skip.
    EXPECT_LE(largest, size_t(128) << 10);
    int pieces = 0;
    fw::WriteTreeViewText(view, [&](std::string_view) { return ++pieces < 3; });
    EXPECT_EQ(pieces, 3);
}

TEST(MemoModel, SplitsAtEveryLineBreakAndJoinsWithCrLf) {
    fw::TStrings lines;
    lines.SetText("a\r\nb\nc\rd\r\n\r\ne");
    // The pair \r\n is one break, and so is a lone \n or \r; the two pairs in a row give the empty
    // fifth line.
    ASSERT_EQ(lines.Count(), 6);
    EXPECT_EQ(lines[3], "d");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    lines.SetText("x\n");
    EXPECT_EQ(lines.Count(), 1) << "a final break starts no line";
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_THROW(lines[0], fw::ERangeError);
}

}  // namespace
