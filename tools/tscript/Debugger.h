#pragma once
// tscript debug: runs a script under a prompt that sets breakpoints, steps
// through statements and shows variables, as gdb and pdb users expect.

#include "Options.h"
#include "Source.h"

namespace tscript {

// Reads commands from standard input until quit or its end; the exit code
// is 0 unless the script did not compile.
int Debug(const Options& options, Source source);

}  // namespace tscript
