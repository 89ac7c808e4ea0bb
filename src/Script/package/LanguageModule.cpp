/*
 * Finds a translation file beside the loaded library, parses it, puts its texts in force over the
 * built-in messages and can later take them back. LoadLanguageModule turns the library path and
 * the locale into candidate names, takes the first file it can read and records the texts it set
 * in a single TLoaded. The mutex in that record covers loading, releasing and asking for the file
 * name, and ReleaseLocked works from the record alone. LoadMessageFile shares the reader and the
 * parser but leaves no record for a later release.
 */
#include "Script/package/LanguageModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Script/framework/CharCase.h"
#include "Script/framework/Format.h"

namespace Script {
namespace {

// Reading stops here without an error, so a longer file is used up to this point.
constexpr size_t kMaxFileSize = 1 << 20;

// The mutex guards both other fields, which are filled and cleared together; an empty file means
// that nothing is loaded.
struct TLoaded {
    std::mutex mutex;
    std::string file;
    // What the module put in force, to take back exactly that on release.
    std::vector<std::pair<TMessageId, std::string>> texts;
};

TLoaded& Loaded() {
    // Built on first use, so it is ready even when a static initialiser in another source file
    // triggers the loading.
    static TLoaded loaded;
    return loaded;
}

// A line's key: a message's numeric id or its identifier.
const TMessageEntry* MessageOfKey(std::string_view key) {
    int32_t id = 0;
    // An empty key, or one with any character other than a digit, is looked up as an identifier.
    bool numeric = !key.empty();
    for (char c : key)
        if (c < '0' || c > '9') numeric = false;
    if (!numeric) return FindMessage(key);
    // Six digits give at most 999999, so the sum below cannot overflow. Leading zeros count
    // towards the length.
    if (key.size() > 6) return nullptr;
    for (char c : key) id = id * 10 + (c - '0');
    return FindMessage(id);
}

// A width or precision as Format reads it, from i on: none, or digits up
// to its bound.
bool ReadWidth(std::string_view text, size_t& i) {
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so a long run of digits is refused before value can overflow.
        if (value > fw::kMaxFormatWidth) return false;
    }
    return true;
}

// The conversion letters of a text's format directives, in order, read as
// Format reads them; false for a text that Format refuses whatever its
// arguments (an unknown type, a width beyond the bound, a '%' at the end),
// and for a directive with an index or a '*', whose arguments cannot be
// matched up.
bool Placeholders(std::string_view text, std::string& letters) {
    // For example, "%-10.2f of %s" gives the letters "fs", and "50%%" gives none.
    letters.clear();
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] != '%') continue;
        // Steps past the '%' and then past a '-' flag; each later read tests i against n again
        // because the text may end anywhere.
        if (++i < n && text[i] == '-') ++i;
        if (!ReadWidth(text, i)) return false;
        if (i < n && text[i] == '.' && !ReadWidth(text, ++i)) return false;
        if (i >= n) return false;
        const char c = fw::AsciiLower(text[i]);
        if (c == '%') continue;  // a percent sign, whatever its width
        // An index's ':' and a '*' are not in this list, so those directives are refused here.
        if (std::string_view("duxefgnmsp").find(c) == std::string_view::npos) return false;
        letters += c;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// On failure contents may hold part of the file, so callers must use it only when the result is
// true.
bool ReadFile(const std::string& path, std::string& contents) {
    // Non-blocking, so that a FIFO in place of the file cannot hang loading.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Checks the opened descriptor and not the path, so the file tested is the one that is read.
    // Directories, FIFOs and devices are refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    contents.clear();
    char buffer[8192];
    while (ok && contents.size() < kMaxFileSize) {
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxFileSize - contents.size()));
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Takes back what the module set; the caller holds the lock.
void ReleaseLocked(TLoaded& loaded) {
    for (const auto& [id, text] : loaded.texts) {
        // An id given twice in the file is recorded twice. The earlier text no longer matches and
        // is skipped; the later one, still in force, is taken back.
        if (LoadStr(id) != text) continue;  // replaced by the host since
        if (const TMessageEntry* e = FindMessage(id)) SetMessageText(id, e->Text);
    }
    // With the record empty, a second release does nothing.
    loaded.texts.clear();
    loaded.file.clear();
}

}  // namespace

