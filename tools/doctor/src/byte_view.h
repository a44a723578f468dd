// Bounded little-endian reads from a file's bytes: every read says whether
// it was inside them, so a damaged offset ends the reading instead of the
// process.
#ifndef NXDOCTOR_BYTE_VIEW_H
#define NXDOCTOR_BYTE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nxdoctor {

class ByteView {
public:
    explicit ByteView(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    // Unsigned little-endian value of `width` bytes (1, 2, 4 or 8).
    bool Read(uint64_t offset, unsigned width, uint64_t& out) const {
        if (!Has(offset, width)) return false;
        out = 0;
        for (unsigned i = 0; i < width; ++i) out |= uint64_t{data_[offset + i]} << (8 * i);
        return true;
    }
    uint64_t U(uint64_t offset, unsigned width, bool& ok) const {
        uint64_t value = 0;
        if (!Read(offset, width, value)) ok = false;
        return value;
    }

    // A NUL-terminated text starting at `offset`, at most `limit` bytes long.
    bool Text(uint64_t offset, std::string& out, size_t limit = 4096) const {
        if (offset >= size_) return false;
        size_t end = static_cast<size_t>(offset);
        while (end < size_ && data_[end] != 0) {
            if (end - offset >= limit) return false;
            ++end;
        }
        if (end == size_) return false;
        out.assign(reinterpret_cast<const char*>(data_ + offset), end - static_cast<size_t>(offset));
        return true;
    }

    // Whether a NUL-terminated text starts at `offset`: false when it
    // starts outside the bytes or runs past their end.
    bool HasText(uint64_t offset) const {
        if (offset >= size_) return false;
        for (size_t at = static_cast<size_t>(offset); at < size_; ++at)
            if (data_[at] == 0) return true;
        return false;
    }

    ByteView Slice(uint64_t offset, uint64_t length) const {
        if (!Has(offset, length)) return ByteView(data_, 0);
        return ByteView(data_ + offset, static_cast<size_t>(length));
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// What a reader may take out of a file: a small multiple of its size. Each
// entry visited and each name copied is paid for, so that tables pointing
// many times at the same bytes cannot make the reading outgrow the file.
class ReadBudget {
public:
    explicit ReadBudget(uint64_t file_size) : left_(8 * file_size + (uint64_t{1} << 20)) {}

    // False, for good, once the file's share is spent.
    bool Spend(uint64_t cost) {
        if (cost > left_) {
            left_ = 0;
            return false;
        }
        left_ -= cost;
        return true;
    }
    // A copied name: its bytes and the string holding them.
    bool SpendName(const std::string& name) { return Spend(name.size() + sizeof(std::string)); }

private:
    uint64_t left_;
};

// Reads a .gnu_debuglink section: the file name, padded to 4 bytes, then its CRC.
bool ReadDebugLinkSection(const ByteView& section, std::string& file, uint32_t& crc);

}  // namespace nxdoctor

#endif  // NXDOCTOR_BYTE_VIEW_H
