#pragma once
// The example scripts of the source tree (examples/*.tsc), built in when
// the build is configured; line breaks as CR LF, as tscript reads them.

#include <string>
#include <vector>

namespace generator {

const std::vector<std::string>& ExampleScripts();

}  // namespace generator
