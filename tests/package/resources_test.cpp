// The resources built into the package and the readers of their records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/errors/ScriptExceptions.h"
#include "Script/package/Package.h"
#include "Script/package/Resources.h"

namespace {

using namespace Script;

// Little-endian, as in a DIB header: 80 02 00 00 gives 128 + 512 = 640. The caller must make sure
// that four bytes are there from at on.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Resources, NamesByType) {
    EXPECT_EQ(ResourceNames("BITMAP"), (std::vector<std::string>{"TSCRIPT", "TFUNCS", "TFUNC"}));
    EXPECT_EQ(ResourceNames("ICON"), (std::vector<std::string>{"MAINICON"}));
    EXPECT_EQ(ResourceNames("RCDATA"), (std::vector<std::string>{"DESCRIPTION", "PACKAGEINFO"}));
    EXPECT_EQ(ResourceNames("VERSION"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ResourceNames("STRING"), (std::vector<std::string>{"4091", "4092", "4093", "4094", "4095", "4096"}));
    EXPECT_EQ(FindResource("bitmap", "tscript").data(), FindResource("BITMAP", "TSCRIPT").data());
    EXPECT_TRUE(FindResource("BITMAP", "TFOO").empty());
    EXPECT_TRUE(FindResource("ICON", "TSCRIPT").empty());

    unsigned long size = 1;
    EXPECT_EQ(Script_FindResource("BITMAP", "TFUNC", &size), FindResource("BITMAP", "TFUNC").data());
    EXPECT_EQ(size, 392u);
    EXPECT_EQ(Script_FindResource(nullptr, "TFUNC", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(Resources, IconIsA32By32SixteenColourDibWithMask) {
    auto icon = FindResource("ICON", "MAINICON");
    // Header, 16 colours of 4 bytes, 32 rows of 16 bytes for the pixels and 32 rows of 4 bytes for
    // the one-bit mask.
    ASSERT_EQ(icon.size(), 40u + 64u + 512u + 128u);
    EXPECT_EQ(U32(icon, 4), 32u);
    EXPECT_EQ(U32(icon, 8), 64u) << "pixels and mask";
    EXPECT_EQ(icon[14], 4u);
    // The image size in the header counts pixels and mask together: 512 + 128.
    EXPECT_EQ(U32(icon, 20), 640u);
    // The top-left corner is transparent; rows are stored bottom-up, so the
    // top row's mask is the last one.
    EXPECT_EQ(icon[icon.size() - 4] & 0x80, 0x80);
}

TEST(Resources, DescriptionPackageInfoAndVersion) {
    EXPECT_EQ(PackageDescription(), "Script Components");

    auto info = ReadPackageInfo(FindResource("RCDATA", "PACKAGEINFO"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Flags, uint32_t(pfDesignOnly));
    EXPECT_EQ(info->Requires, std::vector<std::string>{"vcl40"});
    std::vector<std::string> units;
    for (const auto& unit : info->Contains) units.push_back(unit.Name);
    // This is the order of the record, with the main unit first. The unit table of the loaded
    // package has the same names in dependency order.
    EXPECT_EQ(units, (std::vector<std::string>{"Script", "Tokenizer", "ScriptExceptions", "SysInit", "ScriptTypes"}));
    EXPECT_EQ(info->Contains[0].Flags & ufMainUnit, ufMainUnit);
    for (size_t i = 1; i < info->Contains.size(); ++i) EXPECT_EQ(info->Contains[i].Flags & ufMainUnit, 0);

    auto version = ReadVersionInfo(FindResource("VERSION", "1"));
    ASSERT_TRUE(version.has_value());
    const uint16_t one[4] = {1, 0, 0, 0};
    EXPECT_TRUE(std::equal(one, one + 4, version->FileVersion));
    EXPECT_TRUE(std::equal(one, one + 4, version->ProductVersion));
    EXPECT_FALSE(version->Fields.empty());
    for (const auto& [key, value] : version->Fields) EXPECT_EQ(value, "") << key;
}

// A reader given any cut of a record refuses it instead of reading past it.
TEST(Resources, ReadersRefuseTruncatedRecords) {
    auto info = FindResource("RCDATA", "PACKAGEINFO");
    auto version = FindResource("VERSION", "1");
    // The cuts run from no bytes to one byte short of the whole, so a record is accepted only when
    // its last byte is there.
    for (size_t n = 0; n < info.size(); ++n) EXPECT_FALSE(ReadPackageInfo(info.first(n)).has_value()) << n;
    for (size_t n = 0; n < version.size(); ++n) EXPECT_FALSE(ReadVersionInfo(version.first(n)).has_value()) << n;
    // A count far beyond the bytes that follow.
    const uint8_t huge[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 'a', 0};
    // FF FF FF 7F is the count 2147483647, with three bytes behind it.
    EXPECT_FALSE(ReadPackageInfo(huge).has_value());
}

TEST(Resources, StringTableHoldsEveryMessage) {
    for (const auto& entry : MessageTable()) EXPECT_EQ(LoadResString(entry.Id), entry.Text) << entry.Identifier;
    // Any id of the package's blocks that no message uses (all of them are
    // in use at present).
    auto used = [](int32_t id) {
        for (const auto& entry : MessageTable())
            if (entry.Id == id) return true;
        return false;
    };
    for (int32_t id = 65456; id < 65536; ++id)
        if (!used(id)) {
            EXPECT_EQ(LoadResString(id), "") << "a free id of a block: " << id;
        }
    EXPECT_EQ(LoadResString(100), "") << "a block the table lacks";
    EXPECT_EQ(LoadResString(-1), "");
    // Replaced texts are the message table's business, not the resource's.
    SetMessageText(cpeNameExpected, "Name erwartet");
    EXPECT_EQ(LoadResString(cpeNameExpected), "Name expected");
    ResetMessageTexts();
}

}  // namespace
