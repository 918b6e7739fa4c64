#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

namespace platform {

bool stdinIsConsole() { return isatty(STDIN_FILENO) == 1; }

int readKeyNoEcho() {
  unsigned char key = 0;
  if (!stdinIsConsole()) return read(STDIN_FILENO, &key, 1) == 1 ? key : -1;

  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int result = read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
  // A special key sends a sequence; only its first code counts, the rest is discarded.
  raw.c_cc[VMIN] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char rest[16];
  while (read(STDIN_FILENO, rest, sizeof(rest)) > 0) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}

}  // namespace platform
