#pragma once
// The component palette of a form designer, and the registry of loaded
// modules whose resources the palette draws on.
//
// A package registers itself as a module while it is loaded, so that the
// framework can find its resources (palette bitmaps among them); when it is
// unloaded it unregisters, and every palette entry of a class it brought is
// removed with it, so that nothing points into an unloaded library.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Script/framework/Component.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

// Resource types the framework looks up.
inline constexpr std::string_view RT_BITMAP = "BITMAP";
inline constexpr std::string_view RT_ICON = "ICON";
inline constexpr std::string_view RT_RCDATA = "RCDATA";
inline constexpr std::string_view RT_STRING = "STRING";
inline constexpr std::string_view RT_VERSION = "VERSION";

struct TLibModule {
    std::string Name;
    // The bytes of a resource, or an empty span when the module has none of
    // that type and name. Must not throw, nor call back into the registry
    // (it is asked while the registry is locked).
    std::span<const uint8_t> (*FindResource)(std::string_view type, std::string_view name) = nullptr;
};

// Registering a module twice, or unregistering one that is not registered,
// does nothing.
void RegisterModule(const TLibModule* module);
void UnregisterModule(const TLibModule* module);
bool IsModuleRegistered(const TLibModule* module);
int ModuleCount();
// Searches the registered modules, the last registered first.
std::span<const uint8_t> FindModuleResource(std::string_view type, std::string_view name);

// A class reference: what the palette needs to know of a component class.
struct TComponentClass {
    const char* ClassName = nullptr;
    // Creates an instance. With an owner the owner destroys it; without one
    // the caller does.
    TComponent* (*Create)(TComponent* owner) = nullptr;
    // The module the class lives in; its resources hold the palette image.
    // Null: any registered module.
    const TLibModule* Module = nullptr;
};

struct TPaletteEntry {
    TComponentClass Class;
    // The palette bitmap found by the class name in upper case; empty when
    // the module has none.
    std::vector<uint8_t> Image;
};

struct TPalettePage {
    std::string Name;
    std::vector<TPaletteEntry> Entries;
};

// Adds the classes to the named page, creating the page when needed, in the
// order given. A class already on the palette (by name) is not added again.
// A class without name or factory, or with a module that is not
// registered, raises EInvalidOperation and nothing is added.
void RegisterComponents(const std::string& page, std::span<const TComponentClass> classes);
inline void RegisterComponents(const std::string& page, std::initializer_list<TComponentClass> classes) {
    RegisterComponents(page, std::span<const TComponentClass>(classes.begin(), classes.size()));
}

// Copies of the palette's pages, in the order they were created.
std::vector<TPalettePage> PalettePages();
std::optional<TPalettePage> PalettePage(std::string_view name);

}  // namespace fw

SCRIPT_API_END
