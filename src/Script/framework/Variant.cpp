/*
 * Gives a tagged value its sharing, its conversions and its bounds-checked one-dimensional arrays.
 * Copying a text or array value only raises the reference count of its buffer; MutableString and
 * MutableArray swap a shared buffer for a private copy before a write, and appending, resizing and
 * element stores go through them. Storage is charged to the value budget, and each buffer's
 * charged field records the amount its destructor returns, so that field has to agree with what
 * was really charged whenever a buffer can be deleted. The conversions switch on the type code and
 * raise a cast error where no rule applies.
 */
#include "Script/framework/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Script/framework/Exception.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/ValueBudget.h"

namespace fw {

namespace {

[[noreturn]] void CastError(TVarType from, TVarType to) { VarCastError(from, VarTypeName(to)); }

[[noreturn]] void NotAnArray() { throw EInvalidOperation("Variant is not an array"); }

// Works on 16-bit units, not characters: U+00E9 becomes the byte 0xE9, while a character stored as
// a surrogate pair becomes two question marks.
std::string WideToLatin1(const std::u16string& w) {
    std::string out;
    out.reserve(w.size());
    for (char16_t c : w) out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

// Float to 32-bit integer, rounding half to even as the classic cast does;
// values outside the range raise instead of invoking undefined behaviour.
int32_t RoundToInt32(double d, TVarType from) {
    // NaN has to go here, because both range comparisons below are false for it and it would reach
    // the cast.
    if (!std::isfinite(d)) CastError(from, varInteger);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(d);
    // Tested after rounding: 2147483647.4 has become 2147483647 and passes, 2147483647.5 has
    // become 2147483648 and raises. Both limits are exact in a double.
    if (r < -2147483648.0 || r > 2147483647.0) CastError(from, varInteger);
    return static_cast<int32_t>(r);
}

// Arrays beyond this many elements are refused rather than exhausting memory.
constexpr int64_t kMaxArrayLength = int64_t(1) << 26;

void CheckBounds(int32_t low, int32_t high) {
    // A high bound one below the low bound is the empty array, so 5..4 passes and 5..3 raises. The
    // 64-bit arithmetic keeps the widest int32 bounds from overflowing.
    if (int64_t(high) < int64_t(low) - 1 || int64_t(high) - low + 1 > kMaxArrayLength)
        throw ERangeError("Invalid variant array bounds (%d..%d)", {low, high});
}

// Empty elements up to count, in room reserved for them; a stop on the way
// leaves the elements as they were.
void GrowElements(std::vector<Variant>& elements, size_t count) {
    // The caller passes a count no smaller than the present size, since the unsigned difference
    // below would wrap otherwise.
    const size_t from = elements.size();
    try {
        ForEachWorkSlice(count - from, [&](size_t at, size_t n) { elements.resize(from + at + n); });
    } catch (...) {
        elements.resize(from);
        throw;
    }
}

double CurrencyToDouble(int64_t scaled) { return static_cast<double>(scaled) / 10000.0; }

// The bytes the heap takes for a block of n bytes: glibc's malloc keeps a
// size word beside each block and rounds to 16 bytes, 32 at the least. A
// value of small blocks (a chain of one-element arrays) holds about half as
// much again as its blocks' sizes; other allocators round alike.
constexpr uint64_t HeapBlockBytes(uint64_t n) noexcept {
    // Adding 8 for the size word and 15 to round up, 24 bytes take 32 and 25 bytes take 48.
    const uint64_t block = (n + 8 + 15) & ~uint64_t(15);
    return block < 32 ? 32 : block;
}

// What a buffer counts against the value budget: its own block and the
// block of its characters, which a short text does without (it sits in the
// string itself), or of its elements. A charge is kept in 32 bits; only a
// string of more than 4 GiB of room, which no default budget allows, counts
// less.
template <typename Buffer, typename Text>
uint32_t TextCharge(const Text& text) {
    uint64_t bytes = HeapBlockBytes(sizeof(Buffer));
    // An empty Text's capacity is the room inside the string object itself, so a larger one means
    // a separate block. Capacity counts rather than size, and one unit is added for the
    // terminator.
    if (text.capacity() > Text().capacity())
        bytes += HeapBlockBytes((uint64_t(text.capacity()) + 1) * sizeof(typename Text::value_type));
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

uint32_t ArrayCharge(uint64_t elements) {
    // Below 2^26 elements (CheckBounds), so this fits.
    const uint64_t header = HeapBlockBytes(sizeof(detail::ArrayBuffer));
    // Three elements of 16 bytes are 48 bytes, which take a block of 64 on top of the header.
    return static_cast<uint32_t>(elements == 0 ? header : header + HeapBlockBytes(elements * sizeof(Variant)));
}

// A new string buffer around text, counted against the budget.
template <typename Buffer, typename Text>
Buffer* NewTextBuffer(Text&& text) {
    if (text.size() > kMaxStringLength) RefuseValue(TValueLimit::StringLength);
    // Measured before the move below, which takes the characters' block away from text.
    const uint32_t charge = TextCharge<Buffer>(text);
    ChargeValueBytes(charge);
    try {
        return new Buffer{{1}, charge, std::forward<Text>(text)};
    } catch (...) {
        // No buffer exists whose destructor could return the charge, so it is undone by hand. Once
        // the buffer is built, its destructor has that duty.
        UnchargeValueBytes(charge);
        throw;
    }
}

}  // namespace

namespace detail {
// A buffer deleted before its charge was made still has 0 in charged and returns nothing; the
// error paths of the array functions rely on this.
StringBuffer::~StringBuffer() { UnchargeValueBytes(charged); }
WideBuffer::~WideBuffer() { UnchargeValueBytes(charged); }
ArrayBuffer::~ArrayBuffer() { UnchargeValueBytes(charged); }
}  // namespace detail

// The private constructor sets the full 8-byte payload to zero before the narrow member is
// written; FromByte and FromSingle build their values the same way.
Variant Variant::FromSmallint(int16_t v) noexcept {
    Variant r(varSmallint, 0);
    r.payload_.i16 = v;
    return r;
}

Variant Variant::FromByte(uint8_t v) noexcept {
    Variant r(varByte, 0);
    r.payload_.u8 = v;
    return r;
}

Variant Variant::FromSingle(float v) noexcept {
    Variant r(varSingle, 0);
    r.payload_.f32 = v;
    return r;
}

// The caller has already scaled the number: 1.5 comes in as 15000.
Variant Variant::FromCurrencyScaled(int64_t scaled) noexcept { return Variant(varCurrency, scaled); }

Variant Variant::FromDate(double v) noexcept {
    Variant r(varDate, 0);
    r.payload_.f64 = v;
    return r;
}

Variant Variant::FromString(std::string text) {
    // Made before r exists, so a refusal leaves no String value with a null buffer to destroy. The
    // buffer starts with one reference, which r takes over without Retain.
    detail::StringBuffer* buffer = NewTextBuffer<detail::StringBuffer>(std::move(text));
    Variant r(varString, 0);
    r.payload_.str = buffer;
    return r;
}

Variant Variant::FromWide(std::u16string text) {
    detail::WideBuffer* buffer = NewTextBuffer<detail::WideBuffer>(std::move(text));
    Variant r(varOleStr, 0);
    r.payload_.wide = buffer;
    return r;
}

void Variant::AssignShared(const Variant& other) noexcept {
    if (this == &other) return;
    const TVarType type = other.type_;
    const Payload payload = other.payload_;
    // Retained before Clear: in a := a[0] a text held only by the element goes from 1 to 2,
    // freeing the array brings it back to 1, and this value owns that last reference.
    if (other.IsShared()) other.Retain();
    Clear();
    type_ = type;
    payload_ = payload;
}

// Call only on a shared type, since whatever is not a text is treated as an array. Relaxed order
// is enough, because the value being copied holds a reference and the count cannot reach zero
// meanwhile.
void Variant::Retain() const noexcept {
    if (type_ == varString)
        payload_.str->refs.fetch_add(1, std::memory_order_relaxed);
    else if (type_ == varOleStr)
        payload_.wide->refs.fetch_add(1, std::memory_order_relaxed);
    else
        payload_.array->refs.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
// acquire-release order makes writes by former holders visible before the delete. The value ends
// up Empty, so a caller that stores a new payload must set the type again.
void Variant::ReleaseShared() noexcept {
    if (type_ == varString) {
        if (payload_.str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete payload_.str;
    } else if (type_ == varOleStr) {
        if (payload_.wide->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete payload_.wide;
    } else {
        if (payload_.array->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ReleaseArray(payload_.array);
    }
    type_ = varEmpty;
}

// An array may hold arrays nested to any depth (A[0] := A, repeated), so
// deleting a buffer must not release its elements by recursion. Each buffer
// whose last reference goes is put on a list instead, its array elements
// detached from it first; nothing is allocated, so release cannot fail.
void Variant::ReleaseArray(detail::ArrayBuffer* buffer) noexcept {
    // Expects a buffer whose count has already dropped to zero. If A holds B and C, and B holds D,
    // the list frees them in the order A, C, B, D.
    buffer->nextReleased = nullptr;
    while (buffer) {
        for (Variant& element : buffer->elements) {
            if (!element.IsArray()) continue;
            detail::ArrayBuffer* inner = element.payload_.array;
            // Marked empty so that the vector's destructor does not release inner a second time.
            element.type_ = varEmpty;
            if (inner->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                // Linked in right behind the current buffer, which stays the head until its
                // elements are done.
                inner->nextReleased = buffer->nextReleased;
                buffer->nextReleased = inner;
            }
        }
        // Read before the delete, as the link lives in the buffer itself.
        detail::ArrayBuffer* next = buffer->nextReleased;
        delete buffer;  // what is left are scalars and texts
        buffer = next;
    }
}

// Call only on a String value. A count of 1 means this value is the sole holder and may write in
// place.
std::string& Variant::MutableString() {
    if (payload_.str->refs.load(std::memory_order_acquire) != 1) {
        ReserveString(payload_.str->text.size());
        // The copy is complete before the old reference is dropped, so a refusal leaves the value
        // unchanged.
        auto* copy = NewTextBuffer<detail::StringBuffer>(CopyValueText(payload_.str->text));
        ReleaseShared();
        type_ = varString;
        payload_.str = copy;
    }
    return payload_.str->text;
}

void Variant::AppendString(std::string_view tail) {
    std::string& text = MutableString();
    detail::StringBuffer& buffer = *payload_.str;
    const uint64_t size = uint64_t(text.size()) + tail.size();
    // Checked before any growth, so a refused append leaves the characters as they were.
    if (size > kMaxStringLength) RefuseValue(TValueLimit::StringLength);
    if (size > text.capacity()) {
        // S + S: the tail lives in the room about to be replaced.
        if (tail.data() >= text.data() && tail.data() <= text.data() + text.size()) {
            // The copy lies outside text, so the nested call cannot come back here and the
            // recursion is one level deep.
            const std::string copy(tail);
            AppendString(copy);
            return;
        }
        // Doubling keeps a run of appends linear.
        const uint64_t room = std::max<uint64_t>(size, 2 * uint64_t(text.capacity()));
        ReserveValueBytes(room - text.capacity());
        // reserve moves the old characters in one go, which is kept to texts of at most
        // kWorkSlice. Longer ones are copied by AppendValueText into a new string that is swapped
        // in when complete, so a throw on the way leaves text untouched.
        if (text.size() <= kWorkSlice) {
            text.reserve(room);
        } else {
            std::string grown;
            grown.reserve(room);
            AppendValueText(grown, text);
            text.swap(grown);
        }
        // Taken from the capacity actually obtained, which may exceed room; only the difference
        // from the earlier charge is settled.
        const uint32_t charge = TextCharge<detail::StringBuffer>(text);
        if (charge > buffer.charged) {
            try {
                ChargeValueBytes(charge - buffer.charged);
            } catch (...) {
                // The tail is not appended yet, so the text keeps its old content; the new room is
                // offered back and charged keeps its former amount.
                text.shrink_to_fit();
                throw;
            }
        } else {
            // Reached when the buffer was charged for at least as much as it has now, for instance
            // after a refused growth shrank its room.
            UnchargeValueBytes(buffer.charged - charge);
        }
        buffer.charged = charge;
    }
    // The room exists by now, so nothing is reallocated, and a tail that lies inside text stays
    // valid while it is copied behind the old end.
    text.append(tail);
}

detail::ArrayBuffer& Variant::MutableArray() {
    if (payload_.array->refs.load(std::memory_order_acquire) != 1) {
        // Based on the number of elements, so the copy does not take over spare capacity.
        const uint32_t charge = ArrayCharge(payload_.array->elements.size());
        ReserveValueBytes(charge);
        auto copy = std::make_unique<detail::ArrayBuffer>();
        ChargeValueBytes(charge);
        // Set only once the charge has succeeded. If a later step throws, the unique_ptr deletes
        // the copy and its destructor returns the amount.
        copy->charged = charge;
        copy->lowBound = payload_.array->lowBound;
        copy->elementType = payload_.array->elementType;
        const std::vector<Variant>& elements = payload_.array->elements;
        copy->elements.reserve(elements.size());
        ForEachWorkSlice(elements.size(), [&](size_t at, size_t count) {
            // Copies one level only: nested arrays and texts are shared with the original and get
            // unshared when they are written themselves.
            copy->elements.insert(copy->elements.end(), elements.begin() + at, elements.begin() + at + count);
        });
        // ReleaseShared resets the type to Empty, and an array's code also carries its element
        // type, so it is saved first.
        TVarType type = type_;
        ReleaseShared();
        type_ = type;
        payload_.array = copy.release();
    }
    return *payload_.array;
}

// Judges by type code alone: Boolean, Date and texts that spell a number give false.
bool VarIsNumeric(const Variant& v) noexcept {
    switch (v.Type()) {
        case varSmallint: case varInteger: case varSingle: case varDouble:
        case varCurrency: case varByte:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void VarCastError(TVarType from, std::string_view to) {
    throw EConvertError("Could not convert variant of type (%s) into type (%s)", {VarTypeName(from), to});
}

std::string VarTypeName(TVarType type) {
    // The mask strips the array bit, so 0x200C becomes 0x000C and reads "Array Variant".
    if (type & varArray) return "Array " + VarTypeName(type & varTypeMask);
    switch (type) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "Smallint";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varBoolean: return "Boolean";
        case varVariant: return "Variant";
        case varByte: return "Byte";
        case varString: return "String";
        default: return "Unknown";
    }
}

int32_t VarToInt(const Variant& v) {
    switch (v.Type()) {
        case varEmpty: return 0;
        case varSmallint: return v.SmallintValue();
        case varInteger: return v.IntValue();
        case varByte: return v.ByteValue();
        // True is -1 as a number, here and in VarToReal.
        case varBoolean: return v.BoolValue() ? -1 : 0;
        case varSingle: return RoundToInt32(v.SingleValue(), varSingle);
        case varDouble: return RoundToInt32(v.DoubleValue(), varDouble);
        case varDate: return RoundToInt32(v.DoubleValue(), varDate);
        // A scaled 25000 is 2.5 and rounds to 2.
        case varCurrency: return RoundToInt32(CurrencyToDouble(v.CurrencyScaled()), varCurrency);
        case varString:
        case varOleStr: {
            std::string text = v.Type() == varString ? v.StringValue() : WideToLatin1(v.WideValue());
            int32_t i = 0;
            if (TryStrToInt(text, i)) return i;
            double d = 0;
            // Text that does not parse as an integer gets a second try as a real number, so one
            // read as 3.5 gives 4. A result out of range is reported with the text's type, not as
            // Double.
            if (TryStrToFloat(text, d, FormatSettings().DecimalSeparator)) return RoundToInt32(d, v.Type());
            CastError(v.Type(), varInteger);
        }
        // Null and arrays end here, as they do in VarToReal and VarToBool.
        default: CastError(v.Type(), varInteger);
    }
}

double VarToReal(const Variant& v) {
    switch (v.Type()) {
        case varEmpty: return 0.0;
        case varSmallint: return v.SmallintValue();
        case varInteger: return v.IntValue();
        case varByte: return v.ByteValue();
        case varBoolean: return v.BoolValue() ? -1.0 : 0.0;
        case varSingle: return v.SingleValue();
        case varDouble:
        case varDate: return v.DoubleValue();
        case varCurrency: return CurrencyToDouble(v.CurrencyScaled());
        case varString:
        case varOleStr: {
            std::string text = v.Type() == varString ? v.StringValue() : WideToLatin1(v.WideValue());
            double d = 0;
            if (TryStrToFloat(text, d, FormatSettings().DecimalSeparator)) return d;
            CastError(v.Type(), varDouble);
        }
        default: CastError(v.Type(), varDouble);
    }
}

bool VarToBool(const Variant& v) {
    switch (v.Type()) {
        case varEmpty: return false;
        case varBoolean: return v.BoolValue();
        case varSmallint: case varInteger: case varByte:
            return VarToInt(v) != 0;
        case varSingle: case varDouble: case varDate: case varCurrency:
            // Compared without rounding, so a Double of 0.4 is true although VarToInt turns it
            // into 0.
            return VarToReal(v) != 0.0;
        case varString:
        case varOleStr: {
            std::string text = v.Type() == varString ? v.StringValue() : WideToLatin1(v.WideValue());
            // Upper-casing makes the two words match in any case; other texts have to parse as a
            // number, where nonzero is true.
            std::string upper = UpperCase(text);
            if (upper == "TRUE") return true;
            if (upper == "FALSE") return false;
            double d = 0;
            if (TryStrToFloat(text, d, FormatSettings().DecimalSeparator)) return d != 0.0;
            CastError(v.Type(), varBoolean);
        }
        default: CastError(v.Type(), varBoolean);
    }
}

std::string VarToLStr(const Variant& v) {
    switch (v.Type()) {
        case varEmpty: return std::string();
        case varSmallint: case varInteger: case varByte:
            return IntToStr(VarToInt(v));
        case varBoolean: return v.BoolValue() ? "True" : "False";
        case varSingle: return FloatToStr(v.SingleValue());
        case varDouble: return FloatToStr(v.DoubleValue());
        case varDate: return FloatToStr(v.DoubleValue());
        case varCurrency: return FloatToStr(CurrencyToDouble(v.CurrencyScaled()));
        case varString: return v.StringValue();
        case varOleStr: return WideToLatin1(v.WideValue());
        // Null and arrays raise here, whereas Empty gave an empty text above.
        default: CastError(v.Type(), varString);
    }
}

std::string VarToStr(const Variant& v) {
    if (v.Type() == varNull) return std::string();
    return VarToLStr(v);
}

Variant VarArrayCreate(int32_t lowBound, int32_t highBound, TVarType elementType) {
    CheckBounds(lowBound, highBound);
    // Bounds 1..3 give three elements, 0..-1 none.
    const auto count = static_cast<size_t>(int64_t(highBound) - lowBound + 1);
    const uint32_t charge = ArrayCharge(count);
    ReserveValueBytes(charge);
    auto* buffer = new detail::ArrayBuffer;
    buffer->lowBound = lowBound;
    buffer->elementType = elementType;
    try {
        ChargeValueBytes(charge);
        buffer->charged = charge;
        // Reserves exactly what was charged, so GrowElements fills the room without reallocating.
        buffer->elements.reserve(count);
        GrowElements(buffer->elements, count);
    } catch (...) {
        // The destructor returns the charge if it was made, or 0 if the charge itself was refused.
        delete buffer;
        throw;
    }
    // The element type is recorded, not enforced: elements start Empty and VarArrayPut stores a
    // value of any type unconverted.
    Variant r(static_cast<TVarType>(varArray | elementType), 0);
    r.payload_.array = buffer;
    return r;
}

void VarArrayRedim(Variant& v, int32_t highBound) {
    if (!v.IsArray()) NotAnArray();
    int32_t low = v.ArrayValue().lowBound;
    CheckBounds(low, highBound);
    const auto count = static_cast<size_t>(int64_t(highBound) - low + 1);
    // Unshared before the capacity is looked at, because a private copy has its own capacity and
    // charge.
    detail::ArrayBuffer& a = v.MutableArray();
    if (count > a.elements.capacity()) {
        // Room for growth by half again, so that growing by one element at a
        // time stays linear, unless the budget holds only what is asked for.
        size_t room = std::max(count, std::min<size_t>(a.elements.capacity() + a.elements.capacity() / 2,
                                                       size_t(kMaxArrayLength)));
        // With capacity 8 and 9 elements wanted, room is 12; if the charge for 12 exceeds what the
        // budget has left, it falls back to 9. A budget already over its ceiling counts as having
        // nothing left.
        if (CurrentValueBudget() &&
            ArrayCharge(room) - a.charged > static_cast<uint64_t>(std::max<int64_t>(0, ValueCeiling() - HeldValueBytes())))
            room = count;
        const uint32_t charge = ArrayCharge(room);
        ReserveValueBytes(charge - a.charged);
        ChargeValueBytes(charge - a.charged);
        try {
            a.elements.reserve(room);
        } catch (...) {
            // Only the added part is undone; a.charged still holds the amount for the old room.
            UnchargeValueBytes(charge - a.charged);
            throw;
        }
        a.charged = charge;
    }
    if (count > a.elements.size()) GrowElements(a.elements, count);
    else a.elements.resize(count);
}

// The reference points into the array's buffer, so it must not be used after the array is resized,
// released or replaced; VarArrayGet returns a separate value instead.
const Variant& VarArrayRef(const Variant& v, int32_t index) {
    if (!v.IsArray()) NotAnArray();
    const auto& a = v.ArrayValue();
    // Subtracted in 64 bits, so an index and low bound at opposite ends of the int32 range cannot
    // wrap into a valid offset.
    int64_t offset = int64_t(index) - a.lowBound;
    if (offset < 0 || offset >= static_cast<int64_t>(a.elements.size()))
        throw ERangeError("Variant array index out of bounds");
    return a.elements[static_cast<size_t>(offset)];
}

Variant VarArrayGet(const Variant& v, int32_t index) { return VarArrayRef(v, index); }

void VarArrayPut(Variant& v, const Variant& value, int32_t index) {
    if (!v.IsArray()) NotAnArray();
    // Checked before unsharing, so a bad index raises without copying the array.
    int64_t offset = int64_t(index) - v.ArrayValue().lowBound;
    if (offset < 0 || offset >= static_cast<int64_t>(v.ArrayValue().elements.size()))
        throw ERangeError("Variant array index out of bounds");
    // Take the value first: it may share the very buffer being unshared.
    Variant copy = value;
    // For a[0] := a, copy raises the count to 2, which makes MutableArray give v a new buffer; the
    // element then holds the old one and no cycle arises.
    v.MutableArray().elements[static_cast<size_t>(offset)] = std::move(copy);
}

int32_t VarArrayLowBound(const Variant& v, int32_t dim) {
    if (!v.IsArray()) NotAnArray();
    // Arrays have a single dimension, numbered from 1.
    if (dim != 1) throw ERangeError("Variant array dimension out of bounds");
    return v.ArrayValue().lowBound;
}

int32_t VarArrayHighBound(const Variant& v, int32_t dim) {
    if (!v.IsArray()) NotAnArray();
    if (dim != 1) throw ERangeError("Variant array dimension out of bounds");
    const auto& a = v.ArrayValue();
    // Low bound 5 with three elements gives 7, and an empty array gives one less than its low
    // bound. CheckBounds accepted the high bound as an int32, so the result fits.
    return static_cast<int32_t>(a.lowBound + static_cast<int64_t>(a.elements.size()) - 1);
}

}  // namespace fw
