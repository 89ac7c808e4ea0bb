/*
 * Hands every caller the same settings object, built with its defaults on the first call.
 */
#include "Script/framework/FormatSettings.h"

namespace fw {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

}  // namespace fw
