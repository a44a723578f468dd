// The parts of an ELF file the doctor needs: its machine, the dynamic
// section (NEEDED, SONAME, RUNPATH), the dynamic symbols defined and
// undefined with the library each version names, the debug link, the
// build id and the sections.
#include <map>

#include "binary_info.h"
#include "byte_view.h"
#include "readers.h"

namespace nxdoctor {
namespace {

constexpr uint32_t kShtDynamic = 6;
constexpr uint32_t kShtNote = 7;
constexpr uint32_t kShtNobits = 8;
constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kShtVerneed = 0x6ffffffe;
constexpr uint32_t kShtVersym = 0x6fffffff;
// A section count is read from two bytes of the header, so this cap equals the largest value the
// field can hold. The other limits below bound tables whose length comes from larger fields or
// from a chain of offsets.
constexpr uint64_t kMaxSections = 65535;
constexpr uint64_t kMaxSymbols = 1u << 20;
constexpr uint64_t kMaxNeeded = 4096;
constexpr uint64_t kMaxVersionNeeds = 4096;
constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kPtDynamic = 2;

// One section header, reduced to what the later steps use. The name stays empty until the whole
// table has been read, and link is an index into the same table: for the sections that use it
// here, the one holding their strings.
struct Section {
    std::string name;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint64_t entsize = 0;
};

// The key is the header's e_machine value, so 62 gives "x86-64" and 183 gives "arm64".
std::string MachineName(uint64_t machine) {
    static const std::initializer_list<std::pair<uint64_t, const char*>> kNames = {
        {3, "x86"}, {40, "arm"}, {62, "x86-64"}, {183, "arm64"}};
    return MachineNameIn(kNames, machine);
}

// Reads one file in one call of Read. The steps depend on each other: the header sets wide_, which
// picks the field offsets and sizes everywhere after it, and ReadSections fills sections_, which
// the dynamic section, symbols, versions and notes are then found through. Use a new reader for
// each file, since the results gather in its members.
class ElfReader {
public:
    ElfReader(const ByteView& file, std::string& error) : file_(file), error_(error), budget_(file.size()) {}

    std::optional<BinaryInfo> Read() {
        // 52 bytes is the length of the 32-bit ELF header, enough for the two direct byte reads
        // below. The 64-bit header is longer, so its last fields rely on the ok flag instead.
        if (file_.size() < 52) return Fail("too short for an ELF header");
        const uint8_t elf_class = file_.data()[4];
        if (elf_class != 1 && elf_class != 2) return Fail("unknown ELF class");
        if (file_.data()[5] != 1) return Fail("big-endian ELF files are not read");
        wide_ = elf_class == 2;
        bool ok = true;
        // The size of an address or offset field in this class of file. Fields after such a field
        // shift with it, which is why nearly each offset below comes as a pair, the 64-bit one
        // first.
        const unsigned word = wide_ ? 8 : 4;
        const uint64_t type = file_.U(16, 2, ok);
        info_.machine = MachineName(file_.U(18, 2, ok));
        info_.is_library = type == 3;  // ET_DYN: a library, or a program built as PIE
        const uint64_t shoff = file_.U(wide_ ? 40 : 32, word, ok);
        const uint64_t shentsize = file_.U(wide_ ? 58 : 46, 2, ok);
        const uint64_t shnum = file_.U(wide_ ? 60 : 48, 2, ok);
        const uint64_t shstrndx = file_.U(wide_ ? 62 : 50, 2, ok);
        if (!ok) return Fail("truncated ELF header");
        // A program or a library is mapped by its program headers; an object
        // file has none.
        if ((type == 2 || type == 3) && !ReadProgramHeaders()) return std::nullopt;
        if (shnum == 0 || shoff == 0) return Fail("no section headers");
        // Both factors come from two-byte fields, so their product fits easily in 64 bits and
        // cannot wrap before Has compares it with the file. An entry may be longer than the
        // standard 64 or 40 bytes, because the entry size is used as the step, but not shorter.
        if (shnum > kMaxSections || shentsize < (wide_ ? 64u : 40u) || !file_.Has(shoff, shnum * shentsize))
            return Fail("section headers outside the file");
        if (!ReadSections(shoff, shentsize, shnum, shstrndx)) return std::nullopt;
        if (!ReadDynamic() || !ReadSymbols()) return std::nullopt;
        ReadNotesAndLinks();
        return info_;
    }

private:
    // Fail ends Read itself, and Bad is its counterpart for the helper steps that return bool.
    // Both hand the reason to ReadFailure, so a caller that sees false from a step only returns
    // std::nullopt and adds no reason of its own.
    std::nullopt_t Fail(const std::string& why) { return ReadFailure(error_, why); }
    bool Bad(const std::string& why) {
        ReadFailure(error_, why);
        return false;
    }

