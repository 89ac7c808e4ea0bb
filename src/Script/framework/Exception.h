#pragma once
// The framework's exception hierarchy. Every error the framework or the
// package raises derives from Exception, whose what() is its Message().

#include <exception>
#include <initializer_list>
#include <string>

#include "Script/framework/Format.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The formatted construction: the message is Format(format, args).
    Exception(const std::string& format, std::initializer_list<FormatArg> args)
        : message_(Format(format, args)) {}

    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text or value that does not convert to the type asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside the bounds of a list or an array.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// An operation that the operands' types do not support.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// Integer division (DIV, MOD) by zero.
class EDivByZero : public Exception {
public:
    using Exception::Exception;
};

// Floating-point division by zero.
class EZeroDivide : public Exception {
public:
    using Exception::Exception;
};

// An integer operation whose result does not fit.
class EIntOverflow : public Exception {
public:
    using Exception::Exception;
};

// A floating-point operation without a valid result (NaN, infinity,
// a value outside the target range).
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

}  // namespace fw

SCRIPT_API_END
