#include "Generated.h"

#include "Finding.h"
#include "generator/ScriptGenerator.h"

namespace fuzz {

std::string GeneratedScript(const uint8_t* data, size_t size, const Script::TFuncs& library) {
    generator::TGeneratorOptions options;
    // FUZZ_IGNORE=missing-argument leaves out the calls one argument short,
    // so that a run can look past a fault they keep reaching.
    options.missingArguments = !Ignored("missing-argument");
    return generator::GenerateScript(data, size, library, options);
}

}  // namespace fuzz
