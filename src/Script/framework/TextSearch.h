#pragma once
// Finding one text in another, in time linear in their sizes whatever their
// bytes: a script may search megabytes of 'a' for 'aaa...ab'.

#include <cstddef>
#include <string_view>

namespace fw {

// Where needle first occurs in text, or npos; an empty needle occurs at 0.
// Polls the value budget as it goes (ValueBudget.h), so it may throw.
size_t FindText(std::string_view needle, std::string_view text);

}  // namespace fw
