// The two file formats, each read by a reader of its own.
#ifndef NXDOCTOR_READERS_H
#define NXDOCTOR_READERS_H

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "binary_info.h"
#include "byte_view.h"

namespace nxdoctor {

// "x86-64" for a machine code in `names`, "machine 0x..." for another.
std::string MachineNameIn(std::initializer_list<std::pair<uint64_t, const char*>> names, uint64_t machine);

// Records why a file was refused.
inline std::nullopt_t ReadFailure(std::string& error, const std::string& why) {
    error = why;
    return std::nullopt;
}

// Why a file whose tables claim more than its bytes hold is refused.
inline std::string OverBudget(const char* table, uint64_t file_size) {
    return std::string(table) + " name more than a file of " + std::to_string(file_size) +
           " bytes can hold (the reading stopped there)";
}

// The sections both formats may carry under one name: .gnu_debuglink and
// the test kit's mark. True when `name` is one of them.
bool ReadNamedSection(const std::string& name, const ByteView& data, BinaryInfo& info);

std::optional<BinaryInfo> ReadElf(const ByteView& file, std::string& error);
std::optional<BinaryInfo> ReadPe(const ByteView& file, std::string& error);

}  // namespace nxdoctor

#endif  // NXDOCTOR_READERS_H
