#pragma once
// tscript repl: reads entries, compiles and runs each one, keeps the
// variables from one entry to the next.

#include "Options.h"

namespace tscript {

int Repl(const Options& options);

}  // namespace tscript
