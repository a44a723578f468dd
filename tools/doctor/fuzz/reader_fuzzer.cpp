// libFuzzer target of the ELF, PE and PDB readers: any bytes are read
// without a fault, and what is read lies inside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binary_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const auto info = nxdoctor::ReadBinary(bytes, error);
    if (!info && error.empty()) __builtin_trap();  // a refusal always says why
    if (info) {
        // Every name was copied from the input, so none is longer than it.
        for (const std::string& name : info->exports)
            if (name.size() > size) __builtin_trap();
    }
    std::string pdb_error;
    if (!nxdoctor::ReadPdbIdentity(bytes, pdb_error) && pdb_error.empty()) __builtin_trap();
    return 0;
}
