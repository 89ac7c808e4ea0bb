#pragma once
// Variant: the framework's tagged value, 16 bytes: a type code and a payload.
// Scalars sit inline. Strings and arrays sit in reference-counted buffers that
// are copied on write, so every copy behaves as an independent value while a
// copy costs O(1).

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varString = 0x0100;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varTypeMask = 0x0FFF;

class Variant;

namespace detail {

// Each buffer remembers the bytes it counts against its thread's value
// budget (ValueBudget.h) and gives them back when it is freed; the field
// sits in what would be padding.
struct StringBuffer {
    std::atomic<int32_t> refs{1};
    uint32_t charged = 0;
    std::string text;
    ~StringBuffer();
};

struct WideBuffer {
    std::atomic<int32_t> refs{1};
    uint32_t charged = 0;
    std::u16string text;
    ~WideBuffer();
};

struct ArrayBuffer {
    std::atomic<int32_t> refs{1};
    int32_t lowBound = 0;
    TVarType elementType = varVariant;
    uint32_t charged = 0;
    std::vector<Variant> elements;
    // Links buffers that are being released; see Variant::ReleaseArray.
    ArrayBuffer* nextReleased = nullptr;
    ~ArrayBuffer();
};

}  // namespace detail

class Variant {
public:
    Variant() noexcept : type_(varEmpty) { payload_.i64 = 0; }
    Variant(const Variant& other) noexcept : type_(other.type_), payload_(other.payload_) {
        if (IsShared()) Retain();
    }
    Variant(Variant&& other) noexcept : type_(other.type_), payload_(other.payload_) {
        other.type_ = varEmpty;
    }
    // The source may be an element of an array that only this value holds
    // (a := a[0]), so it is read out completely before Clear() can free it.
    [[gnu::always_inline]] Variant& operator=(const Variant& other) noexcept {
        if (!IsShared() && !other.IsShared()) [[likely]] {
            type_ = other.type_;
            payload_ = other.payload_;
            return *this;
        }
        AssignShared(other);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            const TVarType type = other.type_;
            const Payload payload = other.payload_;
            other.type_ = varEmpty;
            Clear();
            type_ = type;
            payload_ = payload;
        }
        return *this;
    }
    [[gnu::always_inline]] ~Variant() {
        if (IsShared()) ReleaseShared();
    }

    // Makes the value empty (type code 0). The evaluators clear their
    // slots after every statement, which mostly left them empty: one test
    // and no store then.
    [[gnu::always_inline]] void Clear() noexcept {
        if (type_ == varEmpty) return;
        if (IsShared()) ReleaseShared();
        type_ = varEmpty;
    }

    static Variant FromInt(int32_t v) noexcept { return Variant(varInteger, v); }
    static Variant FromSmallint(int16_t v) noexcept;
    static Variant FromByte(uint8_t v) noexcept;
    static Variant FromSingle(float v) noexcept;
    static Variant FromDouble(double v) noexcept;
    // Currency is a fixed-point number with four decimals, held scaled by 10000.
    static Variant FromCurrencyScaled(int64_t scaled) noexcept;
    static Variant FromDate(double v) noexcept;
    static Variant FromBool(bool v) noexcept;
    static Variant FromString(std::string text);
    static Variant FromString(std::string_view text) { return FromString(std::string(text)); }
    static Variant FromString(const char* text) { return FromString(std::string(text)); }
    static Variant FromWide(std::u16string text);
    static Variant Null() noexcept { return Variant(varNull, 0); }

    TVarType Type() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    bool IsArray() const noexcept { return (type_ & varArray) != 0; }

    // Raw payload reads; the caller has checked Type().
    int32_t IntValue() const noexcept { return payload_.i32; }
    int16_t SmallintValue() const noexcept { return payload_.i16; }
    uint8_t ByteValue() const noexcept { return payload_.u8; }
    float SingleValue() const noexcept { return payload_.f32; }
    double DoubleValue() const noexcept { return payload_.f64; }
    int64_t CurrencyScaled() const noexcept { return payload_.i64; }
    bool BoolValue() const noexcept { return payload_.b; }
    const std::string& StringValue() const noexcept { return payload_.str->text; }
    const std::u16string& WideValue() const noexcept { return payload_.wide->text; }
    const detail::ArrayBuffer& ArrayValue() const noexcept { return *payload_.array; }

    // A String whose buffer no other value shares, so that writing it in
    // place is seen by this value only.
    bool IsUnsharedString() const noexcept {
        return type_ == varString && payload_.str->refs.load(std::memory_order_acquire) == 1;
    }

    // Whether the value sits wholly inline: a copy of it is a copy of its
    // 16 bytes, and overwriting it releases nothing.
    bool IsInline() const noexcept { return !IsShared(); }
    // An array's buffer for writing in place where no other value shares
    // it, else null; call only on an array.
    detail::ArrayBuffer* UnsharedArray() noexcept {
        // Read once: the count's acquire would make the compiler read it again.
        detail::ArrayBuffer* buffer = payload_.array;
        if (buffer->refs.load(std::memory_order_acquire) != 1) return nullptr;
#if defined(__GNUC__)
        // Just read through, so the caller's test for null folds into the one above.
        if (!buffer) __builtin_unreachable();
#endif
        return buffer;
    }

    // Writable access; unshares the buffer first, so the write is seen by this
    // value only. O(1) when nobody else shares it. Call only on a value of the
    // matching type. Storing the array itself into one of the returned
    // elements would make a cycle; VarArrayPut is the safe way to do that.
    // The value budget counts a string as it was when it was made: growing
    // it through MutableString is not counted.
    std::string& MutableString();
    detail::ArrayBuffer& MutableArray();
    // Appends to a String value's own text (unsharing it first), growing the
    // room geometrically and counting the growth against the value budget.
    void AppendString(std::string_view tail);

    // A copy of an inline value over an inline one: the checks of assignment,
    // which nothing needs to release or retain, left to the caller.
    [[gnu::always_inline]] void AssignInline(const Variant& other) noexcept {
        type_ = other.type_;
        payload_ = other.payload_;
    }

    // Scalars set in place; cheaper than assigning a new Variant. The whole
    // payload is written, so that a copy reading it next does not wait on a
    // partial store.
    [[gnu::always_inline]] void SetInt(int32_t v) noexcept {
        if (IsShared()) ReleaseShared();
        type_ = varInteger;
        payload_.i64 = v;
    }
    [[gnu::always_inline]] void SetDouble(double v) noexcept {
        if (IsShared()) ReleaseShared();
        type_ = varDouble;
        payload_.f64 = v;
    }
    [[gnu::always_inline]] void SetBool(bool v) noexcept {
        if (IsShared()) ReleaseShared();
        type_ = varBoolean;
        payload_.i64 = v;
    }
    // The same over a value the caller knows to be inline: no test, nothing
    // to release.
    [[gnu::always_inline]] void SetInlineInt(int32_t v) noexcept {
        type_ = varInteger;
        payload_.i64 = v;
    }
    [[gnu::always_inline]] void SetInlineDouble(double v) noexcept {
        type_ = varDouble;
        payload_.f64 = v;
    }
    [[gnu::always_inline]] void SetInlineBool(bool v) noexcept {
        type_ = varBoolean;
        payload_.i64 = v;
    }

