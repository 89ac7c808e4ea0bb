#pragma once
// Named values a script refers to: constants and variables. They belong to
// the data items of the TScript that created them.

#include <string>

#include "framework/Variant.h"

namespace Script {

class TDataItem {
public:
    explicit TDataItem(const std::string& name);
    virtual ~TDataItem() = default;

    // The raw type code of the value (not folded into a kind).
    virtual fw::TVarType GetVarType() const noexcept { return Value.Type(); }

    const std::string Name;  // upper case, fixed at creation
    fw::Variant Value;       // empty after creation
};

class TConstant : public TDataItem {
public:
    TConstant(const std::string& name, const fw::Variant& value);
};

class TVariable final : public TDataItem {
public:
    using TDataItem::TDataItem;
    // Makes the value empty again; for hosts, the package never calls it.
    void Clear() noexcept { Value.Clear(); }
};

}  // namespace Script
