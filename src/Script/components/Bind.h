#pragma once
// Script::Bind: a host function made from an ordinary C++ callable. The
// declaration is written from the callable's signature and registered
// through a TFunc, so every call still passes the call protocol's checks:
//
//   auto twice = Script::Bind(library, "Twice", [](int x) { return 2 * x; });
//   // twice.Declaration() == "Twice(INTEGER): INTEGER"
//   auto add = Script::Bind(library, "Add", &calculator, &Calculator::Add);
//
//   parameter                      declaration    the callable receives
//   int32_t                        INTEGER        the Integer
//   double                         MULT           an Integer or Float, widened
//   bool                           BOOLEAN        the Boolean
//   std::string, std::string_view  STRING         the String (a view lives for the call)
//   fw::Variant                    ALL            any value
//   std::vector<T>, span<const T>  ARRAY          an Array, each element read as T
//     ... as the last parameter    T's word OPEN  every remaining argument, as T
//   TArrayArg<T>                   ARRAY          an Array, also as the last parameter
//   T& (not const)                 VAR T's kind   the variable's value, written back
//                                                 after the call; an unassigned
//                                                 variable arrives as T{}
//
// A reference writes back the kind it holds, so it names that kind: double&
// is VAR FLOAT (a variable holding an Integer is refused before the call).
// The result becomes INTEGER, FLOAT, BOOLEAN, STRING, ALL or ARRAY after
// its type; void declares none. A C++ exception the callable throws becomes
// a run-time error with its what() at the call's position; nothing is
// written back then.
//
// The handle owns the function: it leaves the library when the handle is
// destroyed or reset. A library destroyed first forgets it, and the handle
// then only lets go of its TFunc. A tree compiled earlier keeps the
// descriptor; once the handle is gone, a call of it fails with
// "Can't evaluate function %s. Event OnEval not definied!". A member
// function's object must outlive the handle.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Script/components/Func.h"
#include "Script/core/HostValues.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncs;

// The function Bind made; move-only.
class [[nodiscard]] TBinding {
public:
    TBinding() noexcept = default;
    explicit TBinding(std::unique_ptr<TFunc> func) noexcept : func_(std::move(func)) {}

    explicit operator bool() const noexcept { return func_ != nullptr; }
    TFunc* Func() const noexcept { return func_.get(); }
    // The declaration written from the signature; empty for an empty handle.
    const std::string& Declaration() const noexcept;
    // Removes the function from its library now.
    void Reset() noexcept { func_.reset(); }

private:
    std::unique_ptr<TFunc> func_;
};

// A parameter that takes one script array, each element read as T, also
// where it is the callable's last parameter (where a plain std::vector<T>
// takes the remaining arguments as an open list):
//   Bind(library, "Mean", [](Script::TArrayArg<double> xs) { ... });   // Mean(ARRAY): ...
template <typename T>
struct TArrayArg : std::vector<T> {
    TArrayArg() = default;
    TArrayArg(std::vector<T>&& elements) noexcept : std::vector<T>(std::move(elements)) {}
};

namespace detail {

// The parameter type a TArrayArg reads as: its vector.
template <typename T>
struct TUnwrapArray {
    using Type = T;
    static constexpr bool IsArrayArg = false;
};
template <typename T>
struct TUnwrapArray<TArrayArg<T>> {
    using Type = std::vector<T>;
    static constexpr bool IsArrayArg = true;
};

template <typename R, typename... A>
struct TSignature {};

// The one signature of a callable; none for a generic lambda or an overload set.
template <typename F, typename = void>
struct TSignatureOf {};
template <typename R, typename... A>
struct TSignatureOf<R (*)(A...)> {
    using Type = TSignature<R, A...>;
};
template <typename R, typename... A>
struct TSignatureOf<R (*)(A...) noexcept> : TSignatureOf<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct TSignatureOf<R (C::*)(A...)> : TSignatureOf<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct TSignatureOf<R (C::*)(A...) const> : TSignatureOf<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct TSignatureOf<R (C::*)(A...) noexcept> : TSignatureOf<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct TSignatureOf<R (C::*)(A...) const noexcept> : TSignatureOf<R (*)(A...)> {};
template <typename F>
struct TSignatureOf<F, std::void_t<decltype(&F::operator())>> : TSignatureOf<decltype(&F::operator())> {};

// What a parameter's argument is made from, alive for the call: views are
// given an owner.
template <typename T>
struct THeld {
    using Type = T;
};
template <>
struct THeld<std::string_view> {
    using Type = std::string;
};
template <typename T, size_t N>
struct THeld<std::span<T, N>> {
    using Type = std::vector<std::remove_const_t<T>>;
};

// How one parameter of type P is declared, read and written back. Last: it
// is the callable's last parameter, where a list is an open list.
template <typename P, bool Last>
class TParam {
    using Unwrap = TUnwrapArray<std::remove_cvref_t<P>>;
    using T = typename Unwrap::Type;
    static_assert(THostValue<T> && !std::is_pointer_v<T> && !std::is_array_v<T>,
                  "a bound function's parameters are int32_t, double, bool, std::string, std::string_view, "
                  "fw::Variant, std::vector<T> or std::span<const T>, or a non-const reference to one");

public:
    static constexpr bool Var = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    static constexpr bool Open = Last && !Var && kIsList<T> && !Unwrap::IsArrayArg;
    static_assert(!Var || !Unwrap::IsArrayArg, "a VAR array parameter is a std::vector<T>&");
    static_assert(!Var || (!std::is_same_v<T, std::string_view> && !TVectorOf<T>::IsSpan),
                  "a VAR parameter is a reference to a value the function may change, not to a view");

