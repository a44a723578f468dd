// Makes damaged copies of a real library (ELF or PE): cut at every section's
// start, each kind of table pointed outside the file, and two size bombs.
// Writes them into a folder with cases.txt, one case a line:
//   <file name> TAB <expected exit status> TAB <regex the report must match>
//   nxdoctor_damaged_files <library> <folder> [<PE file with a CodeView record>]
// The headers are parsed here independently of the doctor's reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t Get(const Bytes& b, uint64_t at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= uint64_t{b.at(at + i)} << (8 * i);
    return value;
}

void Put(Bytes& b, uint64_t at, unsigned width, uint64_t value) {
    for (unsigned i = 0; i < width; ++i) b.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// Appends `extra` at a 512-byte boundary; returns its file offset.
uint64_t Append(Bytes& b, const Bytes& extra) {
    b.resize((b.size() + 511) & ~size_t{511}, 0);
    const uint64_t at = b.size();
    b.insert(b.end(), extra.begin(), extra.end());
    return at;
}

class CaseWriter {
public:
    explicit CaseWriter(std::string folder) : folder_(std::move(folder)), list_(folder_ + "/cases.txt") {}

    // `load`: the report of --load must say the loader failed on a damaged file.
    void Add(const std::string& name, const Bytes& bytes, int status, const std::string& pattern,
             bool load = false) {
        std::ofstream out(folder_ + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        list_ << name << '\t' << status << '\t' << pattern << (load ? "\tload" : "") << '\n';
    }

    bool ok() const { return static_cast<bool>(list_); }

private:
    std::string folder_;
    std::ofstream list_;
};

// ---- PE ----

struct PeSection {
    std::string name;
    uint64_t header = 0;  // file offset of its header
    uint64_t va = 0, vsize = 0, raw = 0, raw_size = 0;
};

struct Pe {
    Bytes bytes;
    uint64_t optional = 0;
    bool wide = false;
    uint64_t directories = 0;  // file offset of the data directories
    std::vector<PeSection> sections;

    explicit Pe(Bytes b) : bytes(std::move(b)) {
        const uint64_t pe = Get(bytes, 0x3c, 4);
        const uint64_t count = Get(bytes, pe + 6, 2);
        const uint64_t optional_size = Get(bytes, pe + 20, 2);
        optional = pe + 24;
        wide = Get(bytes, optional, 2) == 0x20b;
        directories = optional + (wide ? 112 : 96);
        for (uint64_t i = 0; i < count; ++i) {
            PeSection s;
            s.header = optional + optional_size + i * 40;
            s.name.assign(reinterpret_cast<const char*>(&bytes[s.header]), 8);
            s.name = s.name.c_str();
            s.vsize = Get(bytes, s.header + 8, 4);
            s.va = Get(bytes, s.header + 12, 4);
            s.raw_size = Get(bytes, s.header + 16, 4);
            s.raw = Get(bytes, s.header + 20, 4);
            sections.push_back(s);
        }
    }
    uint64_t Directory(int index) const { return Get(bytes, directories + index * 8, 4); }
    uint64_t Offset(uint64_t rva) const {
        for (const PeSection& s : sections)
            if (s.raw_size != 0 && rva >= s.va && rva - s.va < s.raw_size) return s.raw + (rva - s.va);
        throw std::out_of_range("an RVA outside the sections");
    }
};

constexpr uint64_t kFarAway = 0x7ff00000;  // an RVA and an offset beyond any file here

void PeCuts(const Pe& pe, CaseWriter& cases) {
    // Within the headers, then where each section's data begins.
    Bytes head(pe.bytes.begin(), pe.bytes.begin() + static_cast<long>(pe.optional + 40));
    cases.Add("pe-cut-headers.dll", head, 2, "truncated PE header");
    for (const PeSection& s : pe.sections) {
        if (s.raw_size == 0) continue;
        Bytes cut(pe.bytes.begin(), pe.bytes.begin() + static_cast<long>(s.raw));
        std::string name = s.name;  // GNU ld's long names are "/<n>"
        std::replace(name.begin(), name.end(), '/', '_');
        cases.Add("pe-cut-at" + name + ".dll", cut, 2, "section .* outside the file", s.name == ".rsrc");
    }
}

void PeSectionPointers(const Pe& pe, CaseWriter& cases) {
    for (const std::string& name : {std::string(".rsrc"), std::string(".text")}) {
        for (const PeSection& s : pe.sections) {
            if (s.name != name) continue;
            Bytes past = pe.bytes;
            Put(past, s.header + 20, 4, pe.bytes.size() + 0x1000);
            cases.Add("pe-data-past-end" + name + ".dll", past, 2,
                      "section \\" + name + ".* outside the file");
            Bytes longer = pe.bytes;
            Put(longer, s.header + 16, 4, pe.bytes.size());
            cases.Add("pe-data-too-long" + name + ".dll", longer, 2,
                      "section \\" + name + ".* outside the file");
        }
    }
}

void PeDirectories(const Pe& pe, CaseWriter& cases) {
    const struct {
        int index;
        const char* name;
        const char* pattern;
    } kDirectories[] = {{0, "export", "export"},
                        {1, "import", "import"},
                        {2, "resource", "resource"},
                        {3, "exception", "the exception directory .* is outside the file"},
                        {5, "relocation", "the relocation directory .* is outside the file"},
                        {9, "tls", "the TLS directory .* is outside the file"},
                        {12, "import-address", "the import address directory .* is outside the file"}};
    for (const auto& d : kDirectories) {
        if (pe.Directory(d.index) == 0) continue;
        Bytes far = pe.bytes;
        Put(far, pe.directories + d.index * 8, 4, kFarAway);
        cases.Add(std::string("pe-") + d.name + "-directory-outside.dll", far, 2, d.pattern);
    }
}

void PeImports(const Pe& pe, CaseWriter& cases) {
    const uint64_t first = pe.Offset(pe.Directory(1));
    const std::pair<uint64_t, const char*> kFields[] = {{12, "name"}, {0, "lookup"}};
    for (const auto& [field, what] : kFields) {
        Bytes far = pe.bytes;
        Put(far, first + field, 4, kFarAway);
        cases.Add(std::string("pe-import-") + what + "-outside.dll", far, 2, "import");
    }
    // One imported name of the first DLL pointing outside the file.
    const uint64_t thunk = pe.Offset(Get(pe.bytes, first, 4));
    Bytes far = pe.bytes;
    Put(far, thunk, pe.wide ? 8 : 4, kFarAway);
    cases.Add("pe-imported-name-outside.dll", far, 2, "import.*outside the file");
}

void PeExports(const Pe& pe, CaseWriter& cases) {
    if (pe.Directory(0) == 0) return;
    const uint64_t dir = pe.Offset(pe.Directory(0));
    Bytes table = pe.bytes;
    Put(table, dir + 32, 4, kFarAway);
    cases.Add("pe-export-names-outside.dll", table, 2, "export");
    for (const uint64_t field : {28, 36}) {  // the addresses, the ordinals
        Bytes far = pe.bytes;
        Put(far, dir + field, 4, kFarAway);
        cases.Add("pe-export-" + std::string(field == 28 ? "addresses" : "ordinals") + "-outside.dll", far, 2,
                  "export directory's table of addresses or ordinals");
    }
    Bytes name = pe.bytes;
    Put(name, pe.Offset(Get(pe.bytes, dir + 32, 4)), 4, kFarAway);
    cases.Add("pe-exported-name-outside.dll", name, 2, "export.*outside the file");
}

void PeResources(const Pe& pe, CaseWriter& cases) {
    if (pe.Directory(2) == 0) return;
    const uint64_t root = pe.Offset(pe.Directory(2));
    Bytes entry = pe.bytes;
    Put(entry, root + 16 + 4, 4, 0x80000000u | 0x7ff000);  // a subdirectory far beyond the section
    cases.Add("pe-resource-entry-outside.dll", entry, 2, "resource");
}

// 4,096 imported DLLs, each naming the same 65,536 imports: a small file
// whose tables claim billions of bytes of names.
void PeImportBomb(const Pe& pe, CaseWriter& cases) {
    constexpr uint64_t kDlls = 4096, kNames = 65536;
    const unsigned width = pe.wide ? 8 : 4;
    const uint64_t thunks_at = (kDlls + 1) * 20;
    const uint64_t strings_at = thunks_at + (kNames + 1) * width;
    Bytes blob(strings_at + 64, 0);
    Bytes bomb = pe.bytes;
    const PeSection last =
        *std::max_element(pe.sections.begin(), pe.sections.end(),
                          [](const PeSection& a, const PeSection& b) { return a.raw < b.raw; });
    const uint64_t offset = (bomb.size() + 511) & ~uint64_t{511};
    const uint64_t rva = last.va + (offset - last.raw);
    for (uint64_t i = 0; i < kDlls; ++i) {
        Put(blob, i * 20, 4, rva + thunks_at);
        Put(blob, i * 20 + 12, 4, rva + strings_at);
        Put(blob, i * 20 + 16, 4, rva + thunks_at);
    }
    for (uint64_t i = 0; i < kNames; ++i) Put(blob, thunks_at + i * width, width, rva + strings_at + 16);
    const char kDll[] = "qvscore_base.dll";
    std::copy(kDll, kDll + sizeof kDll - 1, blob.begin() + static_cast<long>(strings_at));
    const char kName[] = "\0\0GetServiceStatusWith";
    std::copy(kName, kName + sizeof kName - 1, blob.begin() + static_cast<long>(strings_at + 16));
    Append(bomb, blob);
    const uint64_t size = bomb.size() - last.raw;
    Put(bomb, last.header + 8, 4, size);
    Put(bomb, last.header + 16, 4, size);
    Put(bomb, pe.directories + 8, 4, rva);
    Put(bomb, pe.directories + 12, 4, (kDlls + 1) * 20);
    cases.Add("pe-import-bomb.dll", bomb, 2, "more than");
}

// The CodeView record of a PE file that has one: damaged in each way a
// reader meets, a warning of the debug check each time.
void PeCodeView(const Pe& pe, CaseWriter& cases) {
    const uint64_t dir = pe.Offset(pe.Directory(6));
    const uint64_t record = Get(pe.bytes, dir + 24, 4);
    const uint64_t length = Get(pe.bytes, dir + 16, 4);
    const std::string pattern = "warning +debug-info +.*(CodeView|debug directory).*damaged";
    Bytes outside = pe.bytes;
    Put(outside, dir + 24, 4, kFarAway);
    cases.Add("pe-codeview-outside.dll", outside, 1, pattern);
    Bytes signature = pe.bytes;
    Put(signature, record, 4, 0x12345678);
    cases.Add("pe-codeview-signature.dll", signature, 1, pattern);
    Bytes unterminated = pe.bytes;
    std::fill(unterminated.begin() + static_cast<long>(record + 24),
              unterminated.begin() + static_cast<long>(record + length), 'x');
    cases.Add("pe-codeview-unterminated.dll", unterminated, 1, pattern);
    Bytes short_record = pe.bytes;
    Put(short_record, dir + 16, 4, 12);
    cases.Add("pe-codeview-short.dll", short_record, 1, pattern);
    Bytes directory = pe.bytes;
    Put(directory, pe.directories + 6 * 8, 4, kFarAway);
    cases.Add("pe-debug-directory-outside.dll", directory, 1, pattern);
}

// ---- ELF (64-bit, little-endian) ----

struct ElfSection {
    uint64_t header = 0;
    uint32_t type = 0;
    uint64_t offset = 0, size = 0;
    uint32_t link = 0;
};

struct Elf {
    Bytes bytes;
    uint64_t phoff = 0, phnum = 0;
    std::vector<ElfSection> sections;

    explicit Elf(Bytes b) : bytes(std::move(b)) {
        phoff = Get(bytes, 32, 8);
        phnum = Get(bytes, 56, 2);
        const uint64_t shoff = Get(bytes, 40, 8);
        const uint64_t shnum = Get(bytes, 60, 2);
        for (uint64_t i = 0; i < shnum; ++i) {
            ElfSection s;
            s.header = shoff + i * 64;
            s.type = static_cast<uint32_t>(Get(bytes, s.header + 4, 4));
            s.offset = Get(bytes, s.header + 24, 8);
            s.size = Get(bytes, s.header + 32, 8);
            s.link = static_cast<uint32_t>(Get(bytes, s.header + 40, 4));
            sections.push_back(s);
        }
    }
    const ElfSection& OfType(uint32_t type) const {
        for (const ElfSection& s : sections)
            if (s.type == type) return s;
        throw std::out_of_range("no section of type " + std::to_string(type));
    }
    uint64_t FirstLoad() const {
        for (uint64_t i = 0; i < phnum; ++i)
            if (Get(bytes, phoff + i * 56, 4) == 1) return phoff + i * 56;
        throw std::out_of_range("no PT_LOAD");
    }
};

constexpr uint32_t kDynamic = 6, kDynsym = 11, kVerneed = 0x6ffffffe;

void ElfCuts(const Elf& elf, CaseWriter& cases) {
    std::vector<uint64_t> starts;
    for (const ElfSection& s : elf.sections)
        if (s.type != 8 && s.size != 0 && s.offset != 0) starts.push_back(s.offset);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Cut where the second loadable segment begins, the loader maps pages
    // past the file's end and the process touching them ends (SIGBUS).
    const uint64_t second = Get(elf.bytes, elf.FirstLoad() + 56 + 8, 8);
    for (uint64_t at : starts) {
        Bytes cut(elf.bytes.begin(), elf.bytes.begin() + static_cast<long>(at));
        cases.Add("elf-cut-at-" + std::to_string(at) + ".so", cut, 2, "outside the file", at == second);
    }
}

void ElfProgramHeaders(const Elf& elf, CaseWriter& cases) {
    Bytes none = elf.bytes;
    Put(none, 56, 2, 0);
    cases.Add("elf-phnum-0.so", none, 2, "program headers");
    Bytes far = elf.bytes;
    Put(far, 32, 8, elf.bytes.size() + 64);
    cases.Add("elf-phoff-outside.so", far, 2, "program headers");
    const uint64_t load = elf.FirstLoad();
    Bytes past = elf.bytes;
    Put(past, load + 8, 8, elf.bytes.size() + 0x1000);
    cases.Add("elf-load-past-end.so", past, 2, "segment .*outside the file", true);
    Bytes longer = elf.bytes;
    Put(longer, load + 32, 8, elf.bytes.size() * 2);
    cases.Add("elf-load-too-long.so", longer, 2, "segment .*outside the file");
    for (uint64_t i = 0; i < elf.phnum; ++i) {
        const uint64_t at = elf.phoff + i * 56;
        if (Get(elf.bytes, at, 4) != 2) continue;  // PT_DYNAMIC
        Bytes dynamic = elf.bytes;
        Put(dynamic, at + 8, 8, elf.bytes.size() + 0x1000);
        cases.Add("elf-dynamic-segment-outside.so", dynamic, 2, "dynamic segment .*outside the file");
    }
}

void ElfDynamic(const Elf& elf, CaseWriter& cases) {
    const ElfSection& dynamic = elf.OfType(kDynamic);
    Bytes far = elf.bytes;
    Put(far, dynamic.header + 24, 8, elf.bytes.size() + 0x1000);
    cases.Add("elf-dynamic-outside.so", far, 2, "outside the file");
    Bytes needed = elf.bytes;
    for (uint64_t at = dynamic.offset; at < dynamic.offset + dynamic.size; at += 16) {
        if (Get(elf.bytes, at, 8) != 1) continue;  // DT_NEEDED
        Put(needed, at + 8, 8, 0x7ffffff0);
        break;
    }
    cases.Add("elf-needed-name-outside.so", needed, 2, "dynamic entry");
    const ElfSection& strings = elf.sections.at(dynamic.link);
    Bytes dynstr = elf.bytes;
    Put(dynstr, strings.header + 24, 8, elf.bytes.size() + 0x1000);
    cases.Add("elf-dynstr-outside.so", dynstr, 2, "outside the file");
}

void ElfSymbols(const Elf& elf, CaseWriter& cases) {
    const ElfSection& dynsym = elf.OfType(kDynsym);
    Bytes name = elf.bytes;
    Put(name, dynsym.offset + 24 * 2, 4, 0x7ffffff0);  // the second symbol's name
    cases.Add("elf-symbol-name-outside.so", name, 2, "dynamic symbol .*outside");
    const ElfSection& verneed = elf.OfType(kVerneed);
    const struct {
        uint64_t field;
        const char* what;
    } kFields[] = {{4, "file"}, {8, "aux"}, {12, "next"}};
    for (const auto& f : kFields) {
        Bytes bad = elf.bytes;
        Put(bad, verneed.offset + f.field, 4, 0x7ffffff0);
        // The last entry's next is 0: make the first point away for "next".
        cases.Add(std::string("elf-verneed-") + f.what + "-outside.so", bad, 2, "version");
    }
}

// The dynamic section moved to the end of the file and grown to `count`
// NEEDED entries, naming `name` at distinct offsets or all at one.
Bytes ElfWithNeeded(const Elf& elf, uint64_t count, const std::string& name, bool distinct) {
    const ElfSection& dynamic = elf.OfType(kDynamic);
    const ElfSection& strings = elf.sections.at(dynamic.link);
    Bytes bytes = elf.bytes;
    Bytes dynstr(elf.bytes.begin() + static_cast<long>(strings.offset),
                 elf.bytes.begin() + static_cast<long>(strings.offset + strings.size));
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < (distinct ? count : 1); ++i) {
        offsets.push_back(dynstr.size());
        const std::string text = distinct ? name + std::to_string(i) + ".so" : name;
        dynstr.insert(dynstr.end(), text.begin(), text.end());
        dynstr.push_back(0);
    }
    Bytes table;
    auto entry = [&table](uint64_t tag, uint64_t value) {
        table.resize(table.size() + 16);
        Put(table, table.size() - 16, 8, tag);
        Put(table, table.size() - 8, 8, value);
    };
    for (uint64_t i = 0; i < count; ++i) entry(1, offsets[distinct ? i : 0]);
    for (uint64_t at = dynamic.offset; at < dynamic.offset + dynamic.size; at += 16)
        entry(Get(elf.bytes, at, 8), Get(elf.bytes, at + 8, 8));
    const uint64_t strings_at = Append(bytes, dynstr);
    const uint64_t table_at = Append(bytes, table);
    Put(bytes, strings.header + 24, 8, strings_at);
    Put(bytes, strings.header + 32, 8, dynstr.size());
    Put(bytes, dynamic.header + 24, 8, table_at);
    Put(bytes, dynamic.header + 32, 8, table.size());
    return bytes;
}

void ElfNeededBombs(const Elf& elf, CaseWriter& cases) {
    // 65,536 entries naming one 4,000-byte name: a 1 MiB file whose list
    // of libraries claims 256 MiB.
    cases.Add("elf-needed-bomb.so", ElfWithNeeded(elf, 65536, std::string(4000, 'n'), false), 2, "more than");
    // 1,000 distinct libraries: read, and listed only in part.
    cases.Add("elf-needed-1000.so", ElfWithNeeded(elf, 1000, "libother", true), 1,
              "problem +imports .*\\.\\.\\. [0-9]+ more");
}

bool ReadAll(const std::string& path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: nxdoctor_damaged_files <library> <folder> [<PE file with CodeView>]\n");
        return 2;
    }
    Bytes library;
    if (!ReadAll(argv[1], library) || library.size() < 64) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    CaseWriter cases(argv[2]);
    try {
        if (library[0] == 'M' && library[1] == 'Z') {
            const Pe pe(library);
            PeCuts(pe, cases);
            PeSectionPointers(pe, cases);
            PeDirectories(pe, cases);
            PeImports(pe, cases);
            PeExports(pe, cases);
            PeResources(pe, cases);
            PeImportBomb(pe, cases);
            Bytes with_codeview;
            if (argc > 3 && ReadAll(argv[3], with_codeview)) PeCodeView(Pe(with_codeview), cases);
        } else {
            const Elf elf(library);
            ElfCuts(elf, cases);
            ElfProgramHeaders(elf, cases);
            ElfDynamic(elf, cases);
            ElfSymbols(elf, cases);
            ElfNeededBombs(elf, cases);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s is not laid out as expected: %s\n", argv[1], e.what());
        return 2;
    }
    return cases.ok() ? 0 : 2;
}
