/*
 * Turns a string, a file or standard input into a Source whose line breaks are CR LF, and prints
 * compiled trees. FromText converts its string in one call, while Load passes chunks of up to 64
 * KiB through a TMemoTextWriter and ends with Finish. Load closes a descriptor it opened before
 * returning, but leaves standard input open.
 */
#include "Source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Console.h"
#include "Script/framework/TreeView.h"

namespace tscript {

namespace {

// A long text is written once and read by the compile; in pages of 2 MiB
// it costs a few page faults instead of one per 4 KiB. Only advice: where
// the system has no such pages, nothing changes.
void AskForHugePages(char* start, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    // The range is rounded inward to whole 2 MiB pages: 6 MiB starting at 3 MiB gives 4 to 8 MiB,
    // and 1 MiB starting there gives nothing.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + size) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

}  // namespace

Source Source::FromText(std::string name, std::string_view content) {
    Source source;
    source.name = std::move(name);
    source.text = fw::MemoText(content);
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
    // Zeroed so that after a failed fstat the S_ISREG test below is false and no room is reserved.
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
    // A file's size is known: room for all of it at once, not by doubling.
    if (S_ISREG(info.st_mode) && info.st_size > 0 && static_cast<uint64_t>(info.st_size) <= maxLength) {
        source.text.reserve(static_cast<size_t>(info.st_size));
        AskForHugePages(source.text.data(), source.text.capacity());
    }
    fw::TMemoTextWriter writer(source.text);
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            writer.Append(std::string_view(chunk, static_cast<size_t>(n)));
            // Measured on the converted text, which can outgrow the file: five lines of "a" and LF
            // are 10 bytes but 15 characters.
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
        // False once a write has failed, which ends the walk early.
        return !out.Failed();
    });
}

}  // namespace tscript
