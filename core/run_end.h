// The end of the whole run at once, before its command is done, for the one step that must
// stop the program where it stands (an upload whose output file cannot be made): what was
// printed so far is written out, and nothing else runs, no later controller, no status block,
// no exit-time work (the emulated machine's state, on the host, is left as the file holds it).
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void endRunAtOnce(int exitStatus) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exitStatus);
}
