#pragma once
// A minimal JSON writer for the playground's answers. Texts are the
// language's ISO 8859-1 bytes; every byte outside printable ASCII is written
// as a \u escape of the same code point, so an answer is plain ASCII and
// JavaScript reads each byte back as one character.

#include <cstdint>
#include <string>
#include <string_view>

namespace playground {

class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }

    // The key of the next value in an object.
    JsonWriter& Key(std::string_view key) {
        Separate();
        Quoted(key);
        out_ += ':';
        afterKey_ = true;
        return *this;
    }

    JsonWriter& String(std::string_view text) {
        Separate();
        Quoted(text);
        return *this;
    }
    JsonWriter& Number(int64_t value) {
        Separate();
        out_ += std::to_string(value);
        return *this;
    }
    JsonWriter& Bool(bool value) {
        Separate();
        out_ += value ? "true" : "false";
        return *this;
    }
    // A value that is JSON already.
    JsonWriter& Raw(std::string_view json) {
        Separate();
        out_.append(json);
        return *this;
    }
    JsonWriter& Null() {
        Separate();
        out_ += "null";
        return *this;
    }

    const std::string& Text() const noexcept { return out_; }

private:
    JsonWriter& Open(char c) {
        Separate();
        out_ += c;
        first_ = true;
        return *this;
    }
    JsonWriter& Close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    // A comma before every value but the first of its container and one
    // that follows its key.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_ && !out_.empty()) out_ += ',';
        first_ = false;
    }
    void Quoted(std::string_view text) {
        static const char kHex[] = "0123456789abcdef";
        out_ += '"';
        for (char ch : text) {
            auto byte = static_cast<unsigned char>(ch);
            if (byte == '"' || byte == '\\') {
                out_ += '\\';
                out_ += ch;
            } else if (byte < 0x20 || byte >= 0x7F) {
                out_ += "\\u00";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0xF];
            } else {
                out_ += ch;
            }
        }
        out_ += '"';
    }

    std::string out_;
    bool first_ = true;
    bool afterKey_ = false;
};

}  // namespace playground
