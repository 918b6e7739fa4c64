#pragma once

// Console seam: a single key read and whether standard input is a console.

namespace platform {

// Waits for one key press and returns its code without echoing it; for a key that sends
// two codes only the first is returned. -1 when no key can be read (end of input).
int readKeyNoEcho();

// True when standard input is an interactive console (a terminal), false when it is a
// file, a pipe or absent.
bool stdinIsConsole();

}  // namespace platform
