// Loading a shared library at run time and looking up its functions: the one
// platform-specific part of the addon.
#ifndef NXACCOUNT_NODE_DYNAMIC_LIBRARY_H
#define NXACCOUNT_NODE_DYNAMIC_LIBRARY_H

#include <string>

namespace nxaccount_node {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    // Never unloaded: the library may still call back into the addon.
    ~DynamicLibrary() = default;

    // path: UTF-8, a full path or a bare file name for the platform's search
    // (on Windows a full path also lets the library's own dependencies be
    // found in its folder). On failure, error says why.
    bool Open(const std::string& path, std::string& error);
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace nxaccount_node

#endif  // NXACCOUNT_NODE_DYNAMIC_LIBRARY_H