    std::string Outside(const std::string& what, uint64_t offset, uint64_t size) const {
        return what + " (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
               ") outside the file (of " + std::to_string(file_.size()) + " bytes)";
    }

    // The loader maps every loadable segment from the file, and reads the
    // dynamic one.
    bool ReadProgramHeaders() {
        bool ok = true;
        const uint64_t phoff = file_.U(wide_ ? 32 : 28, wide_ ? 8 : 4, ok);
        const uint64_t phentsize = file_.U(wide_ ? 54 : 42, 2, ok);
        const uint64_t phnum = file_.U(wide_ ? 56 : 44, 2, ok);
        if (!ok) return Bad("truncated ELF header");
        if (phnum == 0) return Bad("no program headers: the loader has nothing to map");
        // As with the section headers, phentsize is the step from entry to entry, and the minimum
        // is the standard size: 56 bytes in a 64-bit file, 32 in a 32-bit one.
        if (phentsize < (wide_ ? 56u : 32u) || !file_.Has(phoff, phnum * phentsize))
            return Bad(Outside("the program headers", phoff, phnum * phentsize));
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t at = phoff + i * phentsize;
            const uint64_t type = file_.U(at, 4, ok);
            const uint64_t offset = file_.U(at + (wide_ ? 8 : 4), wide_ ? 8 : 4, ok);
            // This is the size in the file, not the size in memory. A segment may be larger in
            // memory, the rest being filled with zeros, and that part needs no bytes here.
            const uint64_t size = file_.U(at + (wide_ ? 32 : 16), wide_ ? 8 : 4, ok);
            // Other kinds of segment are passed over without a range check, so a bad offset in one
            // of them does not refuse the file.
            if (type != kPtLoad && type != kPtDynamic) continue;
            if (!file_.Has(offset, size))
                return Bad(Outside(
                    std::string(type == kPtLoad ? "loadable" : "dynamic") + " segment " + std::to_string(i),
                    offset, size));
        }
        return true;
    }

    bool ReadSections(uint64_t shoff, uint64_t shentsize, uint64_t shnum, uint64_t shstrndx) {
        const unsigned word = wide_ ? 8 : 4;
        for (uint64_t i = 0; i < shnum; ++i) {
            const uint64_t at = shoff + i * shentsize;
            bool ok = true;
            Section s;
            s.type = static_cast<uint32_t>(file_.U(at + 4, 4, ok));
            s.offset = file_.U(at + (wide_ ? 24 : 16), word, ok);
            s.size = file_.U(at + (wide_ ? 32 : 20), word, ok);
            s.link = static_cast<uint32_t>(file_.U(at + (wide_ ? 40 : 24), 4, ok));
            s.entsize = file_.U(at + (wide_ ? 56 : 36), word, ok);
            // Names cannot be resolved yet: the section that holds them is itself an entry of this
            // table and may come later. The offsets wait in name_offsets_, which has the same
            // index as sections_.
            name_offsets_.push_back(file_.U(at, 4, ok));
            if (!ok) return Bad("truncated section header");
            sections_.push_back(s);
        }
        // A name table index beyond the sections leaves the names empty and is no failure. Such a
        // file is still read by section type, but lists no section names.
        if (shstrndx < sections_.size()) {
            const ByteView names = Contents(sections_[shstrndx]);
            for (size_t i = 0; i < sections_.size(); ++i)
                names.Text(name_offsets_[i], sections_[i].name, 256);
        }
        for (size_t i = 0; i < sections_.size(); ++i) {
            const Section& s = sections_[i];
            // A NOBITS section such as .bss states a size but takes no bytes in the file, and type
            // 0 marks an unused header, so neither has a range to check. This comes after the
            // names so that the message can give one.
            if (s.type != kShtNobits && s.type != 0 && !file_.Has(s.offset, s.size))
                return Bad(Outside("section " + std::to_string(i) + (s.name.empty() ? "" : " " + s.name),
                                   s.offset, s.size));
        }
        for (const Section& s : sections_) {
            if (s.name.empty()) continue;
            info_.sections.push_back(s.name);
            // These are prefix tests, so a name such as .debug_info.dwo counts too. A NOBITS
            // section has the name without the data and must not count as debug information.
            if (s.name.rfind(".debug_info", 0) == 0 || s.name.rfind(".zdebug_info", 0) == 0)
                info_.has_debug_sections = info_.has_debug_sections || s.type != kShtNobits;
        }
        return true;
    }

