// What the doctor knows of one shared library or program, read from its file
// (ELF or PE) without loading it.
#ifndef NXDOCTOR_BINARY_INFO_H
#define NXDOCTOR_BINARY_INFO_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nxdoctor {

enum class Format { kElf, kPe };

// The names a file takes from one library. ELF records the library of an
// undefined symbol only through its version; the rest go to `unversioned`.
struct ImportedLibrary {
    std::string file;
    std::vector<std::string> names;
};

struct DebugLink {
    std::string file;
    uint32_t crc = 0;
};

// A PE file's CodeView record: the PDB its debug information is in.
struct PdbReference {
    std::string path;
    std::array<uint8_t, 16> guid{};
    uint32_t age = 0;
};

struct BinaryInfo {
    Format format = Format::kElf;
    std::string machine;  // "x86-64", "x86", "arm64", ... or "machine 0x..."
    bool is_library = false;
    std::vector<std::string> exports;
    std::vector<ImportedLibrary> imports;  // PE: every imported DLL; ELF: versioned needs
    std::vector<std::string> needed;       // ELF DT_NEEDED, PE DLL names
    std::vector<std::string> unversioned;  // ELF undefined, non-weak, without a version
    std::string soname;
    std::vector<std::string> runpath;  // DT_RUNPATH, or DT_RPATH when there is none
    bool runpath_is_rpath = false;
    std::optional<std::array<uint16_t, 4>> file_version;  // PE VERSIONINFO
    std::optional<DebugLink> debug_link;
    std::string build_id;  // hex, ELF only
    std::optional<PdbReference> pdb;
    // PE: why the debug directory or its CodeView record cannot be read;
    // the loader never reads them, so the file is not refused for it.
    std::string debug_record_damage;
    bool has_debug_sections = false;
    std::vector<std::string> sections;
    std::string kit_mark;       // content of the test kit's mark section, when there is one
    std::string recorder_mark;  // content of the recorder's mark section, when there is one
};

// Reads an ELF or PE file held in memory. Every offset is checked against
// the bytes; a file that is not one of the two or is damaged gives nullopt
// with the reason in `error`.
std::optional<BinaryInfo> ReadBinary(const std::vector<uint8_t>& bytes, std::string& error);

// The same, from a file.
std::optional<BinaryInfo> ReadBinaryFile(const std::string& path, std::string& error);

// The GUID and age of a PDB file, to compare with a PE file's PdbReference
// (its path left empty).
std::optional<PdbReference> ReadPdbIdentity(const std::vector<uint8_t>& bytes, std::string& error);

// A whole file, for the CRC of a debug file.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// CRC-32 as .gnu_debuglink records it (the zlib polynomial).
uint32_t DebugLinkCrc(const std::vector<uint8_t>& bytes);

// The section the test kit carries on purpose, and the text it starts with.
inline constexpr const char* kKitMarkSection = ".nxkit";
inline constexpr const char* kKitMarkText = "NxAccountSdk test kit";
inline constexpr const char* kRecorderMarkSection = ".nxrec";
inline constexpr const char* kRecorderMarkText = "NxAccountSdk recorder";

}  // namespace nxdoctor

#endif  // NXDOCTOR_BINARY_INFO_H
