// Runs a script file against a library that holds the built-ins and one host
// function, Mix(INTEGER, INTEGER): INTEGER, then prints RESULT. The Lua host
// beside it registers the same function, so the two time the same calls.
//
//   $ bench_host_script host_calls.tsc

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <Script/Script.h>

namespace {

// The text as a memo would hold the file's lines: every line break CR LF.
std::string ReadScript(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream raw;
    raw << in.rdbuf();
    return fw::MemoText(raw.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bench_host_script FILE\n", stderr);
        return 2;
    }
    try {
        Script::TFuncs library;
        Script::TFunc mix;
        mix.SetDeclaration("Mix(INTEGER, INTEGER): INTEGER");
        mix.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            result = fw::VarFromInt((args.Int(0) * 31 + args.Int(1)) % 1000003);
        });
        mix.SetFuncs(&library);

        Script::TScript script;
        script.SetFunctions(&library);
        script.SetText(ReadScript(argv[1]));
        script.Compile();
        script.Execute();
        std::printf("%s\n", fw::VarToStr(script.GetScriptResult()).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
}
