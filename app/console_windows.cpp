#include <windows.h>

#include <cstdio>

#include "app/console.h"

namespace updater {
namespace {

// A stream that the starter handed over, redirected to a file or a pipe.
bool HandedOver(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ReachStartingConsole() {
  const bool outputHandedOver = HandedOver(STD_OUTPUT_HANDLE);
  const bool errorsHandedOver = HandedOver(STD_ERROR_HANDLE);
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // A stream that cannot be opened stays without a place to go, as before.
  if (!outputHandedOver) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
  if (!errorsHandedOver) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

}  // namespace updater
