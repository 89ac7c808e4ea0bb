#pragma once
// The resources built into the package, and the reading of them.
//
//   BITMAP  TSCRIPT, TFUNCS, TFUNC   palette images: 24 x 24, 16 colours,
//                                    uncompressed DIB (40-byte header,
//                                    16-entry palette, 288 bytes of pixels)
//   ICON    MAINICON                 32 x 32, 16 colours (DIB with the AND
//                                    mask below the pixels, height doubled)
//   RCDATA  DESCRIPTION              "Script Components", UTF-16LE, NUL-ended
//   RCDATA  PACKAGEINFO              what the package requires and contains
//                                    (layout below)
//   VERSION 1                        version record (layout below)
//   STRING  4093 .. 4096             the message table, 16 ids per block:
//                                    block n holds ids (n-1)*16 .. n*16-1,
//                                    each a 16-bit length in UTF-16 units
//                                    followed by the text in UTF-16LE
//
// Types and names are upper case; a lookup folds the ones asked for to upper
// case. All integers are little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

struct TResource {
    std::string_view Type;
    std::string_view Name;
    std::span<const uint8_t> Data;
};

// Every resource of the package, in a fixed order.
const std::vector<TResource>& PackageResources();
// The bytes of a resource; an empty span when there is none.
std::span<const uint8_t> FindResource(std::string_view type, std::string_view name);
// The names of the resources of one type, in order.
std::vector<std::string> ResourceNames(std::string_view type);

// A message text as the string table holds it (never a replaced text); the
// empty text for an id the table lacks.
std::string LoadResString(int32_t id);
// The package description as text.
std::string PackageDescription();

// PACKAGEINFO:
//   uint32 Flags
//   uint32 number of required packages, then per package:
//     uint8 hash (0), name NUL-terminated
//   uint32 number of contained units, then per unit:
//     uint8 unit flags, uint8 hash (0), name NUL-terminated
enum TPackageFlag : uint32_t { pfNeverBuild = 0x01, pfDesignOnly = 0x02, pfRunOnly = 0x04 };
enum TUnitFlag : uint8_t { ufMainUnit = 0x01, ufPackageUnit = 0x02, ufWeakUnit = 0x04, ufImplicitUnit = 0x10 };

struct TPackageUnit {
    std::string Name;
    uint8_t Flags = 0;
};

struct TPackageInfo {
    uint32_t Flags = 0;
    std::vector<std::string> Requires;
    std::vector<TPackageUnit> Contains;
};

// Nothing for bytes that do not hold a whole record.
std::optional<TPackageInfo> ReadPackageInfo(std::span<const uint8_t> data);

// VERSION: the 52-byte fixed file information of the platform's version
// records (signature 0xFEEF04BD, then structure version, file version high
// and low, product version high and low, flags mask, flags, OS, file type,
// subtype, date high and low, each uint32), followed by uint32 number of
// text fields and per field its key and its value, each NUL-terminated.
struct TVersionInfo {
    uint16_t FileVersion[4] = {};
    uint16_t ProductVersion[4] = {};
    std::vector<std::pair<std::string, std::string>> Fields;
};

std::optional<TVersionInfo> ReadVersionInfo(std::span<const uint8_t> data);

}  // namespace Script

SCRIPT_API_END
