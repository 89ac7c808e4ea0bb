#include "Script/framework/Component.h"

#include <algorithm>

#include "Script/framework/Properties.h"

namespace fw {

TComponent::TComponent(TComponent* owner) : owner_(nullptr) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Destroy what this component owns, last inserted first.
    while (!components_.empty()) {
        TComponent* child = components_.back();
        components_.pop_back();
        // With no owner set, the child's destructor does not call back into this parent's list. A
        // child still owned at this point must have been created with new.
        child->owner_ = nullptr;
        delete child;
    }
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
    if (notified_) return;
    // Set before the loop, so a handler that leads back here returns at once.
    notified_ = true;
    state_ |= csDestroying;
    // Each side drops the other first, so a handler that reacts by touching
    // registrations finds none of this component's left.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        other->DropFreeNotify(this);
        other->Notification(this, TOperation::opRemove);
    }
}

void TComponent::SetDesigning(bool designing) {
    if (designing)
        state_ |= csDesigning;
    else
        state_ &= ~static_cast<uint32_t>(csDesigning);
    for (TComponent* child : components_) child->SetDesigning(designing);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Searches direct children only; among equal names the first inserted wins.
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

namespace {
// Makes room for one more entry, growing as push_back would, so that the
// push_back after it cannot fail.
void ReserveOneMore(std::vector<TComponent*>& list) {
    if (list.size() == list.capacity()) list.reserve(std::max<size_t>(4, 2 * list.size()));
}
}  // namespace

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    auto& theirs = component->freeNotifies_;
    const bool inMine = std::find(freeNotifies_.begin(), freeNotifies_.end(), component) != freeNotifies_.end();
    const bool inTheirs = std::find(theirs.begin(), theirs.end(), this) != theirs.end();
    // Both lists get their room before either changes: a registration that
    // only one side holds would leave the other a dangling pointer.
    if (!inMine) ReserveOneMore(freeNotifies_);
    if (!inTheirs) ReserveOneMore(theirs);
    if (!inMine) freeNotifies_.push_back(component);
    if (!inTheirs) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) noexcept {
    if (!component) return;
    DropFreeNotify(component);
    component->DropFreeNotify(this);
}

void TComponent::DropFreeNotify(TComponent* component) noexcept {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                        freeNotifies_.end());
}

std::vector<TPropInfo> TComponent::PublishedProperties() { return {}; }

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::InsertComponent(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
    // Only switches the flag on; an owner that is not designing leaves the component's state
    // alone.
    if (IsDesigning()) component->SetDesigning(true);
}

void TComponent::RemoveComponent(TComponent* component) {
    components_.erase(std::remove(components_.begin(), components_.end(), component),
                      components_.end());
    component->owner_ = nullptr;
}

}  // namespace fw
