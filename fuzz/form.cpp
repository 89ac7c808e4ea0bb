// The form reader on any text, into a root that owns a library already and
// may create scripts, libraries and functions. A form that was read is
// written, read into a fresh root and written again: both writes agree.
// A single component block is read into a fresh script as well.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/framework/FormStream.h"
#include "support/Finding.h"

namespace {

struct Tables {
    fw::TClassTable classes;
    fw::THandlerTable handlers;
    Tables() {
        classes.Register<Script::TScript>("TScript");
        classes.Register<Script::TFuncs>("TFuncs");
        classes.Register<Script::TFunc>("TFunc");
        handlers.Add<Script::TOnEvalEvent>("DoEval", [](fw::TComponent*, Script::TArgList&, fw::Variant&) {});
        handlers.Add<void (*)()>("Wrong", nullptr);
    }
};

std::string Write(const fw::TComponent& root) {
    std::string text;
    fuzz::Expect("WriteForm", [&] { text = fw::WriteForm(root); });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tables tables;
    const fw::TReadOptions options{&tables.handlers, &tables.classes};
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    fw::TComponent root(nullptr);
    auto* library = new Script::TFuncs(&root);
    library->SetName("Funcs1");
    if (fuzz::Expect("ReadForm", [&] { fw::ReadForm(text, root, options); })) {
        const std::string written = Write(root);
        fw::TComponent again(nullptr);
        if (!written.empty()) {
            if (!fuzz::Expect("ReadForm", [&] { fw::ReadForm(written, again, options); }))
                fuzz::Finding("round-trip", "the form reader refused what the writer wrote:\n" + written);
            if (Write(again) != written)
                fuzz::Finding("round-trip",
                              "a form read back wrote differently:\n" + written + "----\n" + Write(again));
        }
    }

    Script::TScript single;
    fuzz::Expect("ReadComponent", [&] { fw::ReadComponent(text, single, options); });
    return 0;
}
