/*
 * Lays out the package's resources as byte arrays and reads such bytes back. The pictures, the
 * description and the package and version records are encoded during compilation, while the string
 * blocks are built from the message table on first use. Table() gathers them into one list of
 * typed, named spans, and the lookups search that list. LoadResString and PackageDescription
 * decode what a lookup finds; ReadPackageInfo and ReadVersionInfo work on bytes the caller hands
 * them. Writers and readers share the record layouts, so a field changed in one must change in the
 * other.
 */
#include "Script/package/Resources.h"

#include <array>
#include <cstddef>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"
#include "Script/package/Units.h"

namespace Script {
namespace {

// The pictures, one hex digit per pixel as an index into the palette below,
// top row first; '.' marks a transparent pixel of the icon.
// 0 black  4 navy  7 silver  8 gray  9 red  C blue  F white
constexpr std::array<std::string_view, 24> kTScriptArt = {
    "777777777777777777777777",
    "777000000000000000777777",
    "7770FFFFFFFFFFFFF0077777",
    "7770FFFFFFFFFFFFF0F07777",
    "7770FF44444FFFFFF0FF0777",
    "7770FFFFFFFFFFFFF0000077",
    "7770FFF4444444FFFFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FFF44444FFFFFFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FFFFF444444444FFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FFFFF4444444FFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FFF444FFFFFFFFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FF44444FFFFFFFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FF9999999999FFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "7770FFFFFFFFFFFFFFFFF077",
    "777000000000000000000077",
    "777788888888888888888877",
    "777777777777777777777777",
};

constexpr std::array<std::string_view, 24> kTFuncsArt = {
    "777777777777777777777777",
    "777777777777777777777777",
    "770000000000000000000777",
    "770444444444444444444077",
    "770CCCCCCCCCCCCCCCCCC077",
    "770C00000000000000000077",
    "7700CCCCCCCCCCCCCCCCCC07",
    "7704C0000000000000000C07",
    "7704C0FFFFFFFFFFFFFF0C07",
    "7704C0FFFF000FFFFFFF0C07",
    "7704C0FFF0FFF0FFFFFF0C07",
    "7704C0FFF0FFFFFFFFFF0C07",
    "7704C0FF00000FFFFFFF0C07",
    "7704C0FFF0FFFFF0F0FF0C07",
    "7704C0FFF0FFFFFF0FFF0C07",
    "7704C0FFF0FFFFF0F0FF0C07",
    "7704C0FFF0FFFFFFFFFF0C07",
    "7704C0FFFFFFFFFFFFFF0C07",
    "7704C0000000000000000C07",
    "7704CCCCCCCCCCCCCCCCCC07",
    "770444444444444444444407",
    "777000000000000000000007",
    "777777777777777777777777",
    "777777777777777777777777",
};

constexpr std::array<std::string_view, 24> kTFuncArt = {
    "777777777777777777777777",
    "777777777777777777777777",
    "777777777777777777777777",
    "777777777777777777777777",
    "777777777000777777777777",
    "777777770777077777777777",
    "777777770777777777777777",
    "777777770777777777777777",
    "777777000007777777777777",
    "777777770777777777777777",
    "777777770777700777777777",
    "777777770777077777777777",
    "777777770770777777777777",
    "777777770770799779977777",
    "777777770770777997777777",
    "777777770770777997777777",
    "777777770770799779977777",
    "777777770777077777777777",
    "777777770777700777777777",
    "777777770777777777777777",
    "777700007777777777777777",
    "777777777777777777777777",
    "777777777777777777777777",
    "777777777777777777777777",
};

// Of the four pictures only this one may use '.': MakeDib writes a mask just for an icon, so in a
// bitmap a '.' would come out as plain black.
constexpr std::array<std::string_view, 32> kIconArt = {
    "................................",
    "................................",
    "...000000000000000000000000.....",
    "...0FFFFFFFFFFFFFFFFFFFFFF00....",
    "...0FFFFFFFFFFFFFFFFFFFFFF0F0...",
    "...0FF4444444FFFFFFFFFFFFF0FF0..",
    "...0FFFFFFFFFFFFFFFFFFFFFF00000.",
    "...0FFFF44444444444FFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0FFFF4444444FFFFFFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0FFFFFF44444444444444FFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0FFFFFF4444444444FFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0FFFF4444FFFFFFFFFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFF000FFFFFFFF0.",
    "...0FFFFFFFFFFFFFF0FFF0FFFFFFF0.",
    "...0FFFFFFFFFFFFFF0FFFFFFFFFFF0.",
    "...0FFFFFFFFFFFF000000FFFFFFFF0.",
    "...0FFFFFFFFFFFFFF0FFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFF0FFF9FF9FFFF0.",
    "...0FFFFFFFFFFFFFF0FFFF99FFFFF0.",
    "...0FFFFFFFFFFFFFF0FFFF99FFFFF0.",
    "...0FFFFFFFFFFFFFF0FFF9FF9FFFF0.",
    "...0FFFFFFFFFFFFFF0FFFFFFFFFFF0.",
    "...0FFFFFFFFFFF000FFFFFFFFFFFF0.",
    "...0FFFFFFFFFFFFFFFFFFFFFFFFFF0.",
    "...0000000000000000000000000000.",
    "................................",
    "................................",
};

// The 16 colours of the standard palette, as RGB.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Stores the low byte first whatever the machine's own byte order; bits above the sixteenth are
// dropped.
constexpr void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
constexpr void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Used in constant evaluation only: an invalid picture stops the build.
constexpr int PixelIndex(char c) {
    // Hex digits must be upper case: 'C' gives 12, while 'c' falls through to the throw.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Colour 0 matters here: black under a set mask bit leaves the background as it is when an
    // icon is drawn.
    if (c == '.') return 0;
    throw "invalid pixel";
}

constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kPaletteSize = 16 * 4;

// A 4-bit DIB of the picture; an icon gets its AND mask (1: transparent)
// after the pixels and a header of twice the height, as icon records have.
template <size_t W, size_t H, bool Icon>
constexpr auto MakeDib(const std::array<std::string_view, H>& art) {
    // DIB rows must end on a 4-byte boundary. With W a multiple of 8, W / 2 bytes meet that
    // without padding: 24 pixels take 12 bytes.
    static_assert(W % 8 == 0, "rows must fill whole 32-bit words");
    constexpr size_t stride = W / 2;
    // One bit per pixel, rounded up to whole 32-bit words: 32 pixels take 4 bytes, 40 would take
    // 8.
    constexpr size_t maskStride = (W + 31) / 32 * 4;
    constexpr size_t pixelBytes = stride * H;
    constexpr size_t maskBytes = Icon ? maskStride * H : 0;
    // The zero fill is needed: header fields not written below stay 0, and pixels and mask bits
    // are ORed into place.
    std::array<uint8_t, kInfoHeaderSize + kPaletteSize + pixelBytes + maskBytes> out{};
    uint8_t* p = out.data();
    Put32(p + 0, kInfoHeaderSize);
    Put32(p + 4, W);
    Put32(p + 8, Icon ? 2 * H : H);
    Put16(p + 12, 1);   // planes
    Put16(p + 14, 4);   // bits per pixel
    Put32(p + 16, 0);   // uncompressed
    // The image size covers both parts: 512 + 128 = 640 for the icon, 288 for a 24 x 24 bitmap.
    Put32(p + 20, static_cast<uint32_t>(pixelBytes + maskBytes));
    Put32(p + 32, 16);  // colours used
    for (size_t i = 0; i < 16; ++i) {
        uint8_t* q = p + kInfoHeaderSize + i * 4;
        // An entry is stored as blue, green, red and a fourth byte left 0, so red, 0xFF0000,
        // becomes 00 00 FF 00.
        q[0] = static_cast<uint8_t>(kPalette[i]);
        q[1] = static_cast<uint8_t>(kPalette[i] >> 8);
        q[2] = static_cast<uint8_t>(kPalette[i] >> 16);
    }
    uint8_t* pixels = p + kInfoHeaderSize + kPaletteSize;
    uint8_t* mask = pixels + pixelBytes;
    // Rows are stored bottom-up; the left pixel takes the high nibble.
    for (size_t y = 0; y < H; ++y) {
        // y counts stored rows, so the art is read from its last row upwards. The mask uses the
        // same y and is flipped along with the pixels.
        std::string_view row = art[H - 1 - y];
        if (row.size() != W) throw "picture row of the wrong width";
        for (size_t x = 0; x < W; ++x) {
            auto index = static_cast<uint8_t>(PixelIndex(row[x]));
            // Two pixels share a byte: the digits 7 and 0 side by side give 0x70.
            pixels[y * stride + x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
            // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in the row's
            // second byte.
            if (Icon && row[x] == '.') mask[y * maskStride + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
    }
    return out;
}

constexpr auto kTScriptBmp = MakeDib<24, 24, false>(kTScriptArt);
constexpr auto kTFuncsBmp = MakeDib<24, 24, false>(kTFuncsArt);
constexpr auto kTFuncBmp = MakeDib<24, 24, false>(kTFuncArt);
constexpr auto kMainIcon = MakeDib<32, 32, true>(kIconArt);
// Header, palette and pixels, the last being 24 rows of 12 bytes; the icon below adds 32 mask rows
// of 4 bytes.
static_assert(kTScriptBmp.size() == 40 + 64 + 288);
static_assert(kMainIcon.size() == 40 + 64 + 512 + 128);

constexpr std::string_view kDescription = "Script Components";

// Only the low byte of each UTF-16 unit is written; the high bytes and the closing NUL come from
// the zero fill. The 17 characters give 36 bytes.
constexpr auto kDescriptionBytes = [] {
    std::array<uint8_t, (kDescription.size() + 1) * 2> out{};
    for (size_t i = 0; i < kDescription.size(); ++i) out[2 * i] = static_cast<uint8_t>(kDescription[i]);
    return out;
}();

// Writes a record into `out`, or only measures it when `out` is null, so
// that one routine both sizes and fills the array.
class TRecordWriter {
public:
    // `out` must be null or have room for the whole record, as the writer checks no bounds; a
    // measuring pass tells how much is needed.
    constexpr explicit TRecordWriter(uint8_t* out) : out_(out) {}
    constexpr void U8(uint32_t v) {
        if (out_) out_[size_] = static_cast<uint8_t>(v);
        // The position advances without a buffer too, which is what makes the measured size equal
        // the written one.
        ++size_;
    }
    constexpr void U16(uint32_t v) {
        U8(v & 0xFF);
        U8(v >> 8 & 0xFF);
    }
    constexpr void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // The NUL is what ends the text for a reader, so an empty text still takes one byte and a text
    // must not contain a NUL itself.
    constexpr void Text(std::string_view s) {
        for (char c : s) U8(static_cast<unsigned char>(c));
        U8(0);
    }
    constexpr size_t Size() const { return size_; }

private:
    uint8_t* out_;
    size_t size_ = 0;
};

// The framework's run-time package.
constexpr std::string_view kRequires = "vcl40";

// Writes the fields in the order ReadPackageInfo takes them. The unit names and flags come from
// kUnitList, in list order, so a unit added there appears here without further change.
constexpr size_t WritePackageInfo(uint8_t* out) {
    TRecordWriter w(out);
    w.U32(pfDesignOnly);
    w.U32(1);
    w.U8(0);
    w.Text(kRequires);
    w.U32(kUnitList.size());
    for (const auto& unit : kUnitList) {
        w.U8(unit.Flags);
        w.U8(0);
        w.Text(unit.Name);
    }
    return w.Size();
}

// The first call, with null, yields the array size as a constant and the second fills the array.
// Both must take the same path, or the size would not fit the contents.
constexpr auto kPackageInfoBytes = [] {
    std::array<uint8_t, WritePackageInfo(nullptr)> out{};
    WritePackageInfo(out.data());
    return out;
}();

// Version 1.0.0.0; the text fields a version record usually carries, empty.
constexpr std::array<std::string_view, 10> kVersionKeys = {
    "CompanyName",     "FileDescription",  "FileVersion", "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments",
};

// The first thirteen values make up the 52-byte fixed part; the field count and the key and value
// pairs follow. ReadVersionInfo relies on exactly this number of values before the count.
constexpr size_t WriteVersion(uint8_t* out) {
    TRecordWriter w(out);
    w.U32(0xFEEF04BD);  // signature
    w.U32(0x00010000);  // structure version
    w.U32(0x00010000);  // file version 1.0
    w.U32(0x00000000);  //              .0.0
    w.U32(0x00010000);  // product version 1.0
    w.U32(0x00000000);  //                 .0.0
    w.U32(0x3F);        // flags mask
    w.U32(0);           // flags
    w.U32(0x00040004);  // OS
    w.U32(2);           // file type: library
    w.U32(0);           // subtype
    w.U32(0);           // date
    w.U32(0);
    w.U32(kVersionKeys.size());
    // Each empty value is written as a lone NUL, so "Comments" with its value takes 9 + 1 = 10
    // bytes.
    for (auto key : kVersionKeys) {
        w.Text(key);
        w.Text("");
    }
    return w.Size();
}

// Measured and then filled in two passes, as the package information is.
constexpr auto kVersionBytes = [] {
    std::array<uint8_t, WriteVersion(nullptr)> out{};
    WriteVersion(out.data());
    return out;
}();

// The span only points at the array, so the array must outlive it. The constants above have static
// storage; a temporary would leave the span dangling.
template <size_t N>
std::span<const uint8_t> Bytes(const std::array<uint8_t, N>& a) {
    return {a.data(), a.size()};
}

// The string table is laid out from the message table the first time a
// resource is asked for; the texts have one home, the message table.
struct TStringBlocks {
    // Parallel to `blocks`: names[i] is the decimal block number under which blocks[i] is found.
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> blocks;
};

// Works in two passes: the first finds which blocks have at least one message, the second writes
// all 16 slots of each of them.
TStringBlocks BuildStringBlocks() {
    TStringBlocks result;
    for (const auto& entry : MessageTable()) {
        // Ids 65472 to 65487 fall into block 4093, since 65472 / 16 = 4092 and blocks count from
        // 1.
        std::string name = std::to_string(entry.Id / 16 + 1);
        // Only the last name is compared, so the message table must keep the ids of a block
        // together; a block met again later would be entered twice.
        if (result.names.empty() || result.names.back() != name) {
            result.names.push_back(name);
            result.blocks.emplace_back();
        }
    }
    for (size_t b = 0; b < result.names.size(); ++b) {
        // Reverses the numbering above: block 4093 starts at id 4092 * 16 = 65472.
        int32_t first = (std::stoi(result.names[b]) - 1) * 16;
        std::vector<uint8_t>& block = result.blocks[b];
        for (int32_t id = first; id < first + 16; ++id) {
            // An id without a message still gets a slot, of length 0. LoadResString finds a text
            // by counting slots, so a missing one would shift those after it.
            const TMessageEntry* entry = FindMessage(id);
            const std::string_view text = entry ? entry->Text : "";
            // The length counts characters, not bytes, low byte first; "abc" is stored as 03 00
            // and then six bytes of text.
            block.push_back(static_cast<uint8_t>(text.size()));
            block.push_back(static_cast<uint8_t>(text.size() >> 8));
            // The texts are ISO 8859-1, whose code points are the first 256
            // of UTF-16.
            for (char c : text) {
                block.push_back(static_cast<uint8_t>(c));
                block.push_back(0);
            }
        }
    }
    return result;
}

struct TResourceTable {
    TStringBlocks strings;
    std::vector<TResource> all;
};

// Built once, on the first call, and kept for the rest of the run, so the spans and names handed
// out stay valid after the call that returned them.
const TResourceTable& Table() {
    static const TResourceTable table = [] {
        TResourceTable t;
        t.strings = BuildStringBlocks();
        t.all = {
            {"BITMAP", "TSCRIPT", Bytes(kTScriptBmp)},
            {"BITMAP", "TFUNCS", Bytes(kTFuncsBmp)},
            {"BITMAP", "TFUNC", Bytes(kTFuncBmp)},
            {"ICON", "MAINICON", Bytes(kMainIcon)},
            {"RCDATA", "DESCRIPTION", Bytes(kDescriptionBytes)},
            {"RCDATA", "PACKAGEINFO", Bytes(kPackageInfoBytes)},
            {"VERSION", "1", Bytes(kVersionBytes)},
        };
        // These rows point into t.strings, so the blocks must be complete before this loop and
        // must not be changed afterwards: a vector that grew would move its contents away from the
        // views.
        for (size_t i = 0; i < t.strings.names.size(); ++i)
            t.all.push_back({"STRING", t.strings.names[i],
                             {t.strings.blocks[i].data(), t.strings.blocks[i].size()}});
        // Returning the table may move it, which keeps the vectors' storage in place and the views
        // valid. A copy would leave them pointing into the original.
        return t;
    }();
    return table;
}

// Bounds-checked reading of a record.
class TRecordReader {
public:
    explicit TRecordReader(std::span<const uint8_t> data) : data_(data) {}
    bool Ok() const { return ok_; }
    // Past the end it yields 0 and clears ok_, which nothing sets again. A caller can therefore
    // read several fields and check Ok() once. The position stays put, so Remaining() cannot wrap
    // below zero.
    uint32_t U8() {
        if (pos_ >= data_.size()) {
            ok_ = false;
            return 0;
        }
        return data_[pos_++];
    }
    uint32_t U16() { return U8() | U8() << 8; }
    uint32_t U32() { return U16() | U16() << 16; }
    // Stops at the NUL or at the end of the data. Only Ok() tells the two apart: a text without
    // its NUL is returned as far as it went, with the reader failed.
    std::string Text() {
        std::string s;
        while (ok_) {
            uint32_t c = U8();
            if (!ok_ || c == 0) break;
            s += static_cast<char>(c);
        }
        return s;
    }
    size_t Remaining() const { return data_.size() - pos_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

const std::vector<TResource>& PackageResources() { return Table().all; }

// Both arguments are folded, but the table's own entries are compared as they stand, so new ones
// must be entered in upper case.
std::span<const uint8_t> FindResource(std::string_view type, std::string_view name) {
    std::string t = fw::UpperCase(type), n = fw::UpperCase(name);
    for (const auto& r : Table().all)
        if (r.Type == t && r.Name == n) return r.Data;
    return {};
}

std::vector<std::string> ResourceNames(std::string_view type) {
    std::string t = fw::UpperCase(type);
    std::vector<std::string> names;
    for (const auto& r : Table().all)
        if (r.Type == t) names.emplace_back(r.Name);
    return names;
}

std::string LoadResString(int32_t id) {
    // Division rounds toward zero, so without this test an id such as -5 would be looked up in
    // block 1, at slot 0.
    if (id < 0) return std::string();
    auto block = FindResource("STRING", std::to_string(id / 16 + 1));
    if (block.empty()) return std::string();
    TRecordReader r(block);
    // Slots vary in length, so the ones in front must be walked. Id 65475 is slot 3 of block 4093:
    // three texts are skipped, each by its own length.
    for (int32_t i = 0; i < id % 16; ++i) {
        uint32_t length = r.U16();
        for (uint32_t k = 0; k < length && r.Ok(); ++k) r.U16();
    }
    uint32_t length = r.U16();
    std::string text;
    for (uint32_t k = 0; k < length && r.Ok(); ++k) text += static_cast<char>(r.U16());
    // A block that ends inside the text gives the empty text, not a part of it.
    return r.Ok() ? text : std::string();
}

std::string PackageDescription() {
    auto bytes = FindResource("RCDATA", "DESCRIPTION");
    std::string text;
    // Takes whole 16-bit units only, so an odd last byte is ignored, and stops at the NUL. A
    // missing resource gives an empty span and thus an empty text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t c = bytes[i] | static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

// Fails on a record that is cut short, but ignores bytes left over after the last unit.
std::optional<TPackageInfo> ReadPackageInfo(std::span<const uint8_t> data) {
    TRecordReader r(data);
    TPackageInfo info;
    info.Flags = r.U32();
    uint32_t required = r.U32();
    // Each entry takes at least two bytes; a count beyond that is corrupt.
    if (!r.Ok() || required > r.Remaining() / 2) return std::nullopt;
    for (uint32_t i = 0; i < required; ++i) {
        r.U8();
        info.Requires.push_back(r.Text());
    }
    uint32_t contains = r.U32();
    // A unit takes at least three bytes: flags, hash and the NUL of its name. Testing the count
    // first keeps a corrupt one from driving the loop far past the data.
    if (!r.Ok() || contains > r.Remaining() / 3) return std::nullopt;
    for (uint32_t i = 0; i < contains; ++i) {
        TPackageUnit unit;
        unit.Flags = static_cast<uint8_t>(r.U8());
        r.U8();
        unit.Name = r.Text();
        info.Contains.push_back(std::move(unit));
    }
    // The counts were tested against minimum sizes only, so longer names can still run off the
    // end; that shows up here, and the partly filled result is dropped.
    if (!r.Ok()) return std::nullopt;
    return info;
}

std::optional<TVersionInfo> ReadVersionInfo(std::span<const uint8_t> data) {
    TRecordReader r(data);
    // Data shorter than four bytes fails here too: missing bytes read as 0, and the signature has
    // no zero byte.
    if (r.U32() != 0xFEEF04BD) return std::nullopt;
    r.U32();
    TVersionInfo info;
    // The declarators are evaluated from left to right, so the four values are taken in record
    // order.
    uint32_t fileMS = r.U32(), fileLS = r.U32(), productMS = r.U32(), productLS = r.U32();
    // Passes over flags mask, flags, OS, file type, subtype and the two date halves, to arrive at
    // the field count.
    for (int i = 0; i < 7; ++i) r.U32();
    uint32_t fields = r.U32();
    // A field takes at least two bytes, the NULs of an empty key and an empty value.
    if (!r.Ok() || fields > r.Remaining() / 2) return std::nullopt;
    for (uint32_t i = 0; i < fields; ++i) {
        std::string key = r.Text();
        std::string value = r.Text();
        info.Fields.emplace_back(std::move(key), std::move(value));
    }
    if (!r.Ok()) return std::nullopt;
    // Each 32-bit value holds two version parts, the higher in its upper half: 0x00010000 and 0
    // give 1, 0, 0, 0.
    auto split = [](uint16_t* out, uint32_t ms, uint32_t ls) {
        out[0] = static_cast<uint16_t>(ms >> 16);
        out[1] = static_cast<uint16_t>(ms);
        out[2] = static_cast<uint16_t>(ls >> 16);
        out[3] = static_cast<uint16_t>(ls);
    };
    split(info.FileVersion, fileMS, fileLS);
    split(info.ProductVersion, productMS, productLS);
    return info;
}

}  // namespace Script
