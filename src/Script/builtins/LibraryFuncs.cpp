// Numeric, string and date functions. Each applies a framework routine to
// the argument values; FORMAT cuts its format text into one piece per
// argument itself.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "Script/builtins/Builtins.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/DateTime.h"
#include "Script/framework/Exception.h"
#include "Script/framework/FloatMath.h"
#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/TextSearch.h"
#include "Script/framework/ValueBudget.h"

namespace Script {

namespace {

inline TVarExpr& VarArg(const TArgs& args, int i) { return *static_cast<TVarExpr*>(args[i]); }

// The text of a value without copying it when it already is a String; other
// kinds are converted into the caller's scratch string.
inline std::string_view TextOf(const fw::Variant& v, std::string& scratch) {
    if (v.Type() == fw::varString) return v.StringValue();
    scratch = fw::VarToLStr(v);
    return scratch;
}

inline int32_t IntOf(const fw::Variant& v) {
    return v.Type() == fw::varInteger ? v.IntValue() : fw::VarToInt(v);
}

// ROUND and TRUNC keep the low 32 bits of the 64-bit result; going through
// uint32_t makes that a defined modular conversion.
inline int32_t Low32(int64_t v) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Texts longer than this are cut before FORMAT hands them on, as the classic
// short-string argument did.
constexpr size_t kMaxFormatText = 255;

// One FORMAT argument by the exact type of its value. Integers of 8 and 16
// bits format as Integers and a wide text as its Latin-1 text, since they
// carry the same kind of value; Booleans, Single, Currency, Date, Empty,
// Null and arrays have no format argument and raise the conversion error.
fw::FormatArg FormatArgOf(const fw::Variant& v, std::string& scratch) {
    switch (v.Type()) {
        case fw::varInteger: return fw::FormatArg(static_cast<int>(v.IntValue()));
        case fw::varSmallint: return fw::FormatArg(static_cast<int>(v.SmallintValue()));
        case fw::varByte: return fw::FormatArg(static_cast<int>(v.ByteValue()));
        case fw::varDouble: return fw::FormatArg(v.DoubleValue());
        case fw::varString:
            return fw::FormatArg(std::string_view(v.StringValue()).substr(0, kMaxFormatText));
        case fw::varOleStr:
            scratch = fw::VarToLStr(v);
            return fw::FormatArg(std::string_view(scratch).substr(0, kMaxFormatText));
        default:
            fw::VarCastError(v.Type(), "Integer, Double or String");
    }
}

// Appends one piece formatted with its argument. A piece holds at most one
// "%", at pct. The plain directives %d with an Integer and %s with a String,
// which loops use most, are written straight into the result, exactly as
// Format writes them; everything else goes through Format.
void AppendPiece(std::string& out, std::string_view piece, size_t pct, const fw::Variant& value,
                 std::string& scratch) {
    if (pct + 1 < piece.size() && piece[pct] == '%') {
        const char type = piece[pct + 1];
        if ((type == 'd' || type == 'D') && value.Type() == fw::varInteger) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, value.IntValue()).ptr;
            fw::AppendValueText(out, piece.substr(0, pct));
            out.append(digits, end);
            fw::AppendValueText(out, piece.substr(pct + 2));
            return;
        }
        if ((type == 's' || type == 'S') && value.Type() == fw::varString) {
            fw::AppendValueText(out, piece.substr(0, pct));
            out.append(std::string_view(value.StringValue()).substr(0, kMaxFormatText));
            fw::AppendValueText(out, piece.substr(pct + 2));
            return;
        }
    }
    const fw::FormatArg arg = FormatArgOf(value, scratch);
    const std::string text = fw::Format(piece, std::span<const fw::FormatArg>(&arg, 1));
    // One directive makes at most a few MiB; the pieces together are checked
    // as the result grows.
    fw::ReserveString(uint64_t(out.size()) + text.size());
    fw::AppendValueText(out, text);
}

}  // namespace

void TRoundFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result.SetInt(Low32(fw::Round(fw::VarToReal(args.Value(0)))));
}

void TTruncFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result.SetInt(Low32(fw::Trunc(fw::VarToReal(args.Value(0)))));
}

void TIntFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarFromReal(fw::Int(fw::VarToReal(args.Value(0))));
}

void TFracFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarFromReal(fw::Frac(fw::VarToReal(args.Value(0))));
}

void TLengthFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    const fw::Variant& v = args.Value(0);
    if (VT2AT(v.Type()) & atString) {  // the kind of the argument's value
        std::string scratch;
        result.SetInt(static_cast<int32_t>(TextOf(v, scratch).size()));
    } else {
        // High bound + 1 in unsigned arithmetic: a host may hand in an array
        // whose high bound is the largest Integer.
        const uint32_t high = static_cast<uint32_t>(fw::VarArrayHighBound(v, 1));
        result.SetInt(static_cast<int32_t>(high + 1u));
    }
}

// The current text of a VAR String argument.
static std::string TargetText(TVarExpr& target) {
    fw::Variant current;
    target.Eval(current);
    if (current.Type() == fw::varString) return fw::CopyValueText(current.StringValue());
    return fw::VarToLStr(current);
}

void TInsertFunc::Evaluate(const TArgs& args, fw::Variant&) {
    TVarExpr& target = VarArg(args, 1);
    std::string text = TargetText(target);
    const int32_t index = IntOf(args.Value(2));
    std::string scratch;
    fw::Insert(TextOf(args.Value(0), scratch), text, index);
    target.SetValue(fw::VarFromLStr(std::move(text)));
}

void TDeleteFunc::Evaluate(const TArgs& args, fw::Variant&) {
    TVarExpr& target = VarArg(args, 0);
    std::string text = TargetText(target);
    const int32_t count = IntOf(args.Value(2));
    const int32_t index = IntOf(args.Value(1));
    fw::Delete(text, index, count);
    target.SetValue(fw::VarFromLStr(std::move(text)));
}

void TCopyFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    std::string scratch;
    const std::string_view s = TextOf(args.Value(0), scratch);
    result = fw::VarFromLStr(fw::Copy(s, IntOf(args.Value(1)), IntOf(args.Value(2))));
}

void TPosFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    std::string subScratch, textScratch;
    const std::string_view sub = TextOf(args.Value(0), subScratch);
    const std::string_view text = TextOf(args.Value(1), textScratch);
    result.SetInt(fw::Pos(sub, text));
}

void TStrToIntFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    std::string scratch;
    result.SetInt(fw::StrToInt(TextOf(args.Value(0), scratch)));
}

void TIntToStrFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarFromLStr(fw::IntToStr(IntOf(args.Value(0))));
}


// Every argument is formatted with its own piece of the format text: the
// first piece runs from the start up to the second "%", every later one
// from its "%" up to the next, and the last to the end. Offsets into the
// one format text stand for the two shrinking copies of the classic
// routine: the search copy always starts p characters after the format copy.
void TFormatFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    std::string formatScratch;
    const std::string_view format = TextOf(args.Value(0), formatScratch);
    const size_t size = format.size();

    const size_t first = fw::FindText("%", format);
    size_t p = first == std::string_view::npos ? 0 : first + 1;
    size_t fOff = 0;  // start of the format copy
    size_t sOff = p;  // start of the search copy

    std::string out;
    std::string argScratch;
    for (int i = 1; i < args.Count(); ++i) {
        size_t q;
        const size_t next = sOff < size ? fw::FindText("%", format.substr(sOff)) : std::string_view::npos;
        if (next != std::string_view::npos)
            q = next + 1;
        else
            q = (sOff < size ? size - sOff : 0) + 1;

        const size_t length = q + p - 1;
        const std::string_view piece = fOff < size ? format.substr(fOff, length) : std::string_view();
        // With p = 0 the piece holds no "%"; pct is then past its end.
        AppendPiece(out, piece, p == 0 ? piece.size() : p - 1, args.Value(i), argScratch);

        fOff += length;
        sOff += q;
        p = 1;
    }
    result = fw::VarFromLStr(std::move(out));
}

void TNowFunc::Evaluate(const TArgs&, fw::Variant& result) { result = fw::VarFromReal(fw::Now()); }

void TFormatDateTimeFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    const double when = fw::VarToReal(args.Value(1));
    std::string scratch;
    const std::string_view format = TextOf(args.Value(0), scratch);
    result = fw::VarFromLStr(fw::FormatDateTime(format, when));
}

void TCopyrightFunc::Evaluate(const TArgs&, fw::Variant&) {
    fw::ShowMessage("Script 1.0\n\rCopyright (c) the Script authors");
}

}  // namespace Script
