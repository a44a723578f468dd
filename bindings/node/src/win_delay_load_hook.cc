// Windows: the addon imports the Node-API functions from "node.exe". Under
// Electron the host program has another name, so that import is delay-loaded
// and resolved here against the program that loaded the addon. MSVC links the
// delay-load helper with /DELAYLOAD:node.exe; MinGW-w64 links a delay-import
// library that dlltool makes (--output-delaylib), whose helper in the
// MinGW-w64 runtime calls the same hook.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
// delayimp.h uses the types of windows.h without including it.
// clang-format off
#include <windows.h>
#include <delayimp.h>
// clang-format on
#include <string.h>

static FARPROC WINAPI LoadHostProgram(unsigned int event, DelayLoadInfo* info) {
    if (event != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
    return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
}

#if defined(_MSC_VER)
extern "C" const PfnDliHook __pfnDliNotifyHook2 = LoadHostProgram;
#else
// MinGW-w64's delayimp.h declares the hook without const.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = LoadHostProgram;
}
#endif
#endif
