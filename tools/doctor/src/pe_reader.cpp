// The parts of a PE file the doctor needs: its machine, the export and
// import directories, the version resource, the CodeView record of the
// debug directory and the sections (with the long names GNU ld gives them).
#include <cstdlib>
#include <cstring>

#include "binary_info.h"
#include "byte_view.h"
#include "readers.h"

namespace nxdoctor {
namespace {

// Reads a PE file into one BinaryInfo. Read checks the headers, fills directories_ and sections_,
// then runs one reader for each part; those that follow virtual addresses go through At and Rest,
// which need sections_ filled first. A bad header or import directory fails the whole read with a
// reason, while unusable exports, version or debug data only leave their fields unfilled.
constexpr uint64_t kMaxSections = 96;  // the loader's own limit
// Bounds the export names and, for each imported DLL, the import entries, so that a damaged count
// or a missing end mark cannot make the loops run long.
constexpr uint64_t kMaxNames = 1u << 16;
constexpr uint64_t kMaxImportedDlls = 4096;

// The virtual fields place the section in the loaded image, the raw ones in the file; At and Rest
// translate between them.
struct Section {
    std::string name;
    uint64_t virtual_address = 0;
    uint64_t virtual_size = 0;
    uint64_t raw_offset = 0;
    uint64_t raw_size = 0;
};

std::string MachineName(uint64_t machine) {
    static const std::initializer_list<std::pair<uint64_t, const char*>> kNames = {
        {0x14c, "x86"}, {0x1c4, "arm"}, {0x8664, "x86-64"}, {0xaa64, "arm64"}};
    return MachineNameIn(kNames, machine);
}

// Reads one file: info_ and sections_ only grow, so a second Read would add to the first. The file
// view and error text are held by reference and must outlive it.
class PeReader {
public:
    PeReader(const ByteView& file, std::string& error) : file_(file), error_(error) {}

    std::optional<BinaryInfo> Read() {
        info_.format = Format::kPe;
        bool ok = true;
        // The DOS header holds the PE header's offset at 0x3c. The signature 0x4550 is "PE" and
        // two zero bytes, read as a little-endian number.
        const uint64_t pe = file_.U(0x3c, 4, ok);
        uint64_t signature = 0;
        if (!ok || !file_.Read(pe, 4, signature) || signature != 0x4550) return Fail("no PE header");
        const uint64_t coff = pe + 4;
        info_.machine = MachineName(file_.U(coff, 2, ok));
        const uint64_t section_count = file_.U(coff + 2, 2, ok);
        const uint64_t symbol_table = file_.U(coff + 8, 4, ok);
        const uint64_t symbol_count = file_.U(coff + 12, 4, ok);
        const uint64_t optional_size = file_.U(coff + 16, 2, ok);
        info_.is_library = (file_.U(coff + 18, 2, ok) & 0x2000) != 0;  // IMAGE_FILE_DLL
        const uint64_t optional = coff + 20;
        const uint64_t magic = file_.U(optional, 2, ok);
        if (!ok) return Fail("truncated PE header");
        if (magic != 0x10b && magic != 0x20b) return Fail("unknown optional header");
        wide_ = magic == 0x20b;
        // The directory count lies 16 bytes further on in PE32+ (magic 0x20b), where several
        // fields are 8 bytes wide.
        const uint64_t dir_count_at = optional + (wide_ ? 108 : 92);
        const uint64_t dir_count = file_.U(dir_count_at, 4, ok);
        // The limit of 16 keeps the loop below inside directories_, and the last test keeps the
        // entries inside the optional header's declared size.
        if (!ok || dir_count > 16 || dir_count_at + 4 + dir_count * 8 > optional + optional_size)
            return Fail("bad data directories");
        for (uint64_t i = 0; i < dir_count; ++i) {
            // Index 0 holds the address and 1 the size. Entries the file does not have stay zero,
            // which the readers take as "no such directory".
            directories_[i][0] = file_.U(dir_count_at + 4 + i * 8, 4, ok);
            directories_[i][1] = file_.U(dir_count_at + 8 + i * 8, 4, ok);
        }
        if (section_count > kMaxSections) return Fail("too many sections");
        const uint64_t table = optional + optional_size;
        // ReadSections copies names straight from the file's bytes and relies on this check.
        if (!file_.Has(table, section_count * 40)) return Fail("section table outside the file");
        // The COFF string table follows the symbols, 18 bytes each: with the symbols at 0x1000 and
        // 10 of them, it starts at 0x10b4.
        ReadSections(table, section_count, symbol_table + symbol_count * 18);
        ReadExports();
        // Of the part readers only this one can fail the read; it has then set the error itself.
        if (!ReadImports()) return std::nullopt;
        ReadVersion();
        ReadDebugDirectory();
        ReadNamedSections();
        return info_;
    }

private:
    std::nullopt_t Fail(const std::string& why) { return ReadFailure(error_, why); }
    bool Bad(const std::string& why) {
        ReadFailure(error_, why);
        return false;
    }

