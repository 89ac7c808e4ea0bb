#pragma once
// Format: the framework's directive language for composing texts,
//   %[index:][-][width][.precision]type
// The format text is always interpreted by this routine, never handed to a
// C formatting function.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

// One argument of Format, as the classic open array of constants carries it.
class FormatArg {
public:
    enum class Kind : uint8_t { Integer, Int64, Float, String, Pointer, Boolean, Char };

    FormatArg(int v) noexcept : kind_(Kind::Integer) { int_ = v; }
    FormatArg(long v) noexcept : kind_(Kind::Int64) { int_ = v; }
    FormatArg(long long v) noexcept : kind_(Kind::Int64) { int_ = v; }
    FormatArg(unsigned v) noexcept : kind_(Kind::Int64) { int_ = v; }
    FormatArg(unsigned long v) noexcept : kind_(Kind::Int64) { int_ = static_cast<int64_t>(v); }
    FormatArg(unsigned long long v) noexcept : kind_(Kind::Int64) { int_ = static_cast<int64_t>(v); }
    FormatArg(double v) noexcept : kind_(Kind::Float) { float_ = v; }
    FormatArg(bool v) noexcept : kind_(Kind::Boolean) { int_ = v; }
    FormatArg(char v) noexcept : kind_(Kind::Char) { int_ = static_cast<unsigned char>(v); }
    FormatArg(const char* v) noexcept : kind_(Kind::String), str_(v) {}
    FormatArg(std::string_view v) noexcept : kind_(Kind::String), str_(v) {}
    FormatArg(const std::string& v) noexcept : kind_(Kind::String), str_(v) {}
    FormatArg(const void* v) noexcept : kind_(Kind::Pointer) { ptr_ = v; }

    Kind GetKind() const noexcept { return kind_; }
    int64_t AsInt() const noexcept { return int_; }
    double AsFloat() const noexcept { return float_; }
    std::string_view AsString() const noexcept { return str_; }
    const void* AsPointer() const noexcept { return ptr_; }

private:
    Kind kind_;
    union {
        int64_t int_;
        double float_;
        const void* ptr_;
    };
    std::string_view str_;
};

// The largest width or precision a directive may ask for; a larger one is
// refused rather than allocated: one directive could otherwise ask for
// gigabytes.
constexpr int64_t kMaxFormatWidth = 1 << 20;

// Raises EConvertError "Format '%s' invalid or incompatible with argument"
// for a directive that does not suit its argument or lacks one.
std::string Format(std::string_view format, std::span<const FormatArg> args);
inline std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace fw

SCRIPT_API_END
