/*
 * Renders a flag word as slash-joined kinds with modifiers around them; VOID hides every other
 * flag.
 */
#include "Script/core/ScriptTypes.h"

namespace Script {

std::string AT2STR(TArgType flags) {
    std::string text;
    if (flags & atVoid) {
        text = "VOID";
    } else {
        if (flags & atInteger) text += "/INTEGER";
        if (flags & atFloat) text += "/FLOAT";
        if (flags & atString) text += "/STRING";
        if (flags & atBoolean) text += "/BOOLEAN";
        if (flags & atArray) text += "/ARRAY";
        // Each kind brought its own slash, so the first goes; erasing nothing when no kind is set.
        if (!text.empty()) text.erase(0, 1);
    }
    if (flags & atVoid) return text;
    if (flags & atFunc) text = "FUNC " + text;
    // Prepended after FUNC, so VAR leads: 0x86 gives "VAR INTEGER/FLOAT".
    if (flags & atVar) text = "VAR " + text;
    if (flags & atOpen) text += " OPEN";
    return text;
}

}  // namespace Script
