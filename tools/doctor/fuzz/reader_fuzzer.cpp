// libFuzzer target of the ELF, PE and PDB readers: any bytes are read
// without a fault, what is read lies inside them, and a file whose tables
// point outside it is never read as sound. The last is judged here on its
// own, from the headers alone: the ranges the loader maps (ELF program
// headers and segments, PE sections and data directories).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binary_info.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    uint64_t Get(uint64_t offset, unsigned width) const {
        uint64_t value = 0;
        if (!Has(offset, width)) return 0;
        for (unsigned i = 0; i < width; ++i) value |= uint64_t{data[offset + i]} << (8 * i);
        return value;
    }
};

// An ELF program or library (little-endian) with a range of its program
// headers outside the file.
bool ElfPointsOutside(const Input& in) {
    const bool wide = in.Get(4, 1) == 2;
    const uint64_t type = in.Get(16, 2);
    if (type != 2 && type != 3) return false;
    const uint64_t phoff = in.Get(wide ? 32 : 28, wide ? 8 : 4);
    const uint64_t phentsize = in.Get(wide ? 54 : 42, 2);
    const uint64_t phnum = in.Get(wide ? 56 : 44, 2);
    if (phnum == 0 || !in.Has(phoff, phnum * phentsize)) return true;
    for (uint64_t i = 0; i < phnum; ++i) {
        const uint64_t at = phoff + i * phentsize;
        const uint64_t kind = in.Get(at, 4);
        const uint64_t offset = in.Get(at + (wide ? 8 : 4), wide ? 8 : 4);
        const uint64_t size = in.Get(at + (wide ? 32 : 16), wide ? 8 : 4);
        if ((kind == 1 || kind == 2) && !in.Has(offset, size)) return true;
    }
    return false;
}

// A PE file with a section's bytes, or the export, import or resource
// directory, outside the file.
bool PePointsOutside(const Input& in) {
    const uint64_t coff = in.Get(0x3c, 4) + 4;
    const uint64_t optional = coff + 20;
    const uint64_t table = optional + in.Get(coff + 16, 2);
    const uint64_t count = in.Get(coff + 2, 2);
    const uint64_t headers = in.Get(optional + 60, 4);
    const uint64_t directories = optional + (in.Get(optional, 2) == 0x20b ? 112 : 96);
    const uint64_t directory_count = in.Get(directories - 4, 4);  // only these are valid
    struct Mapped {
        uint64_t va, span, raw, raw_size;
    };
    std::vector<Mapped> sections;
    for (uint64_t i = 0; i < count && in.Has(table + i * 40, 40); ++i) {
        const uint64_t at = table + i * 40;
        const Mapped s{in.Get(at + 12, 4), in.Get(at + 8, 4), in.Get(at + 20, 4), in.Get(at + 16, 4)};
        if (s.raw_size != 0 && !in.Has(s.raw, s.raw_size)) return true;
        sections.push_back(s);
    }
    for (uint64_t index : {0, 1, 2}) {
        if (index >= directory_count) break;
        const uint64_t rva = in.Get(directories + index * 8, 4);
        const uint64_t size = in.Get(directories + index * 8 + 4, 4);
        if (rva == 0 || size == 0) continue;
        bool inside = rva < headers && size <= headers - rva && in.Has(rva, size);
        for (const Mapped& s : sections) {
            const uint64_t span = s.span > s.raw_size ? s.span : s.raw_size;
            if (inside || rva < s.va || rva - s.va >= span) continue;
            inside = rva - s.va <= s.raw_size && size <= s.raw_size - (rva - s.va);
            break;
        }
        if (!inside) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const auto info = nxdoctor::ReadBinary(bytes, error);
    if (!info && error.empty()) __builtin_trap();  // a refusal always says why
    if (info) {
        // Every name was copied from the input, so none is longer than it.
        for (const std::string& name : info->exports)
            if (name.size() > size) __builtin_trap();
        const Input in{data, size};
        if (info->format == nxdoctor::Format::kElf && ElfPointsOutside(in)) __builtin_trap();
        if (info->format == nxdoctor::Format::kPe && PePointsOutside(in)) __builtin_trap();
    }
    std::string pdb_error;
    if (!nxdoctor::ReadPdbIdentity(bytes, pdb_error) && pdb_error.empty()) __builtin_trap();
    return 0;
}
