// Which reader a file needs, and the pieces both formats share.
#include <fstream>
#include <iterator>

#include "binary_info.h"
#include "byte_view.h"
#include "readers.h"

namespace nxdoctor {

// Far larger than any library this folder should hold; a bigger file is
// read no further than this.
constexpr std::streamsize kMaxFileSize = std::streamsize{1} << 30;

// The length check stands first in both conditions, so an empty or short vector is never indexed.
// A PE file starts with a 64-byte DOS header, so a shorter file beginning with MZ is refused as
// neither format.
std::optional<BinaryInfo> ReadBinary(const std::vector<uint8_t>& bytes, std::string& error) {
    const ByteView file(bytes);
    if (file.Has(0, 4) && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F')
        return ReadElf(file, error);
    if (file.Has(0, 64) && bytes[0] == 'M' && bytes[1] == 'Z') return ReadPe(file, error);
    error = "neither an ELF nor a PE file";
    return std::nullopt;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamsize size = in.tellg();
    // tellg gives -1 when the seek failed, which the test for a negative size catches before the
    // resize.
    if (size < 0 || size > kMaxFileSize) {
        error = "cannot read the file (or it is over 1 GiB)";
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    // An empty file succeeds with no bytes; ReadBinary then refuses it by its missing magic.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

std::optional<BinaryInfo> ReadBinaryFile(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error)) return std::nullopt;
    return ReadBinary(bytes, error);
}

std::string MachineNameIn(std::initializer_list<std::pair<uint64_t, const char*>> names, uint64_t machine) {
    for (const auto& [code, name] : names)
        if (code == machine) return name;
    static const char kHex[] = "0123456789abcdef";
    std::string text = "machine 0x";
    // Four digits from the low 16 bits, highest first: 0x1c4 becomes "machine 0x01c4".
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(machine >> shift) & 15];
    return text;
}

bool ReadDebugLinkSection(const ByteView& section, std::string& file, uint32_t& crc) {
    if (!section.Text(0, file, 1024) || file.empty()) return false;
    uint64_t value = 0;
    // The CRC follows the name and its NUL, rounded up to 4 bytes: a name of 5 bytes gives (5 + 4)
    // & ~3 = 8, one of 7 also 8, one of 8 gives 12.
    if (!section.Read((file.size() + 4) & ~size_t{3}, 4, value)) return false;
    crc = static_cast<uint32_t>(value);
    return true;
}

bool ReadNamedSection(const std::string& name, const ByteView& data, BinaryInfo& info) {
    if (name == ".gnu_debuglink") {
        DebugLink link;
        if (ReadDebugLinkSection(data, link.file, link.crc)) info.debug_link = link;
        return true;
    }
    if (name == kKitMarkSection) {
        data.Text(0, info.kit_mark, 256);
        return true;
    }
    if (name == kRecorderMarkSection) {
        data.Text(0, info.recorder_mark, 256);
        return true;
    }
    return false;
}

uint32_t DebugLinkCrc(const std::vector<uint8_t>& bytes) {
    // Built on the first call and kept: entry i is the CRC remainder of the byte i, worked out bit
    // by bit with the reflected polynomial.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xffffffffu;
    for (uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
    // The final inversion undoes the starting value for empty input, so no bytes give 0.
    return crc ^ 0xffffffffu;
}

}  // namespace nxdoctor
