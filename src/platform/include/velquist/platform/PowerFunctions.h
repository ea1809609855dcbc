#pragma once
// Windows only: the functions that the power calls of Power.h go through. They
// are loaded from PowrProf.dll on first use; tests put a table of their own in
// their place (Wine does not implement the power functions).
#ifdef _WIN32
#include <windows.h>

namespace velquist::platform {

struct PowerFunctions {
    DWORD(WINAPI* GetActiveScheme)(HKEY rootPowerKey, GUID** activeScheme) = nullptr;
    DWORD(WINAPI* SetActiveScheme)(HKEY rootPowerKey, const GUID* scheme) = nullptr;
    DWORD(WINAPI* ReadACValueIndex)
    (HKEY rootPowerKey, const GUID* scheme, const GUID* subGroup, const GUID* setting, DWORD* value) = nullptr;
    DWORD(WINAPI* WriteACValueIndex)
    (HKEY rootPowerKey, const GUID* scheme, const GUID* subGroup, const GUID* setting, DWORD value) = nullptr;
    // Frees the buffer GetActiveScheme hands back.
    HLOCAL(WINAPI* FreeBuffer)(HLOCAL memory) = nullptr;
};

// The functions of PowrProf.dll (loaded from the system folder only, once); a
// function the DLL lacks, or every one when it cannot be loaded, is null, and
// its call then fails with PowerFunctionsLoadError().
const PowerFunctions& LoadedPowerFunctions();
// ERROR_PROC_NOT_FOUND, or the code of the failed load of the DLL.
DWORD PowerFunctionsLoadError();

// Makes the calls of Power.h use these functions; nullptr puts the loaded ones
// back. The table must outlive its use.
void UsePowerFunctions(const PowerFunctions* functions);

} // namespace velquist::platform
#endif
