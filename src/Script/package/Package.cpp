#include "Script/package/Package.h"

#include <iterator>
#include <mutex>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/package/LanguageModule.h"
#include "Script/package/Resources.h"
#include "Script/package/Units.h"

namespace Script {
namespace {

std::span<const uint8_t> FindPackageResource(std::string_view type, std::string_view name) {
    try {
        return FindResource(type, name);
    } catch (...) {
        // The framework asks without expecting failure; a resource that
        // cannot be produced is one that is not there.
        return {};
    }
}

const fw::TLibModule kModule{"Script", &FindPackageResource};

template <typename T>
fw::TComponent* Create(fw::TComponent* owner) {
    return new T(owner);
}

void SysInitInit() {
    fw::RegisterModule(&kModule);
    // A language module that cannot be read is no reason to fail loading.
    try {
        LoadLanguageModule();
    } catch (...) {
    }
}

void SysInitFInit() {
    try {
        ReleaseLanguageModule();
    } catch (...) {
    }
    fw::UnregisterModule(&kModule);
}

// In dependency order. Only SysInit has work to do; the package's own
// units build nothing at load time.
constexpr auto kUnits = [] {
    std::array<TUnitInfo, kUnitList.size()> table{};
    for (const auto& unit : kUnitList) {
        const bool sysInit = unit.Name == "SysInit";
        table[unit.LoadOrder] = {unit.Name.data(), sysInit ? &SysInitInit : nullptr, sysInit ? &SysInitFInit : nullptr};
    }
    return table;
}();
constexpr TPackageInfoTable kPackageInfoTable{static_cast<int>(kUnits.size()), kUnits.data()};

std::mutex gStateMutex;
bool gInitialized = false;

// Loads and unloads with the library. Its constructor runs among the
// library's static initialisers, which run in link order; the sources of
// this folder come after every unit Initialize calls into.
struct TAutoLoad {
    TAutoLoad() { Initialize(); }
    ~TAutoLoad() { Finalize(); }
} gAutoLoad;

}  // namespace

const fw::TComponentClass TScriptClass{"TScript", &Create<TScript>, &kModule};
const fw::TComponentClass TFuncsClass{"TFuncs", &Create<TFuncs>, &kModule};
const fw::TComponentClass TFuncClass{"TFunc", &Create<TFunc>, &kModule};

void Register() { fw::RegisterComponents("Script", {TScriptClass, TFuncsClass, TFuncClass}); }

void Initialize() {
    std::lock_guard<std::mutex> lock(gStateMutex);
    if (gInitialized) return;
    for (const auto& unit : kUnits)
        if (unit.Init) unit.Init();
    gInitialized = true;
}

void Finalize() {
    std::lock_guard<std::mutex> lock(gStateMutex);
    if (!gInitialized) return;
    for (auto it = std::rbegin(kUnits); it != std::rend(kUnits); ++it)
        if (it->FInit) it->FInit();
    gInitialized = false;
}

bool Initialized() {
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gInitialized;
}

const fw::TLibModule& PackageModule() { return kModule; }

const TPackageInfoTable* GetPackageInfoTable() { return &kPackageInfoTable; }

}  // namespace Script

extern "C" {

void Script_Register() { Script::Register(); }
void Script_Initialize() { Script::Initialize(); }
void Script_Finalize() { Script::Finalize(); }
const Script::TPackageInfoTable* Script_GetPackageInfoTable() { return Script::GetPackageInfoTable(); }

const unsigned char* Script_FindResource(const char* type, const char* name, unsigned long* size) {
    std::span<const uint8_t> bytes;
    if (type && name) bytes = Script::FindResource(type, name);
    if (size) *size = bytes.size();
    return bytes.empty() ? nullptr : bytes.data();
}

}