private:
    friend Variant VarArrayCreate(int32_t, int32_t, TVarType);

    Variant(TVarType type, int64_t bits) noexcept : type_(type) { payload_.i64 = bits; }

    // Strings (8, 256) and arrays (0x2000 and up) live in shared buffers;
    // every other code in use is below 256.
    bool IsShared() const noexcept { return type_ >= varString || type_ == varOleStr; }
    void Retain() const noexcept;
    void ReleaseShared() noexcept;
    void AssignShared(const Variant& other) noexcept;
    static void ReleaseArray(detail::ArrayBuffer* buffer) noexcept;

    TVarType type_;
    union Payload {
        int64_t i64;
        int32_t i32;
        int16_t i16;
        uint8_t u8;
        float f32;
        double f64;
        bool b;
        detail::StringBuffer* str;
        detail::WideBuffer* wide;
        detail::ArrayBuffer* array;
    } payload_;
};

static_assert(sizeof(Variant) == 16, "Variant is a 16-byte value");

inline Variant Variant::FromDouble(double v) noexcept {
    Variant r(varDouble, 0);
    r.payload_.f64 = v;
    return r;
}

inline Variant Variant::FromBool(bool v) noexcept { return Variant(varBoolean, v ? 1 : 0); }

// The classic routines over Variant.
inline TVarType VarType(const Variant& v) noexcept { return v.Type(); }
inline void VarClear(Variant& v) noexcept { v.Clear(); }
// The destination becomes an independent copy of the source, arrays included.
inline void VarCopy(Variant& dest, const Variant& source) noexcept { dest = source; }
bool VarIsNumeric(const Variant& v) noexcept;

inline Variant VarFromInt(int32_t v) noexcept { return Variant::FromInt(v); }
inline Variant VarFromReal(double v) noexcept { return Variant::FromDouble(v); }
inline Variant VarFromBool(bool v) noexcept { return Variant::FromBool(v); }
inline Variant VarFromLStr(std::string text) { return Variant::FromString(std::move(text)); }

// Conversions; a value that does not convert raises EConvertError
// "Could not convert variant of type (%s) into type (%s)", or the
// conversion error of StrToInt / StrToFloat for a text.
int32_t VarToInt(const Variant& v);
double VarToReal(const Variant& v);
bool VarToBool(const Variant& v);
std::string VarToLStr(const Variant& v);
// As VarToLStr, but Null gives the empty text.
std::string VarToStr(const Variant& v);
// The framework's name of a type code, as conversion messages show it.
std::string VarTypeName(TVarType type);
// Raises the conversion error above for a value of type `from` that cannot
// become `to` (a type name, or a list of them).
[[noreturn]] void VarCastError(TVarType from, std::string_view to);

// One-dimensional arrays. Element access outside the bounds raises
// ERangeError "Variant array index out of bounds"; use on a value that is not
// an array raises EInvalidOperation "Variant is not an array".
Variant VarArrayCreate(int32_t lowBound, int32_t highBound, TVarType elementType);
void VarArrayRedim(Variant& v, int32_t highBound);
Variant VarArrayGet(const Variant& v, int32_t index);
const Variant& VarArrayRef(const Variant& v, int32_t index);
void VarArrayPut(Variant& v, const Variant& value, int32_t index);
int32_t VarArrayLowBound(const Variant& v, int32_t dim);
int32_t VarArrayHighBound(const Variant& v, int32_t dim);

}  // namespace fw

SCRIPT_API_END
