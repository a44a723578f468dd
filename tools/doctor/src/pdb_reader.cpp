// The identity of a PDB file (MSF 7.00): the GUID of its info stream (1)
// and the age of its DBI stream (3), which a library's CodeView record
// repeats when the two belong to one link.
#include <cstring>

#include "binary_info.h"
#include "byte_view.h"

namespace nxdoctor {
namespace {

// Takes a PDB's GUID and age out of its MSF container, whose streams are cut into blocks that may
// lie anywhere in the file. MsfFile::Open checks the header and joins the stream directory into
// directory_; Prefix then follows that directory to join the start of one stream. Open must
// succeed before Prefix is called, since the block size and stream count come from it.
constexpr char kMsfMagic[] =
    "Microsoft C/C++ MSF 7.00\r\n\x1a"
    "DS\0\0";  // 32 bytes with its NUL
constexpr uint64_t kMaxStreams = 1u << 16;

// Keeps references to the file view and the error text, so both must outlive it.
class MsfFile {
public:
    MsfFile(const ByteView& file, std::string& error) : file_(file), error_(error) {}

    bool Open() {
        // 56 bytes cover the magic and the header fields, the last of which is 4 bytes at offset
        // 52.
        if (!file_.Has(0, 56) || std::memcmp(file_.data(), kMsfMagic, 32) != 0)
            return Bad("not an MSF 7.00 PDB file");
        bool ok = true;
        block_ = file_.U(32, 4, ok);
        const uint64_t blocks = file_.U(40, 4, ok);
        const uint64_t directory_size = file_.U(44, 4, ok);
        const uint64_t map_block = file_.U(52, 4, ok);
        // Checked before block_ is used as a divisor below.
        if (!ok || (block_ != 512 && block_ != 1024 && block_ != 2048 && block_ != 4096))
            return Bad("bad block size");
        if (blocks * block_ > file_.size()) return Bad("shorter than its blocks");
        // Rounded up: 5000 bytes in blocks of 4096 take 2.
        const uint64_t directory_blocks = (directory_size + block_ - 1) / block_;
        // The map of directory blocks is read from a single block of 4-byte numbers, so blocks of
        // 4096 allow 1024 entries.
        if (directory_blocks > block_ / 4) return Bad("stream directory too large");
        for (uint64_t i = 0; i < directory_blocks; ++i) {
            const uint64_t block = file_.U(map_block * block_ + i * 4, 4, ok);
            const ByteView data = file_.Slice(block * block_, block_);
            if (!ok || data.size() != block_) return Bad("stream directory outside the file");
            directory_.insert(directory_.end(), data.data(), data.data() + data.size());
        }
        // Whole blocks were appended; this drops the unused end of the last one.
        directory_.resize(static_cast<size_t>(directory_size));
        const ByteView dir(directory_);
        streams_ = dir.U(0, 4, ok);
        // The directory holds the stream count, one size for each stream, then the block lists.
        if (!ok || streams_ > kMaxStreams || !dir.Has(4, streams_ * 4)) return Bad("bad stream directory");
        return true;
    }

    // The first `length` bytes of a stream.
    bool Prefix(uint64_t stream, uint64_t length, std::vector<uint8_t>& out) const {
        if (stream >= streams_) return false;
        const ByteView dir(directory_);
        bool ok = true;
        uint64_t at = 4 + streams_ * 4;  // the first stream's block list
        for (uint64_t i = 0; i < stream; ++i) {
            const uint64_t size = dir.U(4 + i * 4, 4, ok);
            // The block lists follow each other, so earlier ones are stepped over: 5000 bytes in
            // blocks of 4096 take 8 bytes of list. The size 0xffffffff marks a stream that is
            // absent and has no blocks.
            if (size != 0xffffffffu) at += (size + block_ - 1) / block_ * 4;
        }
        const uint64_t size = dir.U(4 + stream * 4, 4, ok);
        // A shorter stream is refused, so on success `out` has exactly `length` bytes.
        if (!ok || size == 0xffffffffu || size < length) return false;
        out.clear();
        for (uint64_t i = 0; out.size() < length; ++i) {
            const uint64_t block = dir.U(at + i * 4, 4, ok);
            const ByteView data = file_.Slice(block * block_, block_);
            if (!ok || data.size() != block_) return false;
            out.insert(out.end(), data.data(), data.data() + data.size());
        }
        out.resize(static_cast<size_t>(length));
        return true;
    }

private:
    bool Bad(const char* why) {
        error_ = why;
        return false;
    }

    const ByteView& file_;
    std::string& error_;
    uint64_t block_ = 0;
    uint64_t streams_ = 0;
    std::vector<uint8_t> directory_;
};

}  // namespace

std::optional<PdbReference> ReadPdbIdentity(const std::vector<uint8_t>& bytes, std::string& error) {
    const ByteView file(bytes);
    MsfFile msf(file, error);
    if (!msf.Open()) return std::nullopt;
    std::vector<uint8_t> info;
    // 28 bytes reach to the end of the GUID: 12 before it and its own 16.
    if (!msf.Prefix(1, 28, info)) {
        error = "no PDB info stream";
        return std::nullopt;
    }
    PdbReference identity;
    std::memcpy(identity.guid.data(), info.data() + 12, 16);
    uint64_t age = 0;
    ByteView(info).Read(8, 4, age);
    std::vector<uint8_t> dbi;
    // The DBI stream's age replaces the info stream's, which stays as the fallback when stream 3
    // is missing or too short.
    if (msf.Prefix(3, 12, dbi)) ByteView(dbi).Read(8, 4, age);
    identity.age = static_cast<uint32_t>(age);
    return identity;
}

}  // namespace nxdoctor
