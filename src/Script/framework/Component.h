#pragma once
// TComponent: the base of everything a host places on a form. It gives
// ownership (an owner destroys what it owns), a Name, a component state with
// the design flag, and free notification: a component that registered with
// FreeNotification is told through Notification(component, opRemove) when
// the other one is destroyed, so it can drop its reference.

#include <cstdint>
#include <string>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

enum class TOperation { opInsert, opRemove };

enum TComponentStateFlag : uint32_t {
    csLoading = 0x01,
    csDesigning = 0x02,
    csDestroying = 0x04,
};

struct TPropInfo;

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    virtual ~TComponent();

    virtual const char* ClassName() const { return "TComponent"; }

    TComponent* Owner() const noexcept { return owner_; }
    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    uint32_t ComponentState() const noexcept { return state_; }
    bool IsDesigning() const noexcept { return (state_ & csDesigning) != 0; }
    // Marks the component (and what it owns) as living in a form designer.
    void SetDesigning(bool designing);

    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    TComponent* FindComponent(const std::string& name) const;

    // Asks to be told when `component` is destroyed; the registration is
    // mutual, so either side's destruction clears it on the other. All or
    // nothing: when there is no room, std::bad_alloc with neither side
    // changed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component) noexcept;

    // Published properties, in declaration order, for the form writer and
    // reader.
    virtual std::vector<TPropInfo> PublishedProperties();

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    // First step of destruction: marks the state and tells every registered
    // component, while this one is still whole. Called again by the base
    // destructor, where it does nothing the second time.
    void Destroying();

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DropFreeNotify(TComponent* component) noexcept;

    TComponent* owner_;
    std::string name_;
    uint32_t state_ = 0;
    bool notified_ = false;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

}  // namespace fw

SCRIPT_API_END
