#pragma once
// Published-property metadata: what the form writer stores and the form
// reader restores for a component.

#include <functional>
#include <optional>
#include <string>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

enum class TPropType { Boolean, Integer, String, Component, Event };

struct TPropInfo {
    TPropInfo(std::string name, TPropType type) : Name(std::move(name)), Type(type) {}

    std::string Name;
    TPropType Type;
    bool Stored = true;
    // The default value as text; a property whose value equals it is not
    // written. Without a default every stored property is written.
    std::optional<std::string> Default;
    // The value as text: Booleans "True"/"False", components by Name, events
    // by the handler name that the host bound.
    std::function<std::string()> Get;
    std::function<void(const std::string&)> Set;
    // Component references are read and written as objects; the form writer
    // stores the Name, the reader resolves it.
    std::function<class TComponent*()> GetComponent;
    std::function<void(class TComponent*)> SetComponent;
};

}  // namespace fw

SCRIPT_API_END
