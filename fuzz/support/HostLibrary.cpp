/*
 * Builds the set of host functions that fuzzed scripts call, and hands out one shared instance of
 * it. The constructor pairs each declaration with a small body, wraps that body so that OnHostCall
 * hears the function's name first, and attaches the descriptors to funcs_ once all of them exist.
 * Bodies read arguments and store VAR results through TArgList and leave their value in result.
 * HostLibrary() restores the shared state on every call, which also clears the script pointer, so
 * SetScript has to follow it.
 */
#include "HostLibrary.h"

#include <new>
#include <stdexcept>
#include <string>

#include "Bounds.h"
#include "Script/components/ScriptComponent.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Variant.h"

namespace fuzz {

namespace {

using fw::Variant;
using Script::TArgList;

// Every argument as text, as a host's output function would build it.
std::string Join(TArgList& args) {
    std::string text;
    for (int i = 0; i < args.GetCount(); ++i) text += fw::VarToStr(args.Value(i));
    return text;
}

}  // namespace

// Each descriptor has its own heap allocation, so the returned reference stays valid while
// functions_ grows. It is not yet attached to funcs_.
Script::TFunc& THostLibrary::Add(const char* declaration) {
    functions_.push_back(std::make_unique<Script::TFunc>());
    Script::TFunc& f = *functions_.back();
    f.SetDeclaration(declaration);
    return f;
}

THostLibrary::THostLibrary() {
    auto handler = [this](const char* declaration, auto&& body) {
        Script::TFunc& f = Add(declaration);
        // Read after Add has set the declaration, and captured by value because the callback
        // outlives this constructor. OnHostCall runs before the body, so calls that go on to throw
        // are reported too.
        const std::string name = f.FunctionName();
        f.SetOnEval([name, body](fw::TComponent* sender, TArgList& args, Variant& result) {
            OnHostCall(name.c_str());
            body(sender, args, result);
        });
    };
    using fw::TComponent;

    handler("WRITE(ALL OPEN)", [](TComponent*, TArgList& args, Variant&) { (void)Join(args); });
    handler("WRITELN(ALL OPEN)", [](TComponent*, TArgList& args, Variant&) { (void)Join(args); });
    handler("READLN(): STRING", [](TComponent*, TArgList&, Variant& r) { r = fw::VarFromLStr(""); });

    // By value, one per kind.
    handler("HINT(INTEGER): INTEGER", [](TComponent*, TArgList& args, Variant& r) {
        // Doubling in unsigned arithmetic wraps where signed overflow would be undefined:
        // 1073741824 gives -2147483648.
        r = fw::VarFromInt(static_cast<int32_t>(static_cast<uint32_t>(args.Int(0)) * 2u));
    });
    handler("HFLOAT(FLOAT): FLOAT",
            [](TComponent*, TArgList& args, Variant& r) { r = fw::VarFromReal(args.Float(0) / 3); });
    handler("HSTR(STRING): STRING",
            [](TComponent*, TArgList& args, Variant& r) { r = fw::VarFromLStr(args.String(0) + "!"); });
    handler("HBOOL(BOOLEAN): BOOLEAN",
            [](TComponent*, TArgList& args, Variant& r) { r = fw::VarFromBool(!args.Bool(0)); });
    handler("HARRAY(ARRAY): ARRAY", [](TComponent*, TArgList& args, Variant& r) { r = args.Value(0); });
    handler("HKINDS(MULT, ADD, ALL): ALL", [](TComponent*, TArgList& args, Variant& r) {
        (void)args.Value(0);
        (void)args.Value(1);
        r = args.Value(2);
    });

    // VAR: stores into the variable or element it is given.
    handler("HSETVAR(VAR ALL, ALL)", [](TComponent*, TArgList& args, Variant&) { args.SetVar(0, args.Value(1)); });
    handler("HINCVAR(VAR INTEGER): INTEGER", [](TComponent*, TArgList& args, Variant& r) {
        const int32_t v = args.Int(0);
        // Stores the successor but returns the old value, with the same unsigned wrap: 2147483647
        // is returned while the variable becomes -2147483648.
        args.SetVar(0, fw::VarFromInt(static_cast<int32_t>(static_cast<uint32_t>(v) + 1u)));
        r = fw::VarFromInt(v);
    });
    handler("HPUSH(VAR ARRAY, ALL): INTEGER", [](TComponent*, TArgList& args, Variant& r) {
        // Grows a local copy, and SetVar then stores it back into the caller's variable. With
        // bounds 0..2, high is 2, the new element lands at index 3 and the result is the new
        // length, 4.
        Variant a = args.Value(0);
        const int32_t high = fw::VarArrayHighBound(a, 1);
        // Caps growth, so that a script pushing in a loop cannot use up memory; it throws before
        // anything is changed.
        if (high >= 1 << 16) throw fw::Exception("HPUSH: array too long");
        fw::VarArrayRedim(a, high + 1);
        fw::VarArrayPut(a, args.Value(1), high + 1);
        args.SetVar(0, a);
        r = fw::VarFromInt(high + 2);
    });

    // FUNC: the expression itself, evaluated as often as the handler likes.
    handler("HTWICE(FUNC ALL): ALL", [](TComponent*, TArgList& args, Variant& r) {
        (void)args.Value(0);
        // The first value is dropped and the second returned, so an argument with side effects
        // shows them twice.
        r = args.Value(0);
    });

    // OPEN, plain, VAR and FUNC.
    handler("HCOUNT(ALL OPEN): INTEGER",
            [](TComponent*, TArgList& args, Variant& r) { r = fw::VarFromInt(args.GetCount()); });
    handler("HJOIN(STRING, ADD OPEN): STRING",
            [](TComponent*, TArgList& args, Variant& r) { r = fw::VarFromLStr(Join(args)); });
    handler("HVARS(VAR ALL OPEN)", [](TComponent*, TArgList& args, Variant&) {
        // Overwrites each variable with its own position: three arguments become 0, 1 and 2.
        for (int i = 0; i < args.GetCount(); ++i) args.SetVar(i, fw::VarFromInt(i));
    });
    handler("HFUNCS(FUNC ALL OPEN): INTEGER", [](TComponent*, TArgList& args, Variant& r) {
        for (int i = 0; i < args.GetCount(); ++i) (void)args.Value(i);
        r = fw::VarFromInt(args.GetCount());
    });

    // Handlers that misbehave.
    handler("HBEYOND(ALL OPEN): ALL", [](TComponent*, TArgList& args, Variant& r) { r = args.Value(args.GetCount()); });
    handler("HWRONG(INTEGER): INTEGER", [](TComponent*, TArgList& args, Variant& r) {
        // Breaks the declared INTEGER result for odd arguments, negative ones included, and keeps
        // it for even ones.
        if (args.Int(0) & 1)
            r = fw::VarFromLStr("odd");
        else
            r = fw::VarFromInt(0);
    });
    Add("HNOEVAL(INTEGER): INTEGER");  // no handler at all
    handler("HRAISE(INTEGER)", [](TComponent*, TArgList& args, Variant&) {
        // Codes 1 and 2 throw framework exceptions, 3 to 5 standard library ones; any other value
        // returns normally.
        switch (args.Int(0)) {
            case 1: throw fw::Exception("HRAISE: framework exception");
            case 2: throw fw::EConvertError("HRAISE: conversion error");
            case 3: throw std::runtime_error("HRAISE: runtime_error");
            case 4: throw std::out_of_range("HRAISE: out_of_range");
            case 5: throw std::bad_alloc();
            default: break;
        }
    });
    handler("HRERUN(): INTEGER", [this](TComponent*, TArgList&, Variant& r) {
        int refused = 0;
        if (script_) {
            // Tries both entry points in turn and counts those refused with a framework exception,
            // so the result runs from 0 to 2. Exceptions of other types leave the handler.
            for (auto attempt : {&Script::TScript::Compile, &Script::TScript::Execute}) {
                try {
                    (script_->*attempt)();
                } catch (const fw::Exception&) {
                    ++refused;
                }
            }
            (void)script_->GetVar("RESULT");
        }
        r = fw::VarFromInt(refused);
    });
    // Leaves Funcs() null, the mark by which Restore finds the function again.
    handler("HDETACH()", [](TComponent* sender, TArgList&, Variant&) {
        // A handler that removes its own function from the library while
        // the call is under way; the compiled call keeps the descriptor.
        if (auto* self = dynamic_cast<Script::TFunc*>(sender)) self->SetFuncs(nullptr);
    });

    for (auto& f : functions_) f->SetFuncs(&funcs_);
}

void THostLibrary::Restore() {
    // Drops the previous input's script, which may no longer exist when HRERUN is next called.
    script_ = nullptr;
    for (auto& f : functions_)
        if (!f->Funcs()) f->SetFuncs(&funcs_);
}

THostLibrary& HostLibrary() {
    // Built on the first call and kept until the process exits.
    static THostLibrary library;
    library.Restore();
    return library;
}

}  // namespace fuzz