    void ReadSections(uint64_t table, uint64_t count, uint64_t string_table) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = table + i * 40;
            bool ok = true;
            Section s;
            // A name of eight characters has no NUL in the file; the ninth byte supplies it.
            char raw_name[9] = {};
            std::memcpy(raw_name, file_.data() + at, 8);
            s.name = raw_name;
            // "/<n>": the name is at offset n of the COFF string table.
            if (s.name.size() > 1 && s.name[0] == '/') {
                // "/4" means offset 4, the first name after the table's own 4-byte size. When the
                // text cannot be read, the short form stays as the name.
                const uint64_t offset = std::strtoull(s.name.c_str() + 1, nullptr, 10);
                std::string long_name;
                if (file_.Text(string_table + offset, long_name, 256)) s.name = long_name;
            }
            s.virtual_size = file_.U(at + 8, 4, ok);
            s.virtual_address = file_.U(at + 12, 4, ok);
            s.raw_size = file_.U(at + 16, 4, ok);
            s.raw_offset = file_.U(at + 20, 4, ok);
            sections_.push_back(s);
            info_.sections.push_back(s.name);
            // ".debug_info" has 11 characters, too many for the 8-byte field, so this test depends
            // on the long name found above.
            if (s.name.rfind(".debug_info", 0) == 0) info_.has_debug_sections = true;
        }
    }

    // The file bytes of `size` bytes at a virtual address, or an empty view.
    ByteView At(uint64_t rva, uint64_t size) const {
        for (const Section& s : sections_) {
            // Either size may be the larger: the raw one is padded to the file's alignment, and
            // the virtual one may include memory that has no bytes in the file.
            const uint64_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
            if (rva < s.virtual_address || rva - s.virtual_address >= span) continue;
            const uint64_t within = rva - s.virtual_address;
            // The range must lie wholly in the section's file bytes. Testing `within` first keeps
            // the subtraction from wrapping below zero.
            if (within > s.raw_size || size > s.raw_size - within) break;
            return file_.Slice(s.raw_offset + within, size);
        }
        return ByteView(file_.data(), 0);
    }

    // From a virtual address to the end of its section's bytes.
    ByteView Rest(uint64_t rva) const {
        // For data whose length is not known beforehand, such as names, thunk lists and the
        // resource tree; At serves where the size is known.
        for (const Section& s : sections_) {
            if (rva < s.virtual_address || rva - s.virtual_address >= s.raw_size) continue;
            return file_.Slice(s.raw_offset + (rva - s.virtual_address),
                               s.raw_size - (rva - s.virtual_address));
        }
        return ByteView(file_.data(), 0);
    }

    bool Name(uint64_t rva, std::string& out) const { return Rest(rva).Text(0, out, 1024); }

    void ReadExports() {
        const ByteView dir = At(directories_[0][0], 40);
        if (directories_[0][0] == 0 || dir.size() < 40) return;
        bool ok = true;
        // This counts the names, not the functions: an export with only an ordinal does not appear
        // in the result.
        const uint64_t count = dir.U(24, 4, ok);
        const uint64_t names = dir.U(32, 4, ok);
        if (!ok || count > kMaxNames) return;
        const ByteView table = At(names, count * 4);
        if (table.size() < count * 4) return;
        for (uint64_t i = 0; i < count; ++i) {
            std::string name;
            // A name that cannot be read is left out and the others are kept.
            if (Name(table.U(i * 4, 4, ok), name)) info_.exports.push_back(name);
        }
    }

    bool ReadImports() {
        const uint64_t start = directories_[1][0];
        if (start == 0) return true;
        const unsigned thunk = wide_ ? 8 : 4;
        // The top bit of an entry marks an import by ordinal: bit 63 in PE32+, bit 31 in PE32.
        const uint64_t by_ordinal = uint64_t{1} << (thunk * 8 - 1);
        for (uint64_t i = 0; i < kMaxImportedDlls; ++i) {
            const ByteView d = At(start + i * 20, 20);
            if (d.size() < 20) return Bad("import directory outside the file");
            bool ok = true;
            const uint64_t lookup = d.U(0, 4, ok);
            const uint64_t name = d.U(12, 4, ok);
            const uint64_t address = d.U(16, 4, ok);
            // An empty descriptor ends the list.
            if (lookup == 0 && name == 0 && address == 0) break;
            ImportedLibrary dll;
            if (!Name(name, dll.file)) return Bad("an imported DLL without a name");
            // Without a lookup table the address table is used, which holds the same entries in
            // the file until the loader overwrites them in memory.
            const ByteView thunks = Rest(lookup != 0 ? lookup : address);
            for (uint64_t at = 0; at + thunk <= thunks.size() && at / thunk < kMaxNames; at += thunk) {
                const uint64_t entry = thunks.U(at, thunk, ok);
                if (!ok || entry == 0) break;
                std::string symbol;
                // In a 32-bit file the entry 0x80000011 becomes "#17". Otherwise the entry is the
                // address of a 2-byte hint with the name behind it, hence the + 2.
                if (entry & by_ordinal)
                    symbol = "#" + std::to_string(entry & 0xffff);
                else if (!Name((entry & 0x7fffffff) + 2, symbol))
                    continue;
                dll.names.push_back(symbol);
            }
            info_.needed.push_back(dll.file);
            info_.imports.push_back(std::move(dll));
        }
        return true;
    }

