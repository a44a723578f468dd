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

constexpr uint64_t kMaxSections = 96;  // the loader's own limit
// The limit is 65536, used for the exported names, the exported addresses and the names imported
// from one DLL.
constexpr uint64_t kMaxNames = 1u << 16;
constexpr uint64_t kMaxImportedDlls = 4096;

// A section has two positions: where the loader puts it in memory and where its bytes are in the
// file. The tables of a PE file point at memory addresses, and At and Rest use these four numbers
// to turn them into file offsets.
struct Section {
    std::string name;
    uint64_t virtual_address = 0;
    uint64_t virtual_size = 0;
    uint64_t raw_offset = 0;
    uint64_t raw_size = 0;
};

// The key is the machine field of the COFF header, so 0x8664 gives "x86-64".
std::string MachineName(uint64_t machine) {
    static const std::initializer_list<std::pair<uint64_t, const char*>> kNames = {
        {0x14c, "x86"}, {0x1c4, "arm"}, {0x8664, "x86-64"}, {0xaa64, "arm64"}};
    return MachineNameIn(kNames, machine);
}

// Data directories whose range must lie in the file's bytes: the loader
// reads each (4, the certificates, is a file offset; 6, the debug
// directory, is read by debuggers only).
constexpr std::pair<int, const char*> kCheckedDirectories[] = {{0, "export"},
                                                               {1, "import"},
                                                               {2, "resource"},
                                                               {3, "exception"},
                                                               {5, "relocation"},
                                                               {9, "TLS"},
                                                               {10, "load configuration"},
                                                               {12, "import address"},
                                                               {13, "delay import"}};

// Reads one file in one call of Read. The headers give headers_size_ and directories_, then
// ReadSections fills sections_; from then on addresses can be translated, which the directory
// steps rely on. A damaged export, import or version table refuses the file, while a damaged debug
// record is only noted in the result.
class PeReader {
public:
    PeReader(const ByteView& file, std::string& error) : file_(file), error_(error), budget_(file.size()) {}

