#include "Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Console.h"
#include "Script/framework/TreeView.h"

namespace tscript {

void TCrLfWriter::Append(std::string_view piece) {
    size_t i = 0;
    while (i < piece.size()) {
        if (pendingCr_) {
            pendingCr_ = false;
            text_ += "\r\n";
            if (piece[i] == '\n') ++i;
            continue;
        }
        // Runs without a line break go in whole.
        size_t end = i;
        while (end < piece.size() && piece[end] != '\r' && piece[end] != '\n') ++end;
        text_.append(piece, i, end - i);
        if (end == piece.size()) break;
        if (piece[end] == '\r') pendingCr_ = true;
        else text_ += "\r\n";
        i = end + 1;
    }
}

void TCrLfWriter::Finish() {
    if (pendingCr_) text_ += "\r\n";
    pendingCr_ = false;
}

std::string ToCrLf(std::string_view content) {
    std::string text;
    text.reserve(content.size() + content.size() / 16);
    TCrLfWriter writer(text);
    writer.Append(content);
    writer.Finish();
    return text;
}

Source Source::FromText(std::string name, std::string_view content) {
    Source source;
    source.name = std::move(name);
    source.text = ToCrLf(content);
    return source;
}

std::optional<Source> Source::Load(const std::string& path, size_t maxLength, std::string& error) {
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
    auto fail = [&](std::string message) -> std::optional<Source> {
        error = name + ": " + std::move(message);
        if (!useStdin) ::close(fd);
        return std::nullopt;
    };
    const std::string tooLarge = "too large: a script may have at most " + std::to_string(maxLength) + " characters";
    Source source;
    source.name = name;
    TCrLfWriter writer(source.text);
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            writer.Append(std::string_view(chunk, static_cast<size_t>(n)));
            if (source.text.size() > maxLength) return fail(tooLarge);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR || gInterrupted) {
            return fail(errno == EINTR ? std::string("interrupted") : std::strerror(errno));
        }
    }
    if (!useStdin) ::close(fd);
    writer.Finish();
    if (source.text.size() > maxLength) return fail(tooLarge);
    return source;
}

void PrintTree(Script::TScript& script, Output& out) {
    fw::TTreeView view;
    script.ShowTree(view);
    fw::WriteTreeViewText(view, [&](std::string_view piece) {
        out.Write(piece);
        return !out.Failed();
    });
}

}  // namespace tscript
