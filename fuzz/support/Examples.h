#pragma once
// The example scripts of the source tree (examples/*.tsc), built in when
// the harnesses are configured; line breaks as CR LF, as tscript reads them.

#include <string>
#include <vector>

namespace fuzz {

const std::vector<std::string>& ExampleScripts();

}  // namespace fuzz
