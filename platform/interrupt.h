// What an interrupted run leaves nothing of: the temporaries outputs are written to before they
// take their names. The names are laid down beforehand, so that the handler of an interrupt
// removes them with async-signal-safe calls alone.
#pragma once

namespace platform {

// Holds the name of a file an interrupt removes: the slot, or -1 when every slot is taken or
// the name is longer than one holds (an interrupt then leaves that file).
int holdTemporary(const char *name);
// The file is no temporary of the run any more (it took its name, or is gone): an interrupt
// leaves it. -1 does nothing.
void releaseTemporary(int slot);
// Removes the held files, with async-signal-safe calls alone: what the handlers do first.
void removeHeldTemporaries();

// Once for the run: SIGINT and SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break, close,
// log-off and shut-down events) remove the held files, then end the run as the interrupt would
// have (the signal's default action; the console's default handler). An interrupt the program
// was started to ignore stays ignored.
void removeTemporariesOnInterrupt();

}  // namespace platform
