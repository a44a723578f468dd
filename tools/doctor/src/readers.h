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

std::optional<BinaryInfo> ReadElf(const ByteView& file, std::string& error);
std::optional<BinaryInfo> ReadPe(const ByteView& file, std::string& error);

}  // namespace nxdoctor

#endif  // NXDOCTOR_READERS_H
