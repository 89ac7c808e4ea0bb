// Any bytes as a script, compiled and executed twice under the bounds
// against the built-ins and the host functions of every parameter kind;
// then every variable is read, and the component must still work.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Script/components/ScriptComponent.h"
#include "support/HostLibrary.h"
#include "support/Run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::THostLibrary& library = fuzz::HostLibrary();
    Script::TScript script;
    library.SetScript(&script);
    script.SetFunctions(&library.Funcs());
    script.SetText(std::string(reinterpret_cast<const char*>(data), size));
    // Half the inputs run with every top-level statement packed.
    if (size % 2) script.SetTreeBudget(0);
    if (fuzz::Compile(script)) {
        // The second run starts from the variables the first one left.
        for (int run = 0; run < 2; ++run) {
            fuzz::Execute(script);
            fuzz::ReadResults(script);
        }
    }
    fuzz::CheckStillUsable(script);
    library.SetScript(nullptr);
    return 0;
}
