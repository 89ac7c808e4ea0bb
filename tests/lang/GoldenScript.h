#pragma once
// Reads a language test script into its cases, each with the output, the
// error and the exit status it expects. The format is described in
// README.md next to this file.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace langtest {

struct Case {
    std::string name;                 // what follows "// ---"; empty for the first case
    int firstLine = 1;                // the line of the file where the case's text begins
    std::string text;                 // the case's lines, with CR LF line breaks as a memo gives them
    std::vector<std::string> output;  // the lines the case writes to standard output, in order
    std::string error;                // "LINE:COL: MESSAGE", or "MESSAGE" alone; empty when it runs through
    int exitCode = 0;
};

namespace detail {

// Whether line holds marker; rest is then what follows it, less one blank.
inline bool After(std::string_view line, std::string_view marker, std::string& rest) {
    const size_t at = line.find(marker);
    if (at == std::string_view::npos) return false;
    std::string_view tail = line.substr(at + marker.size());
    if (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    rest.assign(tail);
    return true;
}

inline int ExitCode(const std::string& text) {
    size_t used = 0;
    int code = -1;
    try {
        code = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || code < 0) throw std::runtime_error("an exit status that is no number");
    return code;
}

}  // namespace detail

// Throws std::runtime_error naming the line of a marker it cannot use.
inline std::vector<Case> ReadCases(std::string_view content) {
    std::vector<Case> cases(1);
    std::vector<std::optional<int>> exits(1);
    int number = 0;
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.rfind("// ---", 0) == 0) {
            Case next;
            std::string_view name = line.substr(6);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            next.name.assign(name);
            next.firstLine = number + 1;
            cases.push_back(std::move(next));
            exits.emplace_back();
            continue;
        }
        Case& current = cases.back();
        if (number > current.firstLine) current.text += "\r\n";
        current.text.append(line);

        try {
            std::string rest;
            if (detail::After(line, "// expect:", rest)) current.output.push_back(rest);
            if (detail::After(line, "// error:", rest)) {
                if (!current.error.empty()) throw std::runtime_error("a second error in one case");
                if (rest.empty()) throw std::runtime_error("an error without its message");
                current.error = rest;
            }
            if (detail::After(line, "// exit:", rest)) exits.back() = detail::ExitCode(rest);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
    }
    for (size_t i = 0; i < cases.size(); ++i) cases[i].exitCode = exits[i].value_or(cases[i].error.empty() ? 0 : 1);
    // A file that begins with a separator has no first case.
    if (cases.size() > 1 && cases.front().text.find_first_not_of("\r\n") == std::string::npos)
        cases.erase(cases.begin());
    return cases;
}

}  // namespace langtest
