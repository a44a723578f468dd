// Linux: the loader's default folders, a child process through fork and
// exec, and dlopen for --load.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform.h"

namespace nxdoctor {

// Runs this program again under a time limit and finds the two calls in a library it loads.
// RunSelf puts the child's standard output and error on one pipe, reads until the pipe ends or the
// deadline passes, then collects the exit status. LoadForCheck loads into the process that calls
// it, so a crash in the library ends that process.
std::vector<std::string> WindowsSearchFolders() { return {}; }

// The multiarch folders come first and follow the architecture this program was built for; on
// others they are left out.
std::vector<std::string> LinuxSystemFolders() {
#if defined(__x86_64__)
    const std::string multiarch = "x86_64-linux-gnu";
#elif defined(__aarch64__)
    const std::string multiarch = "aarch64-linux-gnu";
#elif defined(__i386__)
    const std::string multiarch = "i386-linux-gnu";
#else
    const std::string multiarch;
#endif
    std::vector<std::string> folders;
    if (!multiarch.empty()) {
        folders.push_back("/lib/" + multiarch);
        folders.push_back("/usr/lib/" + multiarch);
    }
    for (const char* folder : {"/usr/local/lib", "/lib64", "/usr/lib64", "/lib", "/usr/lib"})
        folders.push_back(folder);
    return folders;
}

ChildResult RunSelf(const std::vector<std::string>& args, int timeout_seconds) {
    ChildResult result;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return result;
    self[length] = '\0';
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return result;
    std::vector<char*> argv;
    argv.push_back(self);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return result;
    }
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        dup2(pipe_ends[1], 2);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execv(self, argv.data());
        _exit(127);
    }
    result.started = true;
    close(pipe_ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fd = {pipe_ends[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        if (result.output.size() < (1u << 20)) result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        result.ending = "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                        (name ? name : "unknown") + ")";
    } else {
        result.ending = "exited with status " + std::to_string(result.exit_code);
    }
    return result;
}

LibraryCalls LoadForCheck(const std::string& library, std::string& error) {
    LibraryCalls calls;
    // RTLD_NOW resolves the functions at once, so a missing one fails here with a reason and not
    // at a later call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "unknown";
        return calls;
    }
    // The handle stays open, as the returned pointers are valid only while the library is loaded.
    calls.get_service_status = reinterpret_cast<int (*)()>(dlsym(handle, "GetServiceStatus"));
    calls.uninit = reinterpret_cast<int (*)()>(dlsym(handle, "Uninit"));
    return calls;
}

}  // namespace nxdoctor
