/*
 * Builds and walks a tree of text nodes. A flat list owns every node in the order of creation,
 * while the top-level list and each node's child list hold plain pointers into it, so nodes stay
 * valid until the collection is cleared or destroyed. Nodes enter through AddChildObject, which
 * keeps these lists in step. The text form is produced depth first and handed to a callback in
 * pieces.
 */
#include "Script/framework/TreeView.h"

#include <algorithm>
#include <utility>

#include "Script/framework/Exception.h"

namespace fw {

// Only sets the links upward: top-level nodes get level 0, others one more than their parent.
// AddChildObject enters the node in the child list.
TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, std::string text, void* data)
    : Text(std::move(text)), Data(data), owner_(owner), parent_(parent), level_(parent ? parent->level_ + 1 : 0) {}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count()) throw ERangeError("Tree node index out of bounds");
    return children_[static_cast<size_t>(index)];
}

// Both walks use an explicit stack: a host may build trees deeper than the
// thread's stack would allow recursion for.
void TTreeNode::Expand(bool recurse) {
    std::vector<TTreeNode*> pending{this};
    while (!pending.empty()) {
        TTreeNode* node = pending.back();
        pending.pop_back();
        // A node without children is not marked, whereas Collapse clears the flag on every node it
        // visits.
        if (node->HasChildren()) node->expanded_ = true;
        if (recurse) pending.insert(pending.end(), node->children_.begin(), node->children_.end());
    }
}

void TTreeNode::Collapse(bool recurse) {
    std::vector<TTreeNode*> pending{this};
    while (!pending.empty()) {
        TTreeNode* node = pending.back();
        pending.pop_back();
        node->expanded_ = false;
        if (recurse) pending.insert(pending.end(), node->children_.begin(), node->children_.end());
    }
}

void TTreeNodes::Clear() noexcept {
    // The plain pointers go before the nodes they point to. Pointers callers still hold are
    // dangling afterwards.
    top_.clear();
    all_.clear();
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
    // A foreign parent would make this collection point into another one's
    // nodes, which dangle once that one is cleared.
    if (parent && !Owns(parent))
        throw EInvalidOperation("Tree node belongs to another tree view");
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, parent, text, data));
    TTreeNode* raw = node.get();
    auto& siblings = parent ? parent->children_ : top_;
    // Room is made first so that the last push_back cannot fail. If adding to all_ throws, the
    // node is destroyed and no sibling list points to it.
    siblings.reserve(siblings.size() + 1);
    all_.push_back(std::move(node));
    siblings.push_back(raw);
    return raw;
}

// Counts nodes of all levels in the order they were added, not in the order they are shown.
TTreeNode* TTreeNodes::Item(int index) const {
    if (index < 0 || index >= Count()) throw ERangeError("Tree node index out of bounds");
    return all_[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNodes::TopLevel(int index) const {
    if (index < 0 || index >= TopLevelCount()) throw ERangeError("Tree node index out of bounds");
    return top_[static_cast<size_t>(index)];
}

void TCustomTreeView::FullExpand() {
    // The flat list already reaches every node, so no recursion is asked for; it would visit deep
    // nodes once per ancestor.
    for (int i = 0; i < items_.Count(); ++i) {
        TTreeNode* node = items_.Item(i);
        if (node->HasChildren()) node->Expand(false);
    }
}

void TCustomTreeView::FullCollapse() {
    for (int i = 0; i < items_.Count(); ++i) items_.Item(i)->Collapse(false);
}

namespace {

void AppendShownText(std::string& out, const TTreeNode& node) {
    for (char ch : node.Text) {
        // Without the cast, Latin-1 letters would be negative where char is signed and be taken
        // for control characters. A line break in a node's text becomes "#10", so each node stays
        // on one line.
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20) {
            out += '#';
            out += std::to_string(byte);
        } else {
            out += ch;
        }
    }
}

}  // namespace

std::string TreeNodeShownText(const TTreeNode& node) {
    std::string text;
    AppendShownText(text, node);
    return text;
}

void WriteTreeViewText(const TCustomTreeView& treeView, const std::function<bool(std::string_view)>& write) {
    // The text of a deep tree grows with the square of its depth, so it is
    // handed on a piece at a time instead of being held whole.
    constexpr size_t kPiece = 64 << 10;
    const TTreeNodes& items = treeView.Items();
    std::string out;
    const auto handOn = [&] {
        // The view passed to write is valid only during the call, since the buffer is cleared
        // right after. A false answer ends the whole walk.
        const bool more = write(out);
        out.clear();
        return more;
    };
    std::vector<const TTreeNode*> pending;
    // Pushed last to first, so the first node is popped first; children are pushed the same way
    // and so come out before their parent's next sibling.
    for (int i = items.TopLevelCount() - 1; i >= 0; --i) pending.push_back(items.TopLevel(i));
    while (!pending.empty()) {
        const TTreeNode* node = pending.back();
        pending.pop_back();
        // Two blanks per level, added in pieces so that the indentation of a very deep node cannot
        // swell the buffer.
        for (size_t indent = static_cast<size_t>(node->Level()) * 2; indent > 0;) {
            const size_t piece = std::min(indent, kPiece);
            out.append(piece, ' ');
            indent -= piece;
            if (out.size() >= kPiece && !handOn()) return;
        }
        AppendShownText(out, *node);
        out += '\n';
        if (out.size() >= kPiece && !handOn()) return;
        for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->Item(i));
    }
    // Hands on the remainder. An empty tree never calls write.
    if (!out.empty()) handOn();
}

std::string TreeViewText(const TCustomTreeView& treeView) {
    std::string text;
    WriteTreeViewText(treeView, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

}  // namespace fw
