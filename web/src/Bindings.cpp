// The engine as plain C functions for the page's worker. Texts go in as
// bytes with a length (the worker writes each character as one ISO 8859-1
// byte) and answers come back as JSON, valid until the next call.

#include <emscripten/emscripten.h>

#include <string>

#include "Engine.h"
#include "Json.h"

namespace {

// Output and message texts go to the worker's JavaScript as they arrive.
EM_JS(void, ForwardOutput, (const char* data, int length), {
    Module["onOutput"](HEAPU8.slice(data, data + length));
});
EM_JS(void, ForwardMessage, (const char* data, int length), {
    Module["onMessage"](HEAPU8.slice(data, data + length));
});

playground::Engine& TheEngine() {
    static playground::Engine engine({
        [](std::string_view text) { ForwardOutput(text.data(), static_cast<int>(text.size())); },
        [](std::string_view text) { ForwardMessage(text.data(), static_cast<int>(text.size())); },
    });
    return engine;
}

std::string gAnswer;

// What an operation answers; should even building the answer fail (memory
// exhausted by the script), the answer says so.
template <typename F>
const char* Answer(F&& make) {
    try {
        gAnswer = make();
    } catch (const std::exception& e) {
        playground::JsonWriter json;
        json.BeginObject().Key("ok").Bool(false).Key("error").BeginObject();
        json.Key("kind").String("other").Key("message").String(e.what());
        json.Key("position").Number(int64_t{-1}).Key("line").Number(int64_t{0}).Key("col").Number(int64_t{0});
        gAnswer = json.EndObject().EndObject().Text();
    }
    return gAnswer.c_str();
}

std::string_view Text(const char* data, int length) {
    return length > 0 ? std::string_view(data, static_cast<size_t>(length)) : std::string_view();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pg_check(const char* text, int length) {
    return Answer([&] { return TheEngine().Check(Text(text, length)); });
}

// maxSteps: 0 for no limit; a double, as JavaScript numbers are. mode: 0
// plain, 1 recorded for the debugger, 2 profiled.
EMSCRIPTEN_KEEPALIVE const char* pg_run(const char* text, int length, const char* input, int inputLength,
                                        double maxSteps, int mode) {
    const auto limit = maxSteps > 0 && maxSteps < 9e18 ? static_cast<int64_t>(maxSteps) : 0;
    const auto runMode = mode == 1 ? playground::RunMode::Debug
                         : mode == 2 ? playground::RunMode::Profile : playground::RunMode::Plain;
    return Answer([&] { return TheEngine().Run(Text(text, length), Text(input, inputLength), limit, runMode); });
}

EMSCRIPTEN_KEEPALIVE const char* pg_tree() { return Answer([] { return TheEngine().Tree(); }); }

EMSCRIPTEN_KEEPALIVE const char* pg_locate(const char* text, int length, int position) {
    return Answer([&] { return TheEngine().Locate(Text(text, length), position); });
}

}  // extern "C"
