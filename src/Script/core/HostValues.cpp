/*
 * Supplies the non-template parts of host value conversion: place names and errors for failed
 * reads, and the arrays that lists are written into.
 */
#include "Script/core/HostValues.h"

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Exception.h"
#include "Script/framework/SysUtils.h"

namespace Script::detail {

std::string PlaceText(const TPlace& place) {
    if (!place.Parent)
        return place.Name.empty() && place.Index > 0 ? FmtLoadStr(msgArgumentPlace, {place.Index})
                                                     : std::string(place.Name);
    // Recursion puts the outermost name first: index 3 inside index 1 of Variable LIST gives
    // "Variable LIST[1][3]".
    return PlaceText(*place.Parent) + "[" + std::to_string(place.Index) + "]";
}

std::string VariablePlace(std::string_view name) { return FmtLoadStr(msgVariablePlace, {fw::AnsiUpperCase(name)}); }

void WrongKind(const fw::Variant& value, TArgType expected, const TPlace& place) {
    const std::string where = PlaceText(place);
    // Empty is tested first because such a value has no kind to name.
    if (value.IsEmpty()) throw fw::Exception(FmtLoadStr(msgHoldsNoValue, {where, AT2STR(expected)}));
    throw fw::Exception(FmtLoadStr(msgHoldsWrongKind, {where, AT2STR(VT2AT(value.Type())), AT2STR(expected)}));
}

fw::Variant NewArray(size_t count) {
    // A count the framework's arrays cannot hold raises its ERangeError.
    if (count > static_cast<size_t>(INT32_MAX))
        throw fw::ERangeError(FmtLoadStr(msgListTooLong, {count}));
    // The limit above keeps the cast exact. A count of 3 gives bounds 0 to 2, and 0 gives 0 to -1.
    return fw::VarArrayCreate(0, static_cast<int32_t>(count) - 1, fw::varVariant);
}

}  // namespace Script::detail
