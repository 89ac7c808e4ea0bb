#pragma once
// TFuncs: the library of functions a script may call. A new library holds
// the built-ins; hosts add their own with TFunc components or directly.
// Descriptors are shared with the TFunc that registered one and with every
// compiled call node, and live while any of them refers to them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Script/components/NameIndex.h"
#include "Script/core/Function.h"
#include "Script/framework/Component.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncs : public fw::TComponent {
public:
    explicit TFuncs(fw::TComponent* owner = nullptr);
    ~TFuncs() override;

    const char* ClassName() const override { return "TFuncs"; }

    // Appends a descriptor; the framework's Exception "A function with this
    // name ("%s") is already existing" when the name is taken.
    void AddFunction(std::shared_ptr<TFunction> function);
    // Removes this very descriptor (by identity); one not in the list is
    // ignored. Never fails: components call it while they are destroyed.
    void DeleteFunction(const TFunction* function) noexcept;
    // Finds a descriptor by its upper-case name; the name is not folded.
    TFunction* GetFunction(std::string_view name) const;
    std::shared_ptr<TFunction> GetFunctionShared(std::string_view name) const;

    int Count() const noexcept { return static_cast<int>(functions_.size()); }
    TFunction* Functions(int index) const { return functions_.at(static_cast<size_t>(index)).get(); }

private:
    // All or nothing: on std::bad_alloc the library is as it was.
    void Append(std::shared_ptr<TFunction> function);

    std::vector<std::shared_ptr<TFunction>> functions_;
    // Name -> position of the first descriptor of that name, so that lookups
    // while compiling don't scan the list.
    TNameIndex<size_t> index_;
};

// A descriptor's signature in the declaration grammar of TFunc, as a person
// reads it: "COPY(STRING, INTEGER, INTEGER): STRING", "NOW(): FLOAT". A host
// function's reads back to the same descriptor; a built-in parameter that
// takes kinds no single word names shows their words joined by "/"
// ("LENGTH(STRING/ARRAY): INTEGER"), which the grammar does not read.
std::string DeclarationOf(const TFunction& function);

}  // namespace Script

SCRIPT_API_END