    // RT_VERSION: the first name and language of type 16, whose data starts
    // with VS_VERSIONINFO; VS_FIXEDFILEINFO follows its key, 4-aligned.
    void ReadVersion() {
        const uint64_t root_rva = directories_[2][0];
        if (root_rva == 0) return;
        const ByteView root = Rest(root_rva);
        uint64_t dir = 0;
        // The levels are type, name and language. Offsets within the tree count from its root, not
        // from the current directory.
        for (int level = 0; level < 3; ++level) {
            bool ok = true;
            const uint64_t named = root.U(dir + 12, 2, ok);
            const uint64_t ids = root.U(dir + 14, 2, ok);
            if (!ok || named + ids > 4096) return;
            uint64_t chosen = 0;
            bool found = false;
            for (uint64_t e = 0; e < named + ids; ++e) {
                // A directory has a 16-byte header and entries of 8 bytes, so its second entry is
                // at dir + 24.
                const uint64_t entry = dir + 16 + e * 8;
                const uint64_t id = root.U(entry, 4, ok);
                const uint64_t offset = root.U(entry + 4, 4, ok);
                if (!ok) return;
                // Only the type is matched; at the two lower levels the first entry is taken.
                if (level == 0 && id != 16) continue;
                chosen = offset;
                found = true;
                break;
            }
            if (!found) return;
            // The high bit says that the offset leads to another directory. The first two levels
            // must have it, and the third must not, as it leads to the data entry.
            const bool is_dir = (chosen & 0x80000000u) != 0;
            if (level < 2 && !is_dir) return;
            if (level == 2 && is_dir) return;
            dir = chosen & 0x7fffffff;
        }
        bool ok = true;
        const uint64_t data_rva = root.U(dir, 4, ok);
        const uint64_t data_size = root.U(dir + 4, 4, ok);
        // The data entry holds a virtual address, unlike the offsets in the tree, so it goes
        // through the sections.
        const ByteView data = At(data_rva, data_size);
        if (!ok || data.size() < 40) return;
        // The fixed block is found by its signature in 4-byte steps, so the length of the key
        // before it does not matter; 52 is the block's size.
        for (uint64_t at = 0; at + 52 <= data.size(); at += 4) {
            if (data.U(at, 4, ok) != 0xfeef04bd) continue;
            // Each half packs two numbers: ms 0x00010002 and ls 0x00030004 give version 1.2.3.4.
            const uint64_t ms = data.U(at + 8, 4, ok);
            const uint64_t ls = data.U(at + 12, 4, ok);
            info_.file_version =
                std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms & 0xffff),
                                        static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls & 0xffff)};
            return;
        }
    }

    void ReadDebugDirectory() {
        const uint64_t size = directories_[6][1];
        const ByteView dir = At(directories_[6][0], size);
        if (directories_[6][0] == 0 || dir.size() < 28) return;
        // Entries are 28 bytes, so a directory of 56 has two; at most 64 are looked at.
        for (uint64_t at = 0; at + 28 <= dir.size() && at < 28 * 64; at += 28) {
            bool ok = true;
            if (dir.U(at + 12, 4, ok) != 2) continue;  // IMAGE_DEBUG_TYPE_CODEVIEW
            const uint64_t length = dir.U(at + 16, 4, ok);
            // This field is an offset in the file, not a virtual address, so the record is sliced
            // directly.
            const uint64_t offset = dir.U(at + 24, 4, ok);
            const ByteView record = file_.Slice(offset, length);
            // 24 bytes hold the signature, the 16-byte GUID and the age, which the copy below
            // relies on; the path starts right after them.
            if (!ok || record.size() < 24 || record.U(0, 4, ok) != 0x53445352) continue;  // "RSDS"
            PdbReference pdb;
            std::memcpy(pdb.guid.data(), record.data() + 4, 16);
            pdb.age = static_cast<uint32_t>(record.U(20, 4, ok));
            if (!record.Text(24, pdb.path, 1024)) continue;
            info_.pdb = pdb;
            return;
        }
    }

    void ReadNamedSections() {
        for (const Section& s : sections_) {
            // The raw size includes padding, so a smaller virtual size is the true length: virtual
            // 0x123 and raw 0x200 give 0x123 bytes. A virtual size of zero falls back to the raw
            // one.
            const uint64_t size =
                s.virtual_size != 0 && s.virtual_size < s.raw_size ? s.virtual_size : s.raw_size;
            const ByteView data = file_.Slice(s.raw_offset, size);
            ReadNamedSection(s.name, data, info_);
        }
    }

    const ByteView& file_;
    std::string& error_;
    bool wide_ = false;
    uint64_t directories_[16][2] = {};
    BinaryInfo info_;
    std::vector<Section> sections_;
};

}  // namespace

std::optional<BinaryInfo> ReadPe(const ByteView& file, std::string& error) {
    return PeReader(file, error).Read();
}

}  // namespace nxdoctor
