#include "Generated.h"

#include "Finding.h"
#include "generator/ScriptGenerator.h"
#include "support/BothWays.h"

namespace fuzz {

std::string GeneratedScript(const uint8_t* data, size_t size, const Script::TFuncs& library) {
    generator::TGeneratorOptions options;
    // FUZZ_IGNORE=missing-argument leaves out the calls one argument short,
    // so that a run can look past a fault they keep reaching.
    options.missingArguments = !Ignored("missing-argument");
    return generator::GenerateScript(data, size, library, options);
}

std::string ThreeWayScript(const uint8_t* data, size_t size) { return generator::GenerateRunnableScript(data, size); }

std::string CompareThreeWays(const uint8_t* data, size_t size) {
    testing_support::TRunOptions options;
    // As the differential tests choose them: a budget that only a loop
    // reaches, or a small one that stops the script at an arbitrary call.
    options.pumpBudget = size % 3 == 0 ? static_cast<long>(size % 97) + 1 : 3'000;
    options.watchVariables = size % 2 == 0;
    if (size % 5 == 1) options.maxSteps = size % 211 + 1;
    return testing_support::CompareBothWays(ThreeWayScript(data, size), options);
}

}  // namespace fuzz
