#pragma once
// The form writer and reader: a component's published properties stored as
// text and restored from it.
//
//   object Script1: TScript
//     Exceptions = True
//     Text = 'RESULT := Twice(21)'#13#10'; Done'
//     Functions = Funcs1
//   end
//
// Values: Booleans True/False, integers in decimal, strings in Pascal quotes
// ('' for a quote, #N for any byte that is not printable ASCII, pieces joined
// directly or with +), references to other components by their Name and
// events by the name of their handler; nil for no reference and no handler.
// A property is written unless it is not stored or equals its default.
//
// References are resolved among the components that a root owns. Handlers
// are bound by name through a THandlerTable the host fills: while a form is
// read, an event property's Set receives the handler's name and asks
// BindHandler for the handler of its own event type.
//
// A malformed form raises Exception with the line of the fault; the whole
// text is parsed before any component is touched.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "Script/framework/Component.h"
#include "Script/framework/Exception.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

// Event handlers by name; each entry holds a handler of one event type.
class THandlerTable {
public:
    template <typename Event>
    void Add(const std::string& name, Event handler) {
        handlers_[name] = std::move(handler);
    }
    // The handler of that name and type, or null.
    template <typename Event>
    const Event* Find(const std::string& name) const {
        auto it = handlers_.find(name);
        return it == handlers_.end() ? nullptr : std::any_cast<Event>(&it->second);
    }
    bool Contains(const std::string& name) const { return handlers_.count(name) != 0; }

private:
    std::map<std::string, std::any> handlers_;
};

// Creates a component of one class with the given owner.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Classes the reader may create when the root does not own a component of
// the name a form gives.
class TClassTable {
public:
    void Register(const std::string& className, TComponentFactory factory) {
        factories_[className] = std::move(factory);
    }
    template <typename T>
    void Register(const std::string& className) {
        Register(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
    }
    const TComponentFactory* Find(const std::string& className) const {
        auto it = factories_.find(className);
        return it == factories_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, TComponentFactory> factories_;
};

struct TReadOptions {
    const THandlerTable* Handlers = nullptr;
    const TClassTable* Classes = nullptr;
};

// The handler table of the form being read on this thread, or null.
const THandlerTable* CurrentHandlers() noexcept;

// The handler bound to name, for an event property's Set; Exception when the
// form being read has no handler of that name and type.
template <typename Event>
Event BindHandler(const std::string& name) {
    const THandlerTable* table = CurrentHandlers();
    if (!table) throw Exception(Format("No handler table to bind the handler \"%s\"", {name}));
    const Event* handler = table->Find<Event>(name);
    if (!handler) {
        if (table->Contains(name))
            throw Exception(Format("The handler \"%s\" does not suit this event", {name}));
        throw Exception(Format("No handler named \"%s\" is bound", {name}));
    }
    return *handler;
}

// A string as the form stores it, and back.
std::string QuoteFormString(std::string_view value);

// One object block for the component.
std::string WriteComponent(TComponent& component);
// An object block for every component the root owns, in order.
std::string WriteForm(const TComponent& root);

// Reads one object block into component. Its class must match; a name in the
// block renames it. References are resolved among the components that root
// owns (the component's owner when root is null).
void ReadComponent(std::string_view text, TComponent& component, const TReadOptions& options = {},
                   const TComponent* root = nullptr);
// Reads every object block of the form into the component of that name that
// root owns, creating it from options.Classes when there is none. On an error
// the components this read created are destroyed again.
void ReadForm(std::string_view text, TComponent& root, const TReadOptions& options = {});

}  // namespace fw

SCRIPT_API_END
