// Loading the package as a host does, registering it on the palette, and
// unloading it again.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Script/framework/Component.h"
#include "Script/framework/Palette.h"
#include "Script/package/LanguageModule.h"
#include "Script/package/Package.h"

namespace {

// Reads four bytes little-endian: 28 00 00 00 gives 40. The top byte is cast before its shift,
// because 0x80 or more shifted by 24 would reach the sign bit of int. The range is not checked, so
// the caller must know that at + 3 lies inside b.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Every test leaves the package loaded and unregistered, as the process
// started it.
class PackageTest : public ::testing::Test {
protected:
    // Finalize clears the page and the module in whatever state the test stopped, and Initialize
    // then brings back the module alone. Finalizing twice does nothing, so a test that has
    // unloaded the package itself can end here too.
    void TearDown() override {
        Script::Finalize();
        Script::Initialize();
    }
};

TEST_F(PackageTest, DlopenedRegisterFillsThePageAndUnloadTakesItAway) {
    const std::string path = std::string(SCRIPT_BINARY_DIR) + "/src/libScript.so";
    // RTLD_NOW asks for symbols to be resolved at once, so an unresolved one fails here with a
    // dlerror text and not at some later call.
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<void (*)()>(::dlsym(lib, "Script_Register"));
    auto init = reinterpret_cast<void (*)()>(::dlsym(lib, "Script_Initialize"));
    auto fini = reinterpret_cast<void (*)()>(::dlsym(lib, "Script_Finalize"));
    auto table = reinterpret_cast<const Script::TPackageInfoTable* (*)()>(::dlsym(lib, "Script_GetPackageInfoTable"));
    ASSERT_TRUE(reg && init && fini && table);

    // Loading initialised the package already; doing it again changes nothing.
    EXPECT_TRUE(Script::Initialized());
    init();
    EXPECT_TRUE(fw::IsModuleRegistered(&Script::PackageModule()));
    EXPECT_EQ(fw::ModuleCount(), 1);
    EXPECT_FALSE(fw::PalettePage("Script").has_value()) << "nothing is registered at load time";

    reg();
    reg();  // a second registration adds nothing
    auto page = fw::PalettePage("Script");
    ASSERT_TRUE(page.has_value());
    // Asserted, not just expected, because the loop below indexes the three entries.
    ASSERT_EQ(page->Entries.size(), 3u);
    const char* names[] = {"TScript", "TFuncs", "TFunc"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& entry = page->Entries[i];
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(entry.Class.ClassName, names[i]);
        const auto& bmp = entry.Image;
        // A 40-byte header, 16 palette colours of 4 bytes and 24 rows of 12 bytes: 24 pixels at 4
        // bits make 12 bytes, already a multiple of 4, so rows need no padding. The sum is 392.
        ASSERT_EQ(bmp.size(), 40u + 64u + 288u);
        EXPECT_EQ(U32(bmp, 0), 40u);   // header size
        EXPECT_EQ(U32(bmp, 4), 24u);   // width
        EXPECT_EQ(U32(bmp, 8), 24u);   // height
        EXPECT_EQ(U16(bmp, 12), 1u);   // planes
        EXPECT_EQ(U16(bmp, 14), 4u);   // bits per pixel
        EXPECT_EQ(U32(bmp, 16), 0u);   // uncompressed
        EXPECT_EQ(U32(bmp, 20), 288u); // pixel bytes
        // The factory makes an instance of the class it stands for.
        fw::TComponent owner(nullptr);
        fw::TComponent* made = entry.Class.Create(&owner);
        EXPECT_STREQ(made->ClassName(), names[i]);
        EXPECT_EQ(made->Owner(), &owner);
    }
    EXPECT_NE(page->Entries[0].Image, page->Entries[1].Image) << "each class has its own picture";

    const Script::TPackageInfoTable* units = table();
    // Equal pointers show that the handle and the test's own link reach one package, which is why
    // calls through init, reg and fini show up in Script::Initialized and in the palette.
    ASSERT_EQ(units, Script::GetPackageInfoTable());
    ASSERT_EQ(units->UnitCount, 5);
    // Dependency order: the same units the package information lists, in another order.
    const char* loadOrder[] = {"SysInit", "Script", "ScriptExceptions", "Tokenizer", "ScriptTypes"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(units->UnitInfo[i].Name, loadOrder[i]);
    EXPECT_NE(units->UnitInfo[0].Init, nullptr);

    fini();
    EXPECT_FALSE(Script::Initialized());
    EXPECT_FALSE(fw::IsModuleRegistered(&Script::PackageModule()));
    EXPECT_EQ(fw::ModuleCount(), 0);
    EXPECT_TRUE(fw::PalettePages().empty()) << "the page goes with the module";
    EXPECT_TRUE(Script::LanguageModuleFile().empty());
    fini();  // a second unload does nothing
    // Gives back only the reference taken by dlopen above; TearDown still calls into the package
    // through the test's own link.
    EXPECT_EQ(::dlclose(lib), 0);
}

// Register needs an initialised package. It must throw before it adds anything, so the palette is
// still empty afterwards.
TEST_F(PackageTest, RegisterWhileUnloadedIsRefused) {
    Script::Finalize();
    EXPECT_THROW(Script::Register(), fw::EInvalidOperation);
    EXPECT_TRUE(fw::PalettePages().empty());
}

// Two modules share the page "Script". This test does not use the PackageTest fixture, so it
// unregisters its module and initialises the package again itself.
TEST(Palette, OtherModulesKeepTheirPages) {
    static const uint8_t image[] = {1, 2, 3};
    struct Fake {
        // Stands in for a module's resource lookup. The name is compared exactly, so the image
        // arrives only if the palette asks for class "TFake" in upper case. The array is static,
        // so the span stays valid after the return; any other name gives an empty span.
        static std::span<const uint8_t> Find(std::string_view type, std::string_view name) {
            if (type == fw::RT_BITMAP && name == "TFAKE") return image;
            return {};
        }
        static fw::TComponent* Create(fw::TComponent* owner) { return new fw::TComponent(owner); }
    };
    fw::TLibModule module{"Fake", &Fake::Find};
    fw::RegisterModule(&module);
    Script::Register();
    // The page exists already, so TFake is appended behind the package's three classes and becomes
    // Entries[3].
    fw::RegisterComponents("Script", {{"TFake", &Fake::Create, &module}});
    fw::RegisterComponents("Other", {{"TNoImage", &Fake::Create, &module}});

    auto page = fw::PalettePage("Script");
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->Entries.size(), 4u);
    EXPECT_EQ(page->Entries[3].Image, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_TRUE(fw::PalettePage("Other")->Entries[0].Image.empty());

    // Unloading the package leaves what the other module brought.
    Script::Finalize();
    page = fw::PalettePage("Script");
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->Entries.size(), 1u);
    EXPECT_STREQ(page->Entries[0].Class.ClassName, "TFake");

    EXPECT_THROW(fw::RegisterComponents("X", {{"TBad", nullptr, nullptr}}), fw::EInvalidOperation);
    // The module is a local of this test, so it has to leave the registry before the test returns.
    // Its going also removes the last entry of "Script" and the page "Other".
    fw::UnregisterModule(&module);
    EXPECT_TRUE(fw::PalettePages().empty());
    Script::Initialize();
}

}  // namespace
