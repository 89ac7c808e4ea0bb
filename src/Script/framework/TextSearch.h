#pragma once
// Finding one text in another, in time linear in their sizes whatever their
// bytes: a script may search megabytes of 'a' for 'aaa...ab'.

#include <cstddef>
#include <string_view>

#include "Script/framework/ValueBudget.h"
#include "Script/Export.h"

namespace fw {

// Needles up to this long are searched for by trying each place in turn,
// which costs at most this many comparisons a byte of text.
constexpr size_t kShortNeedle = 16;

// FindText for the texts that need slices or the two-way search.
SCRIPT_API size_t FindInLongText(std::string_view needle, std::string_view text);
// The two-way search itself, for needles of any length from 1; its tests
// reach it for short needles too.
SCRIPT_API size_t FindTwoWay(std::string_view needle, std::string_view text);

// Where needle first occurs in text, or npos; an empty needle occurs at 0.
// Polls the value budget as it goes, so it may throw. A short needle in a
// short text, as most searches are, takes the library's search here: at
// most a few hundred microseconds there.
inline size_t FindText(std::string_view needle, std::string_view text) {
    if (needle.size() <= kShortNeedle && text.size() <= kWorkSlice) [[likely]]
        return text.find(needle);
    return FindInLongText(needle, text);
}

}  // namespace fw
