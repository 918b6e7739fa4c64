/*
 * Tells a console from redirected input and reads single keys without echo.
 */
#include "platform/console.h"

#include <windows.h>

#include <conio.h>

namespace platform {

bool stdinIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

int readKeyNoEcho() { return _getch(); }

}  // namespace platform
