// A script generated from the input (tests/generator/ScriptGenerator):
// compiled, its tree shown, then executed under the bounds. Then a runnable
// program of the same bytes must come out alike by the reference protocol,
// the tree's evaluators and the flat code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Script/components/ScriptComponent.h"
#include "support/Finding.h"
#include "support/Generated.h"
#include "support/HostLibrary.h"
#include "support/Run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::THostLibrary& library = fuzz::HostLibrary();
    Script::TScript script;
    library.SetScript(&script);
    script.SetFunctions(&library.Funcs());
    script.SetText(fuzz::GeneratedScript(data, size, library.Funcs()));
    // Half the inputs run with every top-level statement packed.
    if (size % 2) script.SetTreeBudget(0);
    if (fuzz::Compile(script)) {
        (void)fuzz::TreeText(script);
        fuzz::Execute(script);
        fuzz::ReadResults(script);
    }
    fuzz::CheckStillUsable(script);
    library.SetScript(nullptr);
    const std::string difference = fuzz::CompareThreeWays(data, size);
    if (!difference.empty()) fuzz::Finding("three-ways", "the ways differ on\n" + fuzz::ThreeWayScript(data, size) + "\n" + difference);
    return 0;
}
