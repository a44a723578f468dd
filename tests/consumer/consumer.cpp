// Tests the installed package from an application's side: the library,
// linked with the installed test kit in place of the base service library,
// starts, reports the service status and stops; on Windows its DLL carries
// the package's version. Exits 0 when every check passed.
#include <cstdio>
#include <string>

#include "NxAccountSdk.h"
#include "nx_testkit.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace {

// Runs the library through its start, status and stop calls and, on Windows, reads the version
// resource of the loaded DLL. Each check prints its own line and adds to this count when it fails,
// so later checks still run, and main turns the count into the exit code.
int g_failures = 0;

// Takes long long so that result codes, counts and booleans all go through one check; true prints
// as 1.
void Expect(const char* what, long long expected, long long actual) {
    const bool ok = expected == actual;
    std::printf("%-44s %s (expected %lld, got %lld)\n", what, ok ? "ok" : "FAILED", expected, actual);
    if (!ok) ++g_failures;
}

void CheckLifecycle() {
    // The counts below are expected to be exactly 1, so the kit starts from a clean state.
    nxtestkit::Reset();
    Expect("Init", SDK_OK, Init());
    Expect("GetServiceStatus", SDK_OK, GetServiceStatus());
    Expect("base library initialised once", 1, nxtestkit::InitCount());
    Expect("broadcast receiver registered", true, nxtestkit::HasReceiver());
    Expect("Uninit", SDK_OK, Uninit());
    Expect("base library stopped once", 1, nxtestkit::UninitCount());
    Expect("broadcast receiver gone", false, nxtestkit::HasReceiver());

    // The library is stopped at this point and Init is not called first, so GetServiceStatus
    // itself has to report the base library's refusal.
    nxtestkit::SetInitStatus(8);
    Expect("GetServiceStatus, base library refuses", SDK_ERR_BASE_INIT, GetServiceStatus());
    // A refusal must not stick: once the base library accepts again, a plain Init has to succeed.
    nxtestkit::SetInitStatus(0);
    Expect("Init after the refusal", SDK_OK, Init());
    Expect("Uninit after the refusal", SDK_OK, Uninit());
}

#ifdef _WIN32
void ExpectText(const char* what, const std::string& expected, const std::string& actual) {
    const bool ok = expected == actual;
    std::printf("%-44s %s (expected \"%s\", got \"%s\")\n", what, ok ? "ok" : "FAILED", expected.c_str(),
                actual.c_str());
    if (!ok) ++g_failures;
}

// Looks only in the string table for language 0409 and code page 04B0. The value found points into
// info, so it is returned as a copy; an absent or empty one gives "(missing)", which fails the
// comparison.
std::string VersionString(const std::vector<char>& info, const char* name) {
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || length == 0) return "(missing)";
    return static_cast<const char*>(value);
}

void CheckVersionResource() {
    char path[MAX_PATH] = {};
    // Looks up the module already loaded in this process, so the file examined is the one the
    // checks ran against. The handle adds no reference and needs no release.
    const HMODULE library = GetModuleHandleA("NxAccountSdk.dll");
    if (!library || GetModuleFileNameA(library, path, MAX_PATH) == 0) {
        Expect("NxAccountSdk.dll loaded", 1, 0);
        return;
    }
    // The size is 0 when the file has no version resource, which leaves the vector empty.
    std::vector<char> info(GetFileVersionInfoSizeA(path, nullptr));
    if (info.empty() || !GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data())) {
        Expect("NxAccountSdk.dll has a version resource", 1, 0);
        return;
    }
    void* fixed = nullptr;
    UINT length = 0;
    std::string fileVersion = "(missing)";
    if (VerQueryValueA(info.data(), "\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        // Each 32-bit field packs two numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth
        // number, the low word of dwFileVersionLS, is left out.
        fileVersion = std::to_string(HIWORD(numbers->dwFileVersionMS)) + "." +
                      std::to_string(LOWORD(numbers->dwFileVersionMS)) + "." +
                      std::to_string(HIWORD(numbers->dwFileVersionLS));
    }
    ExpectText("DLL file version", NX_PACKAGE_VERSION, fileVersion);
    ExpectText("DLL FileVersion text", NX_PACKAGE_VERSION, VersionString(info, "FileVersion"));
    ExpectText("DLL ProductVersion text", NX_PACKAGE_VERSION, VersionString(info, "ProductVersion"));
    ExpectText("DLL ProductName", "NxAccountSdk", VersionString(info, "ProductName"));
    ExpectText("DLL OriginalFilename", "NxAccountSdk.dll", VersionString(info, "OriginalFilename"));
}
#endif

}  // namespace

int main() {
    CheckLifecycle();
#ifdef _WIN32
    CheckVersionResource();
#endif
    std::printf("consumer: %s\n", g_failures == 0 ? "passed" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
