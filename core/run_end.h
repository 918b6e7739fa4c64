// The end of the whole run at once, before its command is done: thrown by the one step that
// must stop the program where it stands (an upload whose output file cannot be made), caught
// by the entry point, which ends the run with the exit status. What was printed stays printed;
// the libraries and controllers are shut down as at any other end.
#pragma once

struct RunEnds {
  int exitStatus;
};
