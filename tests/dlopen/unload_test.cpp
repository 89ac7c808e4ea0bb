// Loads the package the way a form designer does, through dlopen only (this
// program does not link it), registers it, reads a resource, unloads it and
// checks that it is really gone. Under the sanitizers, LeakSanitizer then
// shows at exit that loading and unloading left nothing behind.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kLibrary = std::string(SCRIPT_BINARY_DIR) + "/src/libScript.so";

template <typename F>
F Symbol(void* lib, const char* name) {
    return reinterpret_cast<F>(::dlsym(lib, name));
}

}  // namespace

TEST(PackageLoading, LoadRegisterUnload) {
    for (int round = 0; round < 2; ++round) {
        void* lib = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        auto reg = Symbol<void (*)()>(lib, "Script_Register");
        auto find = Symbol<const unsigned char* (*)(const char*, const char*, unsigned long*)>(lib, "Script_FindResource");
        ASSERT_NE(reg, nullptr);
        ASSERT_NE(find, nullptr);
        reg();
        for (const char* name : {"TSCRIPT", "TFUNCS", "TFUNC"}) {
            unsigned long size = 0;
            const unsigned char* bitmap = find("BITMAP", name, &size);
            ASSERT_NE(bitmap, nullptr) << name;
            EXPECT_EQ(size, 40u + 64u + 288u) << name;
        }
        unsigned long size = 0;
        const unsigned char* description = find("RCDATA", "DESCRIPTION", &size);
        EXPECT_NE(description, nullptr);
        ASSERT_EQ(::dlclose(lib), 0);
        void* still = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "the package stayed loaded";
        if (still) ::dlclose(still);
    }
}

// The library exports its API and keeps its machinery to itself: the loader
// then binds only what hosts may name. An exception class comes with its
// typeinfo, so that a host catches what the library throws.
TEST(PackageLoading, ExportsTheApiOnly) {
    void* lib = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* api : {"_ZN6Script7TScriptC1EPN2fw10TComponentE",  // TScript::TScript(TComponent*)
                            "_ZTIN6Script12ESyntaxErrorE",              // typeinfo for ESyntaxError
                            "_ZTIN2fw9ExceptionE"})                     // typeinfo for fw::Exception
        EXPECT_NE(::dlsym(lib, api), nullptr) << api;
    for (const char* internal : {"_ZN6Script4TRun9TerminateEv",       // TRun::Terminate()
                                 "_ZN6Script10TNodeArena8AllocateEm"})  // TNodeArena::Allocate(size_t)
        EXPECT_EQ(::dlsym(lib, internal), nullptr) << internal;
    ::dlclose(lib);
}
