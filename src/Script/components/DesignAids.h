#pragma once
// The design aids behind TScript's ShowTree, LineOfPos and ColOfPos: a
// compiled tree in a tree view, and script positions as memo lines and
// columns.

#include <utility>

namespace fw {
class TTreeView;
class TMemo;
}  // namespace fw

namespace Script {

class TFuncExpr;

// Replaces the view's items by the tree below root, one item per node, and
// expands them all. Runs nothing of the script.
void FillTree(TFuncExpr& root, fw::TTreeView& treeView);

// Script positions as memo lines and columns: fw::LocatePos (Memo.h).

}  // namespace Script
