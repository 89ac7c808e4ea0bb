// The language resource module: message files in the user's language.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "Script/package/LanguageModule.h"
#include "Script/package/Package.h"

namespace {

using namespace Script;

TEST(LanguageModule, SuffixesFromLocaleValues) {
    struct Case {
        const char* locale;
        std::vector<std::string> suffixes;
    };
    // Anything from '.' or '@' on is cut off, then the full name comes before the language alone.
    // The result becomes part of a file name, so values with slashes, backslashes, blanks or
    // double dots give no suffix at all. "_DE" has no language before the underscore and yields
    // only itself.
    const Case cases[] = {
        {"de_DE.UTF-8", {"de_DE", "de"}},
        {"de_DE@euro", {"de_DE", "de"}},
        {"de", {"de"}},
        {"fr-CA", {"fr-CA", "fr"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
        {".UTF-8", {}},
        {"_DE", {"_DE"}},
        {"../de", {}},
        {"de/../../etc", {}},
        {"de_DE.UTF-8/x", {}},
        {"de..x", {}},
        {"de DE", {}},
        {"de\\DE", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageSuffixes(c.locale), c.suffixes) << '"' << c.locale << '"';

    // The version after ".so" is dropped before the suffix is added, and the more specific file is
    // tried first.
    EXPECT_EQ(LanguageModuleCandidates("/opt/lib/libScript.so.1", "de_DE.UTF-8"),
              (std::vector<std::string>{"/opt/lib/libScript.so.de_DE", "/opt/lib/libScript.so.de"}));
    // A library name without a directory is looked up in the current one, spelled out as "./".
    EXPECT_EQ(LanguageModuleCandidates("libScript.so", "de"), std::vector<std::string>{"./libScript.so.de"});
    EXPECT_TRUE(LanguageModuleCandidates("", "de").empty());
    EXPECT_NE(PackageFileName().find("libScript.so"), std::string::npos) << PackageFileName();
}

TEST(LanguageModule, ParseTakesGoodLinesAndIgnoresMalformedOnes) {
    // The good lines also cover a leading byte order mark, both kinds of line break, blanks around
    // a key, and keys given either as number or as identifier.
    const std::string contents =
        "\xEF\xBB\xBF"
        "# comment\r\n"
        "; comment\n"
        "\n"
        "   \n"
        "65507=Name erwartet\r\n"
        " cpeSemiExpected =\";\" erwartet.\n"
        "65502=Syntaxfehler: %s [Position %d]\n"
        "no equals sign\n"
        "99999=unknown id\n"
        "cpeNoSuchMessage=unknown identifier\n"
        "=no key\n"
        "65519=Funktion %d nicht gefunden\n"   // %d where the text has %s
        "65519=Funktion nicht gefunden\n"      // a placeholder lost
        "65531=Index %1:s %0:d\n"              // indexed directives
        // Directives that Format refuses whatever the argument.
        "65496=Konstante %--s\n"
        "65496=Konstante %6-s\n"
        "65496=Konstante %.6.s\n"
        "65496=Konstante %1048577s\n"          // wider than Format allows
        "65496=Konstante %.99999999999999999999s\n"
        "65496=Konstante %s %\n"
        "65496=Konstante %1048576s\n"          // as wide as it allows
        "65531=Index (%s[%5d]) = 100%%\n"
        "65533=DANN erwartet.";                // last line without a break
    TMessageFile file = ParseMessageFile(contents);
    // Texts come in file order. Several lines share the key 65496, and only the last is accepted;
    // the refused ones leave no entry.
    std::vector<std::pair<TMessageId, std::string>> expected = {
        {cpeNameExpected, "Name erwartet"},
        {cpeSemiExpected, "\";\" erwartet."},
        {msgSyntaxError, "Syntaxfehler: %s [Position %d]"},
        {cpeInvalidHexConstant, "Konstante %1048576s"},
        {rteBadIndex, "Index (%s[%5d]) = 100%%"},
        {cpeThenExpected, "DANN erwartet."},
    };
    EXPECT_EQ(file.Texts, expected);
    // Four lines have no usable key, three do not match the placeholders of the built-in text and
    // six hold directives that Format refuses: 4 + 3 + 6 = 13. Comments and blank lines are not
    // counted.
    EXPECT_EQ(file.IgnoredLines, 13);

    // Binary junk never fails.
    std::string junk;
    // 7919 is odd, so each run of 256 steps produces every byte value once, line breaks and '='
    // included, and the junk is the same on every run.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    EXPECT_NO_THROW(ParseMessageFile(junk));
}

class MessageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("script_lang_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // Message texts belong to the whole process; without the reset, later tests would see the
        // texts loaded here.
        ResetMessageTexts();
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& contents) {
        std::string path = (dir / name).string();
        // Binary mode writes the line breaks exactly as given. The temporary stream closes at the
        // end of the statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::filesystem::path dir;
};

TEST_F(MessageFileTest, LoadPutsTextsInForce) {
    std::string path = Write("msgs", "65502=Syntaxfehler: %s [Stelle %d]\n65507=Name erwartet\nbad\n");
    // The result counts the texts taken; the line "bad" is skipped without failing the load.
    EXPECT_EQ(LoadMessageFile(path), 2);
    EXPECT_EQ(ESyntaxError(LoadStr(cpeNameExpected), 5).Message(), "Syntaxfehler: Name erwartet [Stelle 5]");
    EXPECT_EQ(LoadStr(cpeSemiExpected), "\";\" expected.") << "built-in where the file has none";
}

TEST_F(MessageFileTest, UnreadableFilesChangeNothing) {
    EXPECT_EQ(LoadMessageFile((dir / "missing").string()), -1);
    EXPECT_EQ(LoadMessageFile(dir.string()), -1) << "a directory";
    std::string fifo = (dir / "fifo").string();
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a blocking
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadMessageFile(fifo), -1) << "a FIFO, without blocking";
    EXPECT_EQ(LoadStr(cpeNameExpected), "Name expected");
}

// The module proper: a file next to the library, found through the locale,
// taken at load time and given back at unload.
class LanguageModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Serves as a language name that no real module should have, and differs between processes
        // running at once.
        suffix = "xx" + std::to_string(::getpid());
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(var);
            // Keeps "not set" apart from "set to empty", so that TearDown can restore either
            // state.
            saved.emplace_back(var, value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::string lib = PackageFileName();
        // Keeps the directory with its slash. Without a slash rfind returns npos, and npos + 1
        // wraps to 0, which leaves the prefix empty.
        file = lib.substr(0, lib.rfind('/') + 1) + "libScript.so." + suffix;
        std::ofstream(file, std::ios::binary) << "cpeNameExpected=Name erwartet\nmalformed\n";
    }
    void TearDown() override {
        // The file and the variables are put right before the package starts again; otherwise
        // Initialize would pick up the test's module once more.
        std::remove(file.c_str());
        for (const auto& [var, value] : saved)
            value ? ::setenv(var.c_str(), value->c_str(), 1) : ::unsetenv(var.c_str());
        Finalize();
        ResetMessageTexts();
        Initialize();
    }

    std::string suffix, file;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(LanguageModuleFixture, LoadedWithThePackageAndReleasedWithIt) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", (suffix + "_YY.UTF-8").c_str(), 1);  // falls back to the language alone
    // The locale is read during Initialize, so the package has to be stopped and started for the
    // new variables to count. The empty LC_ALL is passed over, and of the two candidates only the
    // one without "_YY" exists.
    Finalize();
    Initialize();
    EXPECT_EQ(LanguageModuleFile(), file);
    EXPECT_EQ(LoadStr(cpeNameExpected), "Name erwartet");
    Finalize();
    EXPECT_EQ(LoadStr(cpeNameExpected), "Name expected");
    EXPECT_EQ(LanguageModuleFile(), "");

    // LC_ALL wins over the others; a locale that names another directory is
    // not followed.
    ::setenv("LC_ALL", ("../src/" + suffix).c_str(), 1);
    // LC_MESSAGES still names the existing module, but LC_ALL is set and decides alone. Its
    // slashes rule out any suffix, so nothing is loaded.
    Initialize();
    EXPECT_EQ(LanguageModuleFile(), "");
    EXPECT_EQ(LoadStr(cpeNameExpected), "Name expected");
}

TEST_F(LanguageModuleFixture, ReleaseKeepsTextsTheHostReplacedSince) {
    ::setenv("LC_ALL", suffix.c_str(), 1);
    ASSERT_TRUE(LoadLanguageModule());
    // Replaces a text that came from the module. The release below takes back only what the module
    // itself still has in force, so this one must not fall back to the built-in text.
    SetMessageText(cpeNameExpected, "host text");
    ReleaseLanguageModule();
    EXPECT_EQ(LoadStr(cpeNameExpected), "host text");
}

}  // namespace
