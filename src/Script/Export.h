#pragma once
// What the shared library exports. It is built with hidden visibility, so
// that the loader binds only the API at start-up and the library's own
// references are settled when it is linked; the headers mark what hosts
// (and the tests, which link the library as a host does) may name.
//
// SCRIPT_API marks one class or function of a header that is otherwise the
// library's own. A header that is API as a whole opens its declarations
// with SCRIPT_API_BEGIN and closes them with SCRIPT_API_END, after its
// includes. Exception classes are exported with their typeinfo, so that a
// host catches what the library throws.

#if defined(__GNUC__) || defined(__clang__)
#define SCRIPT_API __attribute__((visibility("default")))
#define SCRIPT_API_BEGIN _Pragma("GCC visibility push(default)")
#define SCRIPT_API_END _Pragma("GCC visibility pop")
#else
#define SCRIPT_API
#define SCRIPT_API_BEGIN
#define SCRIPT_API_END
#endif
