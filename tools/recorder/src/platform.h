// The few operating-system services the recorder needs, one implementation
// per platform in platform.cpp.
#ifndef NXRECORD_PLATFORM_H
#define NXRECORD_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace nxrecord {

// A library opened by its path (UTF-8), and a symbol of it; null when either
// cannot be found (error then says why). The library stays loaded.
void* OpenLibrary(const std::string& path, std::string& error);
void* FindSymbol(void* library, const char* name);

// The environment variable's value as UTF-8; empty when unset.
std::string EnvironmentValue(const char* name);

std::uint32_t OwnProcessId();

// Opens a file (UTF-8 path) for writing, emptying it; null when it cannot be.
std::FILE* OpenForWriting(const std::string& path);

}  // namespace nxrecord

#endif  // NXRECORD_PLATFORM_H
