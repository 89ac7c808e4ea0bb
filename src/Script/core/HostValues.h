#pragma once
// Plain C++ values to and from script values, for hosts that would rather
// not build Variants by hand (TScript::SetVar / GetVar<T>, Script::Bind).
//
//   C++ type                         script kind it becomes   kinds it reads
//   int32_t                          Integer                  Integer
//   double                           Float                    Integer or Float
//   bool                             Boolean                  Boolean
//   std::string (string_view and     String                   String
//     C strings to the script only)
//   fw::Variant                      itself                   any
//   std::vector<T>, std::span<T>     Array of T               Array whose every
//                                                             element reads as T
//
// Nothing else converts: other integer widths, float or char would each need
// a rule (range, rounding) that a host is better off writing itself, so they
// fail to compile with a message that lists the types above.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Script/core/ScriptTypes.h"
#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

namespace detail {

template <typename T>
struct TVectorOf {
    static constexpr bool Is = false;
    static constexpr bool IsSpan = false;
};
template <typename T, typename A>
struct TVectorOf<std::vector<T, A>> {
    static constexpr bool Is = true;
    static constexpr bool IsSpan = false;
    using Element = T;
};
template <typename T, size_t N>
struct TVectorOf<std::span<T, N>> {
    static constexpr bool Is = true;
    static constexpr bool IsSpan = true;
    using Element = std::remove_const_t<T>;
};

template <typename T>
inline constexpr bool kIsList = TVectorOf<T>::Is;

template <typename T>
inline constexpr bool kIsText =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
    std::is_same_v<T, char*> || (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, const char>) ||
    (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>);

template <typename T>
inline constexpr bool kUnsupported = false;

// An array of count empty elements, low bound 0.
fw::Variant NewArray(size_t count);

}  // namespace detail

// The kinds a C++ type reads from a script value (Reads) and the kind it
// becomes (Writes); defined for the types a host value may have.
template <typename T, typename = void>
struct THostKind;
template <>
struct THostKind<int32_t> {
    static constexpr TArgType Reads = atInteger, Writes = atInteger;
};
template <>
struct THostKind<double> {
    static constexpr TArgType Reads = atMult, Writes = atFloat;  // an Integer widens
};
template <>
struct THostKind<bool> {
    static constexpr TArgType Reads = atBoolean, Writes = atBoolean;
};
template <typename T>
struct THostKind<T, std::enable_if_t<detail::kIsText<T>>> {
    static constexpr TArgType Reads = atString, Writes = atString;
};
template <>
struct THostKind<fw::Variant> {
    static constexpr TArgType Reads = atAll, Writes = atAll;
};
template <typename T>
struct THostKind<T, std::enable_if_t<detail::kIsList<T>>> {
    static constexpr TArgType Reads = atArray, Writes = atArray;
};

// A C++ type that has a script kind.
template <typename T>
concept THostValue = requires { THostKind<std::remove_cvref_t<T>>::Reads; };

template <typename T>
fw::Variant ToVariant(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, fw::Variant>) {
        return value;
    } else if constexpr (std::is_same_v<V, bool>) {
        return fw::VarFromBool(value);
    } else if constexpr (std::is_same_v<V, int32_t>) {
        return fw::VarFromInt(value);
    } else if constexpr (std::is_same_v<V, double>) {
        return fw::VarFromReal(value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        return fw::VarFromLStr(value ? std::string(value) : std::string());
    } else if constexpr (detail::kIsText<V>) {
        return fw::VarFromLStr(std::string(std::string_view(value)));
    } else if constexpr (detail::kIsList<V>) {
        fw::Variant array = detail::NewArray(value.size());
        auto& elements = array.MutableArray().elements;
        for (size_t i = 0; i < value.size(); ++i) elements[i] = ToVariant(value[i]);
        return array;
    } else {
        static_assert(detail::kUnsupported<V>,
                      "a script value is made from int32_t, double, bool, a string, fw::Variant "
                      "or a vector or span of these");
    }
}

// A variable's name and the value to preset it with, made from any host
// value: TScript::Execute({{"N", 5}, {"NAMES", std::vector<std::string>{"Ann"}}}).
struct TNamedValue {
    template <typename T>
        requires THostValue<T>
    TNamedValue(std::string name, const T& value) : Name(std::move(name)), Value(ToVariant(value)) {}

    std::string Name;
    fw::Variant Value;
};

namespace detail {

// Where a value being read sits, rendered only for a message. At the top a
// name ("Variable LIST"), or no name and an argument's number (rendered
// "Argument 2"); below it an element of the array above, Index its index.
struct TPlace {
    std::string_view Name;
    const TPlace* Parent = nullptr;
    int64_t Index = 0;
};
std::string PlaceText(const TPlace& place);
// "Variable " and the name as the script stores it (upper case).
std::string VariablePlace(std::string_view name);

// Raises fw::Exception: "<place> holds a value of type STRING; INTEGER
// expected", or "<place> holds no value; INTEGER expected".
[[noreturn]] void WrongKind(const fw::Variant& value, TArgType expected, const TPlace& place);

template <typename T>
T ReadValue(const fw::Variant& value, const TPlace& place, TArgType accepted) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, fw::Variant>) {
        return value;
    } else {
        static_assert(!std::is_same_v<V, std::string_view> && !std::is_pointer_v<V> && !std::is_array_v<V> &&
                          !TVectorOf<V>::IsSpan,
                      "a value read from a script is held in a std::string or std::vector, not a view");
        if ((VT2AT(value.Type()) & accepted & ~atVoid) == 0) WrongKind(value, accepted, place);
        if constexpr (std::is_same_v<V, bool>) {
            return value.BoolValue();
        } else if constexpr (std::is_same_v<V, int32_t>) {
            return fw::VarToInt(value);
        } else if constexpr (std::is_same_v<V, double>) {
            return fw::VarToReal(value);
        } else if constexpr (std::is_same_v<V, std::string>) {
            return fw::VarToLStr(value);
        } else if constexpr (kIsList<V>) {
            using E = typename TVectorOf<V>::Element;
            const auto& array = value.ArrayValue();
            V list;
            list.reserve(array.elements.size());
            for (size_t i = 0; i < array.elements.size(); ++i) {
                const TPlace element{{}, &place, int64_t(array.lowBound) + static_cast<int64_t>(i)};
                list.push_back(ReadValue<E>(array.elements[i], element, THostKind<E>::Reads));
            }
            return list;
        } else {
            static_assert(kUnsupported<V>,
                          "a script value reads as int32_t, double, bool, std::string, fw::Variant "
                          "or a std::vector of these");
        }
    }
}

}  // namespace detail

// Reads a C++ value from a script value whose kind is one of `accepted`
// (THostKind<T>::Reads unless the caller is stricter); any other kind raises
// fw::Exception naming `place` ("Variable RESULT", "Argument 2"). An array's
// elements are checked one by one and named like "Variable LIST[3]".
template <typename T>
T FromVariant(const fw::Variant& value, std::string_view place,
              TArgType accepted = THostKind<std::remove_cvref_t<T>>::Reads) {
    return detail::ReadValue<T>(value, detail::TPlace{place}, accepted);
}

}  // namespace Script

SCRIPT_API_END
