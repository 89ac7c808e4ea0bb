#pragma once
// The package's entry points: registration on the component palette, and
// the load and unload routines a host runs (they also run by themselves
// when the library is loaded and unloaded). Each has a C-linkage twin so
// that a host that opens the library with dlopen can find it with dlsym.

#include "Script/framework/Palette.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// Puts TScript, TFuncs and TFunc, in this order, on the palette page
// "Script". Call it between Initialize and Finalize.
void Register();

// Runs the units' initialisation in dependency order; the first unit,
// SysInit, registers the package as a module of the framework and loads the
// language module. Calling it again while initialised does nothing.
void Initialize();
// Runs the units' finalisation in reverse order: the package's palette
// entries go with its module, the language module is released. Does
// nothing unless initialised.
void Finalize();
bool Initialized();

// The package as a module of the framework.
const fw::TLibModule& PackageModule();

// The class references the package registers.
extern const fw::TComponentClass TScriptClass;
extern const fw::TComponentClass TFuncsClass;
extern const fw::TComponentClass TFuncClass;

struct TUnitInfo {
    const char* Name;
    void (*Init)();   // null: nothing to do
    void (*FInit)();  // null: nothing to do
};

struct TPackageInfoTable {
    int UnitCount;
    const TUnitInfo* UnitInfo;
};

// The units in initialisation order.
const TPackageInfoTable* GetPackageInfoTable();

}  // namespace Script

extern "C" {
void Script_Register();
void Script_Initialize();
void Script_Finalize();
const Script::TPackageInfoTable* Script_GetPackageInfoTable();
// The bytes of a package resource and their number; null when none.
const unsigned char* Script_FindResource(const char* type, const char* name, unsigned long* size);
}

SCRIPT_API_END
