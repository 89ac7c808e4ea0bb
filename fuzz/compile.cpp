// Compiling any bytes against the host library: a tree or a clean error.
// A tree is then shown, which must evaluate nothing, and compiled again with
// every top-level statement packed, which must give the same tree; an error's position must convert to a line
// and column of a memo holding the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Memo.h"
#include "Script/framework/SysUtils.h"
#include "support/Bounds.h"
#include "support/Finding.h"
#include "support/HostLibrary.h"
#include "support/Run.h"

namespace {

// Texts whose constants legitimately differ from one compile to the next.
bool MayCompileDifferently(const std::string& text) {
    const std::string upper = fw::UpperCase(text);
    return upper.find("NOW") != std::string::npos || upper.find("HDETACH") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::THostLibrary& library = fuzz::HostLibrary();
    Script::TScript script;
    library.SetScript(&script);
    script.SetFunctions(&library.Funcs());
    script.SetText(text);

    int32_t errorPosition = -1;
    fuzz::ApplyLimits(script);
    const bool compiled = fuzz::Expect("Compile", [&] {
        try {
            script.Compile();
        } catch (const Script::EScriptError& e) {
            errorPosition = e.Position();
            throw;
        }
    });

    if (compiled) {
        const std::string tree = fuzz::TreeText(script);
        script.SetTreeBudget(0);
        if (!MayCompileDifferently(text) && fuzz::Compile(script) && fuzz::TreeText(script) != tree)
            fuzz::Finding("recompile",
                          "compiling the same text twice gave two trees:\n" + tree + "----\n" + fuzz::TreeText(script));
    }

    fw::TMemo memo;
    memo.Lines().SetText(text);
    fuzz::Expect("LineOfPos", [&] {
        (void)Script::TScript::LineOfPos(memo, errorPosition);
        (void)Script::TScript::ColOfPos(memo, errorPosition);
        (void)Script::TScript::LineOfPos(memo, static_cast<int>(size));
        (void)Script::TScript::ColOfPos(memo, static_cast<int>(size) + 1);
    });
    library.SetScript(nullptr);
    return 0;
}
