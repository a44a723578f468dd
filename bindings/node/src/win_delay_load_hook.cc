// Windows: the addon imports the Node-API functions from "node.exe". Under
// Electron the host program has another name, so that import is delay-loaded
// and resolved here against the program that loaded the addon.
#if defined(_MSC_VER)
#define WIN32_LEAN_AND_MEAN
#include <delayimp.h>
#include <string.h>
#include <windows.h>

static FARPROC WINAPI LoadHostProgram(unsigned int event, DelayLoadInfo* info) {
    if (event != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
    return reinterpret_cast<FARPROC>(GetModuleHandle(nullptr));
}

extern "C" const PfnDliHook __pfnDliNotifyHook2 = LoadHostProgram;
#endif
