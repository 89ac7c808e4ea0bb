#pragma once
// Tree-view model: the node collection of a tree control without the
// control. Nodes carry a text, a non-owning data pointer and an expanded
// state. The collection owns every node in one flat list, so clearing or
// destroying a tree of any depth never recurses.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Script/framework/Component.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

class TTreeNodes;

class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    std::string Text;
    // Attached by whoever added the node; never owned or freed by the tree.
    void* Data = nullptr;

    TTreeNode* Parent() const noexcept { return parent_; }
    // 0 for a top-level node.
    int Level() const noexcept { return level_; }
    int Count() const noexcept { return static_cast<int>(children_.size()); }
    bool HasChildren() const noexcept { return !children_.empty(); }
    // The i-th child; raises ERangeError outside 0..Count()-1.
    TTreeNode* Item(int index) const;

    bool Expanded() const noexcept { return expanded_; }
    // Expanding a node without children leaves it collapsed, as a control does.
    void Expand(bool recurse);
    void Collapse(bool recurse);

private:
    friend class TTreeNodes;
    TTreeNode(TTreeNodes* owner, TTreeNode* parent, std::string text, void* data);

    TTreeNodes* owner_;
    TTreeNode* parent_;
    int level_;
    bool expanded_ = false;
    std::vector<TTreeNode*> children_;
};

class TTreeNodes {
public:
    TTreeNodes() = default;
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // Removes every node.
    void Clear() noexcept;
    // Adds a node as the last child of `parent` (null: as the last top-level
    // node) and returns it. `parent` must belong to this collection; a node
    // of another one raises EInvalidOperation.
    TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text) {
        return AddChildObject(parent, text, nullptr);
    }

    // All nodes, in the order they were added.
    int Count() const noexcept { return static_cast<int>(all_.size()); }
    TTreeNode* Item(int index) const;
    // The top-level nodes in order.
    int TopLevelCount() const noexcept { return static_cast<int>(top_.size()); }
    TTreeNode* TopLevel(int index) const;
    TTreeNode* GetFirstNode() const noexcept { return top_.empty() ? nullptr : top_.front(); }

    bool Owns(const TTreeNode* node) const noexcept { return node && node->owner_ == this; }

private:
    std::vector<std::unique_ptr<TTreeNode>> all_;
    std::vector<TTreeNode*> top_;
};

class TCustomTreeView : public TComponent {
public:
    explicit TCustomTreeView(TComponent* owner = nullptr) : TComponent(owner) {}

    const char* ClassName() const override { return "TCustomTreeView"; }

    TTreeNodes& Items() noexcept { return items_; }
    const TTreeNodes& Items() const noexcept { return items_; }

    void FullExpand();
    void FullCollapse();

private:
    TTreeNodes items_;
};

class TTreeView : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    const char* ClassName() const override { return "TTreeView"; }
};

// The tree as text: one node per line in depth-first order, top-level nodes
// at the left margin, two spaces of indentation per level, each line the
// node's text, every line ending in "\n". Collapsed nodes are listed too. So
// that a text with a line break cannot split its line, control characters
// are written as # and their code (#13#10), as script literals write them.
std::string TreeViewText(const TCustomTreeView& treeView);
// The same text handed to write a piece at a time, for trees whose text is
// too long to hold (it grows with the square of the depth); stops early
// when write returns false.
void WriteTreeViewText(const TCustomTreeView& treeView, const std::function<bool(std::string_view)>& write);
// One node's line of that text without its indentation.
std::string TreeNodeShownText(const TTreeNode& node);

}  // namespace fw

SCRIPT_API_END
