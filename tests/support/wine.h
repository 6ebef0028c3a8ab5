#pragma once
// Whether a Windows test binary runs under Wine rather than on Windows itself.

#ifdef _WIN32
#include <windows.h>
#endif

namespace updater::test {

// Wine's ntdll exports wine_get_version; Windows' own does not.
inline bool RunningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

}  // namespace updater::test