    std::optional<BinaryInfo> Read() {
        info_.format = Format::kPe;
        bool ok = true;
        // The DOS header keeps the offset of the PE header at 0x3c. The signature there is "PE"
        // and two zero bytes, which reads as 0x4550 in little-endian order.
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
        // Magic 0x20b is the 64-bit optional header and 0x10b the 32-bit one. This choice moves
        // the data directories and sets the width of an import entry.
        wide_ = magic == 0x20b;
        headers_size_ = file_.U(optional + 60, 4, ok);
        const uint64_t dir_count_at = optional + (wide_ ? 108 : 92);
        const uint64_t dir_count = file_.U(dir_count_at, 4, ok);
        if (!ok) return Fail("truncated PE header");
        // The first test keeps the loop below within the 16 rows of directories_, and the second
        // keeps the table within the size the header states. Directories beyond the count stay at
        // zero, which the later steps take as absent.
        if (dir_count > 16 || dir_count_at + 4 + dir_count * 8 > optional + optional_size)
            return Fail("bad data directories");
        for (uint64_t i = 0; i < dir_count; ++i) {
            directories_[i][0] = file_.U(dir_count_at + 4 + i * 8, 4, ok);
            directories_[i][1] = file_.U(dir_count_at + 8 + i * 8, 4, ok);
        }
        if (!ok) return Fail("truncated PE header");
        if (!file_.Has(0, headers_size_)) return Fail(Outside("the headers", 0, headers_size_));
        if (section_count > kMaxSections) return Fail("too many sections");
        // The section table starts after the optional header's stated size, not after the last
        // directory read.
        const uint64_t table = optional + optional_size;
        if (!file_.Has(table, section_count * 40)) return Fail("section table outside the file");
        // The order matters: the checks after ReadSections translate addresses through sections_.
        // The COFF string table directly follows the symbols, which take 18 bytes each, hence the
        // third argument; with 10 symbols at 0x1000 it starts at 0x10b4.
        if (!ReadSections(table, section_count, symbol_table + symbol_count * 18) || !CheckDirectories() ||
            !ReadExports() || !ReadImports() || !ReadVersion())
            return std::nullopt;
        // Neither this nor the next step returns a result, so they cannot refuse a file that has
        // passed the checks above.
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
    std::string Outside(const std::string& what, uint64_t offset, uint64_t size) const {
        return what + " (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
               ") outside the file (of " + std::to_string(file_.size()) + " bytes)";
    }

    bool ReadSections(uint64_t table, uint64_t count, uint64_t string_table) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = table + i * 40;
            bool ok = true;
            Section s;
            // The name field has 8 bytes and no final zero when the name fills it, so the ninth
            // byte ends the string. Read has already checked that the whole table lies in the
            // file, which the memcpy depends on.
            char raw_name[9] = {};
            std::memcpy(raw_name, file_.data() + at, 8);
            s.name = raw_name;
            // "/<n>": the name is at offset n of the COFF string table.
            if (s.name.size() > 1 && s.name[0] == '/') {
                // A field of "/4" gives offset 4, the first possible name, since the string table
                // begins with its own 4-byte size. When no text can be read there, the section
                // keeps its short "/4" form.
                const uint64_t offset = std::strtoull(s.name.c_str() + 1, nullptr, 10);
                std::string long_name;
                if (file_.Text(string_table + offset, long_name, 256)) s.name = long_name;
            }
            s.virtual_size = file_.U(at + 8, 4, ok);
            s.virtual_address = file_.U(at + 12, 4, ok);
            s.raw_size = file_.U(at + 16, 4, ok);
            s.raw_offset = file_.U(at + 20, 4, ok);
            // The loader maps every section's bytes from the file.
            if (s.raw_size != 0 && !file_.Has(s.raw_offset, s.raw_size))
                return Bad(Outside("section " + s.name + "'s data", s.raw_offset, s.raw_size));
            sections_.push_back(s);
            info_.sections.push_back(s.name);
            // This comes after the long name is resolved; ".debug_info" has 11 characters and does
            // not fit in the 8-byte field.
            if (s.name.rfind(".debug_info", 0) == 0) info_.has_debug_sections = true;
        }
        return true;
    }

    // The file bytes of `size` bytes at a virtual address (in the headers or
    // in a section's bytes), or an empty view.
    ByteView At(uint64_t rva, uint64_t size) const {
        // The headers are mapped at the start of the image, so here an address equals its file
        // offset. The size is compared with what remains, and a range that would run out of the
        // headers gives an empty view.
        if (rva < headers_size_) return size <= headers_size_ - rva ? file_.Slice(rva, size) : Nothing();
        for (const Section& s : sections_) {
            // The larger of the two sizes decides which section an address belongs to, so an
            // address in a part without file bytes still finds its section.
            const uint64_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
            if (rva < s.virtual_address || rva - s.virtual_address >= span) continue;
            const uint64_t within = rva - s.virtual_address;
            // Past raw_size the loader supplies zeros and the file has nothing, so the answer is
            // the empty view. For a section at address 0x2000 with 0x200 bytes at file offset
            // 0x400, address 0x2010 gives offset 0x410, while 0x2200 has no bytes to give.
            if (within > s.raw_size || size > s.raw_size - within) break;
            return file_.Slice(s.raw_offset + within, size);
        }
        return Nothing();
    }
    // An empty range counts as mapped wherever it points, so a table with no entries is accepted
    // whatever its address.
    bool Mapped(uint64_t rva, uint64_t size) const { return size == 0 || At(rva, size).size() == size; }
    ByteView Nothing() const { return ByteView(file_.data(), 0); }

    // From a virtual address to the end of its section's bytes.
    ByteView Rest(uint64_t rva) const {
        // Used where the length is not known beforehand, as with strings and lists that end in a
        // zero. The view stops with the section's file bytes, so a missing end is noticed there
        // and not in the data of the next section.
        if (rva < headers_size_) return file_.Slice(rva, headers_size_ - rva);
        for (const Section& s : sections_) {
            if (rva < s.virtual_address || rva - s.virtual_address >= s.raw_size) continue;
            return file_.Slice(s.raw_offset + (rva - s.virtual_address),
                               s.raw_size - (rva - s.virtual_address));
        }
        return Nothing();
    }

    bool Name(uint64_t rva, std::string& out) const { return Rest(rva).Text(0, out, 1024); }

    // A name the file's tables point at: damaged when it is not in the
    // file's bytes; paid for from the budget.
    bool TableName(uint64_t rva, std::string& out, const std::string& what) {
        // Asking HasText first separates two failures: text that does not lie in the file, and
        // text that is there but exceeds the limit used by Name.
        if (!Rest(rva).HasText(0)) return Bad(what + " points outside the file");
        if (!Name(rva, out)) return Bad(what + " is longer than 1024 bytes");
        // Several table entries may point at the same string, so the names copied can add up to
        // more than the file holds. The budget made from its size bounds the sum.
        if (!budget_.SpendName(out)) return Bad(OverBudget("its tables", file_.size()));
        return true;
    }

    bool CheckDirectories() {
        for (const auto& [index, name] : kCheckedDirectories) {
            const uint64_t rva = directories_[index][0];
            const uint64_t size = directories_[index][1];
            // An address of 0 means the directory is absent and its size is not looked at.
            if (rva != 0 && !Mapped(rva, size))
                return Bad(std::string("the ") + name + " directory (" + std::to_string(size) +
                           " bytes at address " + std::to_string(rva) + ") is outside the file");
        }
        const uint64_t certificates = directories_[4][0];
        if (certificates != 0 && !file_.Has(certificates, directories_[4][1]))
            return Bad(Outside("the certificates", certificates, directories_[4][1]));
        return true;
    }

    bool ReadExports() {
        // Without an export directory there is nothing to record, which is normal for a program.
        if (directories_[0][0] == 0) return true;
        // The fixed part of the directory is 40 bytes. From it come the counts of addresses (20)
        // and names (24), and the addresses of the tables: functions (28), names (32) and ordinals
        // (36).
        const ByteView dir = At(directories_[0][0], 40);
        if (dir.size() < 40) return Bad("the export directory is outside the file");
        bool ok = true;
        const uint64_t functions = dir.U(20, 4, ok);
        const uint64_t count = dir.U(24, 4, ok);
        const uint64_t names = dir.U(32, 4, ok);
        // The counts are limited before they are multiplied into table sizes and before the loop
        // runs over them.
        if (count > kMaxNames || functions > kMaxNames)
            return Bad("more than " + std::to_string(kMaxNames) + " exported names");
        // GetProcAddress reads the addresses and the ordinals of the names.
        if (!Mapped(dir.U(28, 4, ok), functions * 4) || !Mapped(dir.U(36, 4, ok), count * 2))
            return Bad("the export directory's table of addresses or ordinals is outside the file");
        const ByteView table = At(names, count * 4);
        if (table.size() < count * 4) return Bad("the export directory's table of names is outside the file");
        for (uint64_t i = 0; i < count; ++i) {
            std::string name;
            // The table holds the 4-byte address of each name. Functions exported by ordinal alone
            // have no entry in it and so do not appear in info_.exports.
            if (!TableName(table.U(i * 4, 4, ok), name, "exported name " + std::to_string(i))) return false;
            info_.exports.push_back(name);
        }
        return true;
    }

    bool ReadImports() {
        const uint64_t start = directories_[1][0];
        if (start == 0) return true;
        // The directory is read as a list of 20-byte descriptors up to an empty one, and the size
        // stated for it is not used. Without that last entry the loop ends at the edge of the
        // section's bytes or at the limit.
        for (uint64_t i = 0;; ++i) {
            if (i == kMaxImportedDlls)
                return Bad("more than " + std::to_string(kMaxImportedDlls) + " imported DLLs");
            const ByteView d = At(start + i * 20, 20);
            if (d.size() < 20) return Bad("the import directory is outside the file");
            bool ok = true;
            const uint64_t lookup = d.U(0, 4, ok);
            const uint64_t name = d.U(12, 4, ok);
            const uint64_t address = d.U(16, 4, ok);
            if (lookup == 0 && name == 0 && address == 0) break;
            ImportedLibrary dll;
            // The lookup table is preferred because the loader overwrites the address table with
            // real addresses. Some linkers leave the lookup field 0, and then the address table in
            // the file holds the same entries.
            if (!TableName(name, dll.file, "the name of imported DLL " + std::to_string(i)) ||
                !ReadImportedNames(lookup != 0 ? lookup : address, dll))
                return false;
            // The name is copied to needed before dll is moved into imports; the other way round
            // it would be read from a moved-from object.
            info_.needed.push_back(dll.file);
            info_.imports.push_back(std::move(dll));
        }
        return true;
    }

    // The lookup table of one DLL: ordinals and hint/name entries, up to the
    // entry 0 that ends it within its section.
    bool ReadImportedNames(uint64_t rva, ImportedLibrary& dll) {
        const unsigned thunk = wide_ ? 8 : 4;
        // The top bit of an entry marks an import by ordinal: bit 31 in a 32-bit file, bit 63 in a
        // 64-bit one. It is shifted as a 64-bit value so that both widths work.
        const uint64_t by_ordinal = uint64_t{1} << (thunk * 8 - 1);
        const ByteView thunks = Rest(rva);
        // The DLL's name comes from the file and may be up to 1024 bytes long, so the messages
        // show its first 64.
        const std::string from = " from " + dll.file.substr(0, 64);
        if (thunks.size() < thunk) return Bad("the table of names imported" + from + " is outside the file");
        for (uint64_t at = 0;; at += thunk) {
            bool ok = true;
            const uint64_t entry = thunks.U(at, thunk, ok);
            if (!ok) return Bad("the table of names imported" + from + " runs past its section");
            if (entry == 0) return true;
            if (at / thunk == kMaxNames)
                return Bad("more than " + std::to_string(kMaxNames) + " names imported" + from);
            // The tables of several DLLs may overlap, so each entry is charged as it is read. This
            // also covers ordinals, which spend nothing on a name.
            if (!budget_.Spend(thunk)) return Bad(OverBudget("its import tables", file_.size()));
            std::string symbol;
            // By ordinal, the low 16 bits are the number: 0x80000011 in a 32-bit file becomes
            // "#17". Otherwise the entry is the address of a 2-byte hint followed by the name, and
            // the 2 added skips the hint.
            if (entry & by_ordinal)
                symbol = "#" + std::to_string(entry & 0xffff);
            else if (!TableName((entry & 0x7fffffff) + 2, symbol,
                                "imported name " + std::to_string(at / thunk) + from))
                return false;
            dll.names.push_back(symbol);
        }
    }

    // Every entry of a resource directory at `dir` of the resource section
    // `root` lies in it: subdirectories (16-byte headers) and data entries.
    bool ResourceEntries(const ByteView& root, uint64_t dir, uint64_t& count) {
        // The header counts named entries and numbered entries separately, and they follow it as
        // one array of 8 bytes each. With 1 named and 2 numbered, count is 3 and the array covers
        // 24 bytes from dir + 16.
        bool ok = true;
        count = root.U(dir + 12, 2, ok) + root.U(dir + 14, 2, ok);
        if (!ok || !root.Has(dir + 16, count * 8)) return Bad("a resource directory is outside the file");
        if (!budget_.Spend(count * 8)) return Bad(OverBudget("its resources", file_.size()));
        for (uint64_t e = 0; e < count; ++e) {
            // The top bit only tells a subdirectory from a data entry, so it is masked off. Both
            // kinds begin with 16 bytes that are read later, and one check serves for both.
            const uint64_t offset = root.U(dir + 16 + e * 8 + 4, 4, ok) & 0x7fffffff;
            if (!root.Has(offset, 16)) return Bad("a resource entry points outside the resource section");
        }
        return true;
    }

    // RT_VERSION: the first name and language of type 16, whose data starts
    // with VS_VERSIONINFO; VS_FIXEDFILEINFO follows its key, 4-aligned.
    bool ReadVersion() {
        // Goes down the three levels of the resource tree: type, name, language. A file without a
        // version resource passes and leaves file_version unset; an entry that points outside the
        // section refuses the file.
        const uint64_t root_rva = directories_[2][0];
        if (root_rva == 0) return true;
        const ByteView root = Rest(root_rva);
        uint64_t dir = 0;
        for (int level = 0; level < 3; ++level) {
            uint64_t count = 0;
            if (!ResourceEntries(root, dir, count)) return false;
            bool ok = true;
            uint64_t chosen = 0;
            bool found = false;
            for (uint64_t e = 0; e < count && !found; ++e) {
                const uint64_t entry = dir + 16 + e * 8;
                // Only the top level is searched for a particular id. On the two levels below, the
                // first entry is taken, whatever its name or language.
                if (level == 0 && root.U(entry, 4, ok) != 16) continue;
                chosen = root.U(entry + 4, 4, ok);
                found = true;
            }
            if (!found) return true;
            // The first two levels must lead to a directory and the third to a data entry. A tree
            // of another shape is treated as having no version to report.
            const bool is_dir = (chosen & 0x80000000u) != 0;
            if (level < 2 && !is_dir) return true;
            if (level == 2 && is_dir) return true;
            // After the third level this is no longer a directory but the offset of the data entry
            // read below.
            dir = chosen & 0x7fffffff;
        }
        bool ok = true;
        // Offsets within the resource tree count from its root, but the data entry gives an
        // address in the image. It therefore goes through At and not through root.
        const uint64_t data_rva = root.U(dir, 4, ok);
        const uint64_t data_size = root.U(dir + 4, 4, ok);
        const ByteView data = At(data_rva, data_size);
        if (data.size() != data_size) return Bad("the version resource's data is outside the file");
        // The key before the fixed part is not parsed; the fixed part is found by its signature at
        // a 4-byte step. It is 52 bytes long, so the search stops when fewer remain.
        for (uint64_t at = 0; at + 52 <= data.size(); at += 4) {
            if (data.U(at, 4, ok) != 0xfeef04bd) continue;
            // Each of the two values packs two numbers, the higher one first: ms 0x00020005 and ls
            // 0x00010000 give version 2.5.1.0.
            const uint64_t ms = data.U(at + 8, 4, ok);
            const uint64_t ls = data.U(at + 12, 4, ok);
            info_.file_version =
                std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms & 0xffff),
                                        static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls & 0xffff)};
            return true;
        }
        return true;
    }

    // The CodeView record names the PDB; debuggers read it, the loader does
    // not, so a damaged one is recorded, not a reason to refuse the file.
    void ReadDebugDirectory() {
        const uint64_t rva = directories_[6][0];
        const uint64_t size = directories_[6][1];
        if (rva == 0) return;
        const ByteView dir = At(rva, size);
        // An entry is 28 bytes, so a smaller directory cannot hold even one.
        if (dir.size() != size || size < 28) {
            info_.debug_record_damage = "the debug directory is damaged: it is outside the file";
            return;
        }
        // At most 64 entries are looked at, and a remainder shorter than an entry is left out.
        for (uint64_t at = 0; at + 28 <= dir.size() && at < 28 * 64; at += 28) {
            bool ok = true;
            if (dir.U(at + 12, 4, ok) != 2) continue;  // IMAGE_DEBUG_TYPE_CODEVIEW
            const uint64_t length = dir.U(at + 16, 4, ok);
            // The entry holds both an address (20) and a file offset (24) for its data. The file
            // offset is used, so the record is found even when it is not mapped into memory.
            const uint64_t offset = dir.U(at + 24, 4, ok);
            // Besides checking the record, this call stores it in info_.pdb when it reads. An NB10
            // record returns no damage but stores nothing, so the loop goes on to look for another
            // one.
            const std::string why = CodeViewDamage(offset, length);
            if (!why.empty()) {
                info_.debug_record_damage = "the CodeView record is damaged: " + why;
                return;
            }
            if (info_.pdb) return;
        }
    }

    // Empty when the record at `offset` reads (or is of a kind not read).
    std::string CodeViewDamage(uint64_t offset, uint64_t length) {
        if (!file_.Has(offset, length)) return Outside("it", offset, length);
        const ByteView record = file_.Slice(offset, length);
        bool ok = true;
        const uint64_t signature = record.U(0, 4, ok);
        if (ok && signature == 0x3031424e) return std::string();  // "NB10": a PDB 2.0 record, not read
        if (!ok || signature != 0x53445352) return "its signature is not RSDS";
        // The path starts at 24, after the 4-byte signature, the 16-byte GUID and the 4-byte age.
        // The 25th byte is the least a path can take, its final zero.
        if (record.size() < 25) return "it is too short for a GUID, an age and a path";
        PdbReference pdb;
        std::memcpy(pdb.guid.data(), record.data() + 4, 16);
        pdb.age = static_cast<uint32_t>(record.U(20, 4, ok));
        if (!record.Text(24, pdb.path, 1024)) return "its PDB path does not end within it";
        // Stored only after the path has been read, so a damaged record never leaves a half-filled
        // reference.
        info_.pdb = pdb;
        return std::string();
    }

    void ReadNamedSections() {
        for (const Section& s : sections_) {
            // The size in the file is rounded up to the file's alignment, so a smaller virtual
            // size is the true length of the content. With 0x1c bytes of content in a 0x200-byte
            // block, the view has 0x1c bytes and leaves out the padding.
            const uint64_t size =
                s.virtual_size != 0 && s.virtual_size < s.raw_size ? s.virtual_size : s.raw_size;
            const ByteView data = file_.Slice(s.raw_offset, size);
            ReadNamedSection(s.name, data, info_);
        }
    }

    // Both references belong to the caller and must outlive the reader.
    const ByteView& file_;
    std::string& error_;
    ReadBudget budget_;
    bool wide_ = false;
    uint64_t headers_size_ = 0;
    // Each row is an address and a size, by directory number. The zeros matter, as a row the file
    // does not supply has to read as absent.
    uint64_t directories_[16][2] = {};
    BinaryInfo info_;
    std::vector<Section> sections_;
};

}  // namespace

// The reader is a temporary that lives for this call, and the result is returned by value.
std::optional<BinaryInfo> ReadPe(const ByteView& file, std::string& error) {
    return PeReader(file, error).Read();
}

}  // namespace nxdoctor
