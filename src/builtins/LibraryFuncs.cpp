// Numeric, string and date functions.

#include "builtins/Builtins.h"
#include "errors/ScriptExceptions.h"

namespace Script {

namespace {
// Throws on every call, and [[noreturn]] lets the bodies below end with it. The caller passes its
// own Name for the %s, so a Name of POS gives "Function POS is not available yet".
[[noreturn]] void NotAvailable(const std::string& name) {
    throw ERTE(fw::Format("Function %s is not available yet", {name}));
}
}  // namespace

// These bodies throw before touching the arguments or the result. When the call comes through
// TFunction::Eval, the argument types have been checked and the by-value arguments evaluated by
// then, so a wrong type or a failing argument is reported first.
void TRoundFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TTruncFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TIntFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TFracFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TLengthFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TInsertFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TDeleteFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TCopyFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TPosFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TStrToIntFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TIntToStrFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TFormatFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TNowFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TFormatDateTimeFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }
void TCopyrightFunc::Evaluate(const TArgs&, fw::Variant&) { NotAvailable(Name); }

}  // namespace Script
