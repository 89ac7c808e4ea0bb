/*
 * Builds named data items, folding each name to upper case once.
 */
#include "Script/core/DataItems.h"

#include "Script/framework/SysUtils.h"

namespace Script {

TDataItem::TDataItem(const std::string& name) : Name(fw::AnsiUpperCase(name)) {}

TConstant::TConstant(const std::string& name, const fw::Variant& value) : TDataItem(name) {
    // While the kind stays Other, AsConstant returns null.
    kind_ = Kind::Constant;
    Value = value;
}

}  // namespace Script