    static std::string Word() {
        if constexpr (Var) {
            return "VAR " + std::string(TypeWordOf(THostKind<T>::Writes));
        } else if constexpr (Open) {
            return std::string(TypeWordOf(THostKind<typename TVectorOf<T>::Element>::Reads)) + " OPEN";
        } else {
            return std::string(TypeWordOf(THostKind<T>::Reads));
        }
    }

    void Read(TArgList& args, int index) {
        if constexpr (Open) {
            using E = typename TVectorOf<T>::Element;
            held_.reserve(static_cast<size_t>(std::max(0, args.GetCount() - index)));
            for (int i = index; i < args.GetCount(); ++i)
                held_.push_back(ReadValue<E>(args.Value(i), Place(i), THostKind<E>::Reads));
        } else if constexpr (Var) {
            // The protocol hands a VAR parameter the variable or element node.
            TExpr* node = args.Getarg(index);
            if (node->Kind() == TExprKind::Var && static_cast<TVarExpr*>(node)->Variable->Value.IsEmpty())
                held_ = Held();
            else
                held_ = ReadValue<Held>(args.Value(index), Place(index), THostKind<T>::Writes);
        } else {
            held_ = ReadValue<Held>(args.Value(index), Place(index), THostKind<T>::Reads);
        }
    }

    decltype(auto) Pass() {
        if constexpr (std::is_same_v<T, std::string_view>) {
            return std::string_view(held_);
        } else if constexpr (Unwrap::IsArrayArg) {
            return std::remove_cvref_t<P>(std::move(held_));
        } else if constexpr (TVectorOf<T>::IsSpan) {
            return T(held_);
        } else if constexpr (std::is_lvalue_reference_v<P>) {
            return static_cast<Held&>(held_);
        } else {
            return static_cast<Held&&>(held_);
        }
    }

    void WriteBack(TArgList& args, int index) {
        if constexpr (Var) args.SetVar(index, ToVariant(held_));
    }

private:
    using Held = typename THeld<T>::Type;
    static TPlace Place(int index) noexcept { return TPlace{{}, nullptr, index + 1}; }

    Held held_{};
};

template <typename Sig>
struct TBoundCall;

template <typename R, typename... A>
struct TBoundCall<TSignature<R, A...>> {
    static constexpr size_t kCount = sizeof...(A);
    template <size_t I>
    using Param = TParam<std::tuple_element_t<I, std::tuple<A...>>, I + 1 == kCount>;

    static std::string Declaration(std::string_view name) { return Declare(name, std::index_sequence_for<A...>{}); }

    template <typename F>
    static void Invoke(F& callable, TArgList& args, fw::Variant& result) {
        Run(callable, args, result, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    static std::string Declare(std::string_view name, std::index_sequence<I...>) {
        std::string text(name);
        text += '(';
        ((text += (I ? ", " : ""), text += Param<I>::Word()), ...);
        text += ')';
        if constexpr (!std::is_void_v<R>) {
            text += ": ";
            text += TypeWordOf(THostKind<std::remove_cvref_t<R>>::Writes);
        }
        return text;
    }

    template <typename F, size_t... I>
    static void Run(F& callable, TArgList& args, fw::Variant& result, std::index_sequence<I...>) {
        (void)args;
        std::tuple<Param<I>...> params;
        (std::get<I>(params).Read(args, static_cast<int>(I)), ...);
        try {
            if constexpr (std::is_void_v<R>)
                std::invoke(callable, std::get<I>(params).Pass()...);
            else
                result = ToVariant(std::invoke(callable, std::get<I>(params).Pass()...));
        } catch (const fw::Exception&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            // Handed on as the framework's exception, so the call node
            // reports it at its position like any failure of a call.
            throw ERTE(e.what());
        }
        (std::get<I>(params).WriteBack(args, static_cast<int>(I)), ...);
    }
};

// A member function on an object, as a callable of the member's signature.
template <typename C, typename M, typename Sig>
struct TMethodOn;
template <typename C, typename M, typename R, typename... A>
struct TMethodOn<C, M, TSignature<R, A...>> {
    C* Object;
    M Method;
    R operator()(A... args) const { return (Object->*Method)(std::forward<A>(args)...); }
};

// Registers a TFunc with the declaration and handler; raises fw::Exception
// for a name that is not one identifier, and what TFunc raises (a name the
// library holds already).
TBinding MakeBinding(TFuncs& library, std::string_view name, const std::string& declaration,
                     TOnEvalEvent handler);

}  // namespace detail

template <typename F>
TBinding Bind(TFuncs& library, std::string_view name, F&& callable) {
    using C = std::decay_t<F>;
    if constexpr (requires { typename detail::TSignatureOf<C>::Type; }) {
        using Call = detail::TBoundCall<typename detail::TSignatureOf<C>::Type>;
        TOnEvalEvent handler = [f = C(std::forward<F>(callable))](fw::TComponent*, TArgList& args,
                                                                   fw::Variant& result) mutable {
            Call::Invoke(f, args, result);
        };
        return detail::MakeBinding(library, name, Call::Declaration(name), std::move(handler));
    } else {
        static_assert(requires { typename detail::TSignatureOf<C>::Type; },
                      "Bind needs a callable with one signature (not a generic lambda or an overload set)");
        return {};
    }
}

template <typename C, typename M>
    requires std::is_member_function_pointer_v<M>
TBinding Bind(TFuncs& library, std::string_view name, C* object, M method) {
    if (!object || !method) throw fw::Exception(FmtLoadStr(msgBindNoMethod, {name}));
    using Sig = typename detail::TSignatureOf<M>::Type;
    return Bind(library, name, detail::TMethodOn<C, M, Sig>{object, method});
}

}  // namespace Script

SCRIPT_API_END