    ByteView Contents(const Section& s) const {
        // The offset and size of a NOBITS section describe no file bytes. Slicing them would hand
        // out bytes that belong to something else, so the view is empty.
        if (s.type == kShtNobits) return ByteView(file_.data(), 0);
        return file_.Slice(s.offset, s.size);
    }

    const Section* Linked(const Section& s) const {
        // The pointer goes into sections_, so it holds only as long as nothing is appended there.
        // ReadSections is the only place that appends, and it has finished before the first call.
        return s.link < sections_.size() ? &sections_[s.link] : nullptr;
    }

    // Walks pairs of tag and value, where the value of the wanted tags is an offset into the
    // linked string section. A file without a dynamic section passes with nothing recorded.
    bool ReadDynamic() {
        for (const Section& s : sections_) {
            if (s.type != kShtDynamic) continue;
            const Section* strtab = Linked(s);
            if (!strtab) return Bad("dynamic section without its strings");
            const ByteView strings = Contents(*strtab);
            const ByteView dyn = Contents(s);
            const unsigned word = wide_ ? 8 : 4;
            // One entry is two words: 16 bytes in a 64-bit file, 8 in a 32-bit one. A partial
            // entry at the end of the section is not read.
            for (uint64_t at = 0; at + 2 * word <= dyn.size(); at += 2 * word) {
                bool ok = true;
                const uint64_t tag = dyn.U(at, word, ok);
                const uint64_t value = dyn.U(at + word, word, ok);
                // Tag 0 (DT_NULL) ends the list; what follows it in the section is padding.
                if (!ok || tag == 0) break;
                std::string text;
                // The tags kept are 1 NEEDED, 14 SONAME, 15 RPATH and 29 RUNPATH. The others must
                // be skipped before the string lookup, since their values are mostly addresses or
                // sizes and would be taken for bad string offsets.
                if (tag != 1 && tag != 14 && tag != 15 && tag != 29) continue;
                if (!strings.Text(value, text)) return Bad("dynamic entry names no string");
                // Many entries may point at the same long string, so the text copied out can grow
                // far past the size of the file. Each copy is therefore charged to the budget made
                // from that size.
                if (!budget_.SpendName(text)) return Bad(OverBudget("its dynamic entries", file_.size()));
                if (tag == 1 && info_.needed.size() == kMaxNeeded)
                    return Bad("more than " + std::to_string(kMaxNeeded) + " needed libraries");
                if (tag == 1) info_.needed.push_back(text);
                if (tag == 14) info_.soname = text;
                if (tag == 15) rpath_ = text;
                if (tag == 29) runpath_ = text;
            }
        }
        // The loader ignores DT_RPATH when DT_RUNPATH is there.
        const std::string& path = runpath_.empty() ? rpath_ : runpath_;
        info_.runpath_is_rpath = runpath_.empty() && !rpath_.empty();
        size_t start = 0;
        // Splits at colons and drops empty entries. With "/a::/b" start goes 0, 3, 4, and the
        // entries are "/a", an empty one that is dropped, and "/b". At the last part colon is
        // npos, and substr takes everything up to the end.
        while (!path.empty() && start <= path.size()) {
            const size_t colon = path.find(':', start);
            const std::string entry = path.substr(start, colon - start);
            if (!entry.empty()) info_.runpath.push_back(entry);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        return true;
    }

    // Version index -> the file its verneed entry names. Every entry, its
    // file's name and its auxiliary entries lie in the section.
    bool NeededVersions(const Section& verneed, std::map<uint64_t, std::string>& files) {
        const Section* strtab = Linked(verneed);
        if (!strtab) return Bad("version needs without their strings");
        const ByteView strings = Contents(*strtab);
        const ByteView data = Contents(verneed);
        // Two nested chains are followed. An entry's aux offset and next offset count from the
        // entry itself, and an auxiliary entry's next counts from that auxiliary entry; a next of
        // 0 ends its chain. As the offsets are unsigned, both chains only move forward and cannot
        // loop.
        uint64_t at = 0;
        // An empty section skips the loop and leaves the map empty, and symbols that look for a
        // version there then count as unversioned.
        for (uint64_t entries = 0; data.size() > 0; ++entries) {
            bool ok = true;
            if (entries == kMaxVersionNeeds || !data.Has(at, 16))
                return Bad("the version needs run outside their section");
            const uint64_t count = data.U(at + 2, 2, ok);
            std::string file;
            if (!strings.Text(data.U(at + 4, 4, ok), file))
                return Bad("a version need names a file outside its strings");
            if (!budget_.SpendName(file)) return Bad(OverBudget("its version needs", file_.size()));
            uint64_t aux = at + data.U(at + 8, 4, ok);
            for (uint64_t i = 0; i < count; ++i) {
                if (!data.Has(aux, 16)) return Bad("a version need's versions are outside their section");
                // The auxiliary chains of different entries may cover the same bytes, so the
                // section's size does not bound the work. Each step costs the 16 bytes it reads.
                if (!budget_.Spend(16)) return Bad(OverBudget("its version needs", file_.size()));
                // The top bit of a version index is a flag, not part of the number: 0x8003 and 3
                // are the same version. ReadSymbols masks its side the same way, and the two must
                // agree for the lookup to match.
                files[data.U(aux + 6, 2, ok) & 0x7fff] = file;
                const uint64_t next = data.U(aux + 12, 4, ok);
                if (next == 0) break;
                aux += next;
            }
            const uint64_t next = data.U(at + 12, 4, ok);
            if (next == 0) return true;
            at += next;
        }
        return true;
    }

    // Sorts the dynamic symbols into exports, imports grouped by library, and names whose library
    // is not known. When a file has several sections of one of these types, the last one is used.
    bool ReadSymbols() {
        const Section* dynsym = nullptr;
        const Section* versym = nullptr;
        const Section* verneed = nullptr;
        for (const Section& s : sections_) {
            if (s.type == kShtDynsym) dynsym = &s;
            if (s.type == kShtVersym) versym = &s;
            if (s.type == kShtVerneed) verneed = &s;
        }
        if (!dynsym) return true;
        const Section* strtab = Linked(*dynsym);
        if (!strtab) return Bad("dynamic symbols without their strings");
        const ByteView strings = Contents(*strtab);
        const ByteView symbols = Contents(*dynsym);
        const ByteView versions = versym ? Contents(*versym) : ByteView(file_.data(), 0);
        std::map<uint64_t, std::string> files;
        // The map from version to file has to be complete before the loop, which looks up each
        // undefined symbol in it.
        if (verneed && !NeededVersions(*verneed, files)) return false;
        const uint64_t entsize = wide_ ? 24 : 16;
        const uint64_t count = symbols.size() / entsize;
        if (count > kMaxSymbols) return Bad("too many dynamic symbols");
        std::map<std::string, size_t> import_index;
        // Entry 0 of a symbol table is reserved and names nothing, so the loop begins at 1.
        for (uint64_t i = 1; i < count; ++i) {
            const uint64_t at = i * entsize;
            bool ok = true;
            const uint64_t name_offset = symbols.U(at, 4, ok);
            // The two classes order the fields differently: a 64-bit symbol has info at 4, section
            // index at 6 and value at 8, while a 32-bit one has value at 4, info at 12 and section
            // index at 14.
            const uint64_t info = symbols.U(at + (wide_ ? 4 : 12), 1, ok);
            const uint64_t shndx = symbols.U(at + (wide_ ? 6 : 14), 2, ok);
            const uint64_t value = symbols.U(at + (wide_ ? 8 : 4), wide_ ? 8 : 4, ok);
            if (!ok) return Bad("truncated dynamic symbol " + std::to_string(i));
            // A name that lies outside the strings is damage and refuses the file. A name that is
            // empty or cannot be taken within 16384 bytes only drops that symbol, a few lines
            // below.
            if (!strings.HasText(name_offset))
                return Bad("dynamic symbol " + std::to_string(i) + "'s name is outside its strings");
            if (!budget_.Spend(entsize)) return Bad(OverBudget("its dynamic symbols", file_.size()));
            std::string name;
            if (!strings.Text(name_offset, name, 16384) || name.empty()) continue;
            const unsigned bind = static_cast<unsigned>(info >> 4);
            if (bind != 1 && bind != 2 && bind != 10) continue;  // global, weak, unique
            // Index 1 means a global symbol without a particular version. It stays in place when
            // the file has no version table or the table is too short for this symbol.
            uint64_t version = 1;
            versions.Read(i * 2, 2, version);
            version &= 0x7fff;
            if (shndx != 0) {
                // A version node shows as an absolute symbol of value 0; the
                // linker defines the others of this list in every file.
                if (shndx == 0xfff1 && value == 0) continue;
                if (name == "_init" || name == "_fini" || name == "__bss_start" || name == "_edata" ||
                    name == "_end")
                    continue;
                if (!budget_.SpendName(name)) return Bad(OverBudget("its dynamic symbols", file_.size()));
                info_.exports.push_back(name);
                continue;
            }
            // Only undefined symbols get this far. The test for a weak binding must come after the
            // exports, because a weak definition is still a name the library offers.
            if (bind == 2) continue;  // a weak reference may stay unresolved
            if (!budget_.SpendName(name)) return Bad(OverBudget("its dynamic symbols", file_.size()));
            const auto file = files.find(version);
            // Version indexes 0 and 1 are reserved for local and global symbols, so an ordinary
            // file has no entry for them. Such a name states no library and goes to the
            // unversioned list.
            if (file == files.end()) {
                info_.unversioned.push_back(name);
                continue;
            }
            // The map holds the position of each file in info_.imports. The first symbol from a
            // file gets the current size as its slot and appends the group; a later one finds that
            // slot, so the groups keep the order of first use.
            auto [slot, added] = import_index.emplace(file->second, info_.imports.size());
            if (added) info_.imports.push_back({file->second, {}});
            info_.imports[slot->second].names.push_back(name);
        }
        return true;
    }

    void ReadNotesAndLinks() {
        for (const Section& s : sections_) {
            const ByteView data = Contents(s);
            // ReadNamedSection gets each section first; only a note section it returns false for
            // is searched for a build id.
            if (!ReadNamedSection(s.name, data, info_) && s.type == kShtNote) ReadBuildId(data);
        }
    }

    void ReadBuildId(const ByteView& notes) {
        uint64_t at = 0;
        // A note is a 12-byte header, then the name and the description, each padded to 4 bytes.
        // Damage here just ends the search, and 64 notes is the most looked at in one section.
        for (int n = 0; n < 64 && notes.Has(at, 12); ++n) {
            bool ok = true;
            const uint64_t name_size = notes.U(at, 4, ok);
            const uint64_t desc_size = notes.U(at + 4, 4, ok);
            const uint64_t type = notes.U(at + 8, 4, ok);
            const uint64_t name_at = at + 12;
            // Rounds the name's length up to a multiple of 4. For the 4 bytes of "GNU" with its
            // final zero in a note at 0, the description starts at 16; if that is 20 bytes long,
            // the next note starts at 36.
            const uint64_t desc_at = name_at + ((name_size + 3) & ~uint64_t{3});
            if (!ok || name_size > 256 || desc_size > 1024 || !notes.Has(desc_at, desc_size)) return;
            std::string name;
            notes.Text(name_at, name, 16);
            if (type == 3 && name == "GNU") {
                static const char kHex[] = "0123456789abcdef";
                // Cleared because an earlier note section may already have filled it, and
                // appending would join two ids into one.
                info_.build_id.clear();
                for (uint64_t i = 0; i < desc_size; ++i) {
                    const uint8_t byte = notes.data()[desc_at + i];
                    info_.build_id += kHex[byte >> 4];
                    info_.build_id += kHex[byte & 15];
                }
                return;
            }
            at = desc_at + ((desc_size + 3) & ~uint64_t{3});
        }
    }

    // The reader keeps references to the caller's view and error text, so both must outlive it.
    const ByteView& file_;
    std::string& error_;
    ReadBudget budget_;
    bool wide_ = false;
    BinaryInfo info_;
    std::vector<Section> sections_;
    std::vector<uint64_t> name_offsets_;
    std::string rpath_;
    std::string runpath_;
};

}  // namespace

// The reader is a temporary that lives just for this call, while the result is returned by value.
std::optional<BinaryInfo> ReadElf(const ByteView& file, std::string& error) {
    return ElfReader(file, error).Read();
}

}  // namespace nxdoctor
