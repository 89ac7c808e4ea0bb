#include "Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Console.h"
#include "framework/TreeView.h"

namespace tscript {

Source::Source(Source&& other) noexcept : name(std::move(other.name)), text(std::move(other.text)) {
    memo.Lines() = std::move(other.memo.Lines());
}

Source& Source::operator=(Source&& other) noexcept {
    name = std::move(other.name);
    text = std::move(other.text);
    memo.Lines() = std::move(other.memo.Lines());
    return *this;
}

std::string ToCrLf(std::string_view content) {
    std::string text;
    text.reserve(content.size() + content.size() / 16);
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\r') {
            if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
            text += "\r\n";
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

Source Source::FromText(std::string name, std::string_view content) {
    Source source;
    source.name = std::move(name);
    source.text = ToCrLf(content);
    source.memo.Lines().SetText(source.text);
    return source;
}

std::optional<Source> Source::Load(const std::string& path, std::string& error) {
    const bool useStdin = path == "-";
    const std::string name = useStdin ? "<stdin>" : path;
    int fd = useStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!useStdin) ::close(fd);
        error = name + ": is a directory";
        return std::nullopt;
    }
    std::string content;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            content.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR || gInterrupted) {
            error = name + ": " + (errno == EINTR ? std::string("interrupted") : std::strerror(errno));
            if (!useStdin) ::close(fd);
            return std::nullopt;
        }
    }
    if (!useStdin) ::close(fd);
    return FromText(name, content);
}

Location Source::Locate(int position) const {
    const fw::TStrings& lines = memo.Lines();
    if (position < 1) return {};
    if (lines.Count() == 0) return {1, 1};
    int line = Script::TScript::LineOfPos(memo, position);
    int column = Script::TScript::ColOfPos(memo, position);
    if (line < 0) {
        // past the last line: the end of the text
        line = lines.Count() - 1;
        column = static_cast<int>(lines[line].size()) + 1;
    } else if (column < 1 && line > 0) {
        // on the CR LF that ends the line before
        --line;
        column = static_cast<int>(lines[line].size()) + 1;
    } else if (column < 1) {
        column = 1;
    }
    return {line + 1, column};
}

const std::string& Source::Line(int n) const { return memo.Lines()[n - 1]; }

std::string RenderTree(Script::TScript& script) {
    fw::TTreeView view;
    script.ShowTree(view);
    return fw::TreeViewText(view);
}

}  // namespace tscript
