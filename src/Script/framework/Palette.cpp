/*
 * Keeps one process-wide registry of loaded modules and of the palette pages their component
 * classes appear on. A module has to be registered before classes that name it, and unregistering
 * it takes those classes off the pages again. The public functions take the registry's mutex and
 * the helpers above them expect it to be held already. Page queries return copies, which later
 * registrations do not change.
 */
#include "Script/framework/Palette.h"

#include <algorithm>
#include <mutex>

#include "Script/framework/Exception.h"
#include "Script/framework/SysUtils.h"

namespace fw {
namespace {

struct TRegistry {
    std::mutex mutex;
    std::vector<const TLibModule*> modules;
    std::vector<TPalettePage> pages;
};

// Built on first use, so that a package may register while the process (or
// the library) is still running its static initialisers.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

bool Registered(const TRegistry& r, const TLibModule* module) {
    return std::find(r.modules.begin(), r.modules.end(), module) != r.modules.end();
}

std::span<const uint8_t> FindIn(const TRegistry& r, const TLibModule* only, std::string_view type,
                                std::string_view name) {
    // Newest module first, so a later one overrides a resource of the same type and name. With
    // only set, the others are skipped; null searches them all. FindResource runs under the
    // registry's lock, which is not recursive, so it must not call back into these functions.
    for (auto it = r.modules.rbegin(); it != r.modules.rend(); ++it) {
        if (only && *it != only) continue;
        if (!(*it)->FindResource) continue;
        auto bytes = (*it)->FindResource(type, name);
        if (!bytes.empty()) return bytes;
    }
    return {};
}

bool OnPalette(const TRegistry& r, std::string_view className) {
    for (const auto& page : r.pages)
        for (const auto& entry : page.Entries)
            if (className == entry.Class.ClassName) return true;
    return false;
}

}  // namespace

void RegisterModule(const TLibModule* module) {
    if (!module) return;
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!Registered(r, module)) r.modules.push_back(module);
}

void UnregisterModule(const TLibModule* module) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find(r.modules.begin(), r.modules.end(), module);
    if (it == r.modules.end()) return;
    r.modules.erase(it);
    // Entries without a module stay, because a null module is never registered and has returned
    // above.
    for (auto& page : r.pages)
        std::erase_if(page.Entries, [module](const TPaletteEntry& e) { return e.Class.Module == module; });
    std::erase_if(r.pages, [](const TPalettePage& p) { return p.Entries.empty(); });
}

bool IsModuleRegistered(const TLibModule* module) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return Registered(r, module);
}

int ModuleCount() {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.modules.size());
}

// The span is passed on as the module gave it, not copied, and the lock is released on return.
std::span<const uint8_t> FindModuleResource(std::string_view type, std::string_view name) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return FindIn(r, nullptr, type, name);
}

void RegisterComponents(const std::string& page, std::span<const TComponentClass> classes) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // All classes are checked before any page changes, so one bad class raises and leaves the
    // palette as it was.
    for (const auto& cls : classes) {
        if (!cls.ClassName || !*cls.ClassName || !cls.Create)
            throw EInvalidOperation("Invalid component class");
        if (cls.Module && !Registered(r, cls.Module))
            throw EInvalidOperation(std::string("Module of component class ") + cls.ClassName +
                                    " is not loaded");
    }
    // Entries hold copies of the images, so that a page never points into a
    // library after it is unloaded.
    auto pageIt = std::find_if(r.pages.begin(), r.pages.end(), [&](const auto& p) { return p.Name == page; });
    // An index survives the push_back below, which may invalidate pageIt. For a new page it is the
    // old size: with 3 pages, index 3 is where the fourth lands.
    size_t index = static_cast<size_t>(pageIt - r.pages.begin());
    if (pageIt == r.pages.end()) r.pages.push_back(TPalettePage{page, {}});
    for (const auto& cls : classes) {
        // Looks across all pages, including entries added earlier in this loop, so a repeated
        // class keeps its first place.
        if (OnPalette(r, cls.ClassName)) continue;
        // The image is looked up under the class name in upper case; without one the entry keeps
        // an empty image.
        auto image = FindIn(r, cls.Module, RT_BITMAP, UpperCase(cls.ClassName));
        r.pages[index].Entries.push_back(TPaletteEntry{cls, std::vector<uint8_t>(image.begin(), image.end())});
    }
    // A page that got nothing (every class already elsewhere) is not kept.
    if (r.pages[index].Entries.empty()) r.pages.erase(r.pages.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<TPalettePage> PalettePages() {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.pages;
}

std::optional<TPalettePage> PalettePage(std::string_view name) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& page : r.pages)
        if (page.Name == name) return page;
    return std::nullopt;
}

}  // namespace fw
