// What the doctor needs of the operating system it runs on.
#ifndef NXDOCTOR_PLATFORM_H
#define NXDOCTOR_PLATFORM_H

#include <string>
#include <vector>

namespace nxdoctor {

// The folders Windows searches after the application's for a DLL it loads
// (the system folders, then PATH); empty on other systems, where the users'
// machines cannot be seen from here.
std::vector<std::string> WindowsSearchFolders();

// The folders the Linux loader searches after a library's RUNPATH; empty
// elsewhere.
std::vector<std::string> LinuxSystemFolders();

struct ChildResult {
    bool started = false;
    bool timed_out = false;
    int exit_code = 0;
    std::string ending;  // how it ended: "exited with status 3", "was ended by signal 7 (Bus error)"
    std::string output;  // its standard output and standard error
};

// Runs this program again with `args`, waiting at most `timeout_seconds`.
ChildResult RunSelf(const std::vector<std::string>& args, int timeout_seconds);

// Loads a library into this process and finds the two exports --load
// calls; both null when it does not load, with the loader's reason.
struct LibraryCalls {
    int (*get_service_status)() = nullptr;
    int (*uninit)() = nullptr;
};
LibraryCalls LoadForCheck(const std::string& library, std::string& error);

// The child's side of --load: loads the library and calls GetServiceStatus;
// writes what happened to standard output, one "key=value" a line.
int LoadChildMain(const std::string& library);

}  // namespace nxdoctor

#endif  // NXDOCTOR_PLATFORM_H
