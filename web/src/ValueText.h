#pragma once
// A value as the page shows it, cut after about `limit` characters; the
// framework has no text for an array, so one shows its first elements in
// brackets.

#include <cstddef>
#include <string>

#include "Script/Script.h"

namespace playground {

std::string ValueText(const fw::Variant& value, size_t limit, int depth = 0);

}  // namespace playground
