#pragma once
// Memo model: a multi-line edit's line list without the control. Its text is
// the lines joined with CR LF, which is how positions in a script loaded
// from a memo count line breaks.

#include <string>
#include <string_view>
#include <vector>

#include "Script/framework/Component.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

class TStrings {
public:
    int Count() const noexcept { return static_cast<int>(lines_.size()); }
    // Line i, counted from 0; raises ERangeError outside 0..Count()-1.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, std::string line);

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() noexcept { lines_.clear(); }

    // The lines, each followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a break at the very end starts no new line.
    void SetText(std::string_view text);

private:
    std::vector<std::string> lines_;
};

class TMemo : public TComponent {
public:
    explicit TMemo(TComponent* owner = nullptr) : TComponent(owner) {}
    const char* ClassName() const override { return "TMemo"; }

    TStrings& Lines() noexcept { return lines_; }
    const TStrings& Lines() const noexcept { return lines_; }

private:
    TStrings lines_;
};

}  // namespace fw

SCRIPT_API_END