TMessageFile ParseMessageFile(std::string_view contents) {
    TMessageFile result;
    if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
    std::string expected, found;
    while (!contents.empty()) {
        size_t end = contents.find('\n');
        // On a last line without a line feed, end is npos and substr takes all that is left.
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') continue;
        // Searches the untrimmed line so that the text keeps its outer spaces. Only the first '='
        // splits, so the text may contain more of them.
        size_t eq = line.find('=');
        const TMessageEntry* entry = eq == std::string_view::npos ? nullptr : MessageOfKey(Trim(line.substr(0, eq)));
        std::string_view text = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        // The entry is tested first because the next call reads its text. Letters must agree in
        // order too: "%s at %d" gives "sd" and "%d at %s" gives "ds", so such a line is ignored.
        if (!entry || !Placeholders(entry->Text, expected) || !Placeholders(text, found) || found != expected) {
            ++result.IgnoredLines;
            continue;
        }
        // Repeated ids are kept in file order, so the last one wins when the texts are set in
        // turn.
        result.Texts.emplace_back(entry->Id, std::string(text));
    }
    return result;
}

std::vector<std::string> LanguageSuffixes(std::string_view locale) {
    // The suffix becomes part of a file name, so a value that could lead to another directory is
    // refused whole, before anything is cut off.
    if (locale.find('/') != std::string_view::npos || locale.find("..") != std::string_view::npos) return {};
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return {};
    }
    std::vector<std::string> suffixes{std::string(name)};
    size_t sep = name.find_first_of("_-");
    // A value that starts with the separator has no language part, so "_DE" yields only itself and
    // no empty suffix.
    if (sep != std::string_view::npos && sep > 0) suffixes.emplace_back(name.substr(0, sep));
    return suffixes;
}

std::string MessageLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value) return value;
    }
    return std::string();
}

std::string PackageFileName() {
    Dl_info info{};
    // Looks up this function's own address, which lies in the library that holds the package.
    // dladdr returns 0 on failure.
    if (::dladdr(reinterpret_cast<void*>(&PackageFileName), &info) == 0 || !info.dli_fname) return std::string();
    return info.dli_fname;
}

std::vector<std::string> LanguageModuleCandidates(const std::string& libraryPath, std::string_view locale) {
    std::vector<std::string> result;
    if (libraryPath.empty()) return result;
    size_t slash = libraryPath.rfind('/');
    // A path without a slash means the current directory. For a file directly under the root dir
    // is empty, and the "/" added below still gives a correct path.
    std::string dir = slash == std::string::npos ? std::string(".") : libraryPath.substr(0, slash);
    std::string base = slash == std::string::npos ? libraryPath : libraryPath.substr(slash + 1);
    size_t so = base.find(".so");
    // Cuts a version such as ".so.1" back to ".so"; a name without ".so" is used whole.
    if (so != std::string::npos) base.resize(so + 3);
    for (const auto& suffix : LanguageSuffixes(locale)) result.push_back(dir + "/" + base + "." + suffix);
    return result;
}

int LoadMessageFile(const std::string& path) {
    std::string contents;
    if (!ReadFile(path, contents)) return -1;
    TMessageFile file = ParseMessageFile(contents);
    for (const auto& [id, text] : file.Texts) SetMessageText(id, text);
    // Counts accepted lines, repeated ids included; 0 means the file was read but no line was
    // usable.
    return static_cast<int>(file.Texts.size());
}

bool LoadLanguageModule() {
    TLoaded& loaded = Loaded();
    std::lock_guard<std::mutex> lock(loaded.mutex);
    // Done before the search, so when no file is found the messages are back to their built-in
    // texts and not left in the former language.
    ReleaseLocked(loaded);
    for (const auto& path : LanguageModuleCandidates(PackageFileName(), MessageLocale())) {
        std::string contents;
        if (!ReadFile(path, contents)) continue;
        TMessageFile file = ParseMessageFile(contents);
        for (const auto& [id, text] : file.Texts) SetMessageText(id, text);
        // Moved only after the loop above has read the texts; from here on they are the record
        // that release works from.
        loaded.texts = std::move(file.Texts);
        loaded.file = path;
        // The first readable file ends the search, even if none of its lines was usable.
        return true;
    }
    return false;
}

void ReleaseLanguageModule() {
    TLoaded& loaded = Loaded();
    std::lock_guard<std::mutex> lock(loaded.mutex);
    ReleaseLocked(loaded);
}

std::string LanguageModuleFile() {
    TLoaded& loaded = Loaded();
    std::lock_guard<std::mutex> lock(loaded.mutex);
    // The copy is made while the lock is still held, so the caller's string is not affected by a
    // later load or release.
    return loaded.file;
}

}  // namespace Script
