#pragma once
// Named values a script refers to: constants and variables. They belong to
// the data items of the TScript that created them.

#include <cstdint>
#include <string>

#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TConstant;
class TVariable;

class TDataItem {
public:
    explicit TDataItem(const std::string& name);
    virtual ~TDataItem() = default;

    // Which of the two kinds the item is, without asking the run-time type
    // system; lookups while compiling ask this for every name.
    TConstant* AsConstant() noexcept;
    TVariable* AsVariable() noexcept;

    // The raw type code of the value (not folded into a kind).
    virtual fw::TVarType GetVarType() const noexcept { return Value.Type(); }

    const std::string Name;  // upper case, fixed at creation
    fw::Variant Value;       // empty after creation

protected:
    enum class Kind : uint8_t { Other, Constant, Variable };
    Kind kind_ = Kind::Other;
};

class TConstant : public TDataItem {
public:
    TConstant(const std::string& name, const fw::Variant& value);
};

class TVariable final : public TDataItem {
public:
    explicit TVariable(const std::string& name) : TDataItem(name) { kind_ = Kind::Variable; }
    // Makes the value empty again; for hosts, the package never calls it.
    void Clear() noexcept { Value.Clear(); }
};

inline TConstant* TDataItem::AsConstant() noexcept {
    return kind_ == Kind::Constant ? static_cast<TConstant*>(this) : nullptr;
}
inline TVariable* TDataItem::AsVariable() noexcept {
    return kind_ == Kind::Variable ? static_cast<TVariable*>(this) : nullptr;
}

}  // namespace Script

SCRIPT_API_END
