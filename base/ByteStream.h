#pragma once
// Stored bytes in and out: little-endian fields, read and written one after another.
//
// A ByteReader knows its end. A read that runs past it returns zero (an output block is left
// zeroed), sets the failure flag, and every later read fails too; so a record's fields are read
// one after another and ok() is checked once, after the last. Nothing here allocates or throws,
// and nothing depends on alignment or on the machine's byte order.
//
// A ByteWriter appends the same fields to a byte vector; patch() fills in a size or an offset
// that is known only once what follows has been written.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace byte_order {

// Unchecked loads and stores, for callers that have checked the room already (whole-block loops).
inline uint16_t LoadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
inline uint64_t LoadU64(const uint8_t* p) {
    return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32;
}
// Each store is one: a byte at a time, a writer's fields were gathered on the stack and copied
// out, with a stall on every read back.
inline void StoreU16(uint8_t* p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    std::memcpy(p, &v, sizeof v);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}
inline void StoreU64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

} // namespace byte_order

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return ok_; }
    size_t size() const { return size_; }
    size_t position() const { return at_; }
    size_t remaining() const { return ok_ ? size_ - at_ : 0; }
    bool atEnd() const { return remaining() == 0; }
    // The next unread byte (nullptr once failed); valid for remaining() bytes.
    const uint8_t* here() const { return ok_ && data_ ? data_ + at_ : nullptr; }
    const uint8_t* data() const { return data_; }
    // Marks the record bad, for a field whose value is out of range.
    void fail() {
        ok_ = false;
        at_ = size_;
    }

    uint8_t u8() { return Take(1) ? data_[at_ - 1] : 0; }
    uint16_t u16() { return Take(2) ? byte_order::LoadU16(data_ + at_ - 2) : 0; }
    uint32_t u32() { return Take(4) ? byte_order::LoadU32(data_ + at_ - 4) : 0; }
    uint64_t u64() { return Take(8) ? byte_order::LoadU64(data_ + at_ - 8) : 0; }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }

    // The same reads into a field; each answers ok().
    bool u8(uint8_t& v) {
        v = u8();
        return ok_;
    }
    bool u16(uint16_t& v) {
        v = u16();
        return ok_;
    }
    bool u32(uint32_t& v) {
        v = u32();
        return ok_;
    }
    bool i16(int16_t& v) {
        v = i16();
        return ok_;
    }
    bool i32(int32_t& v) {
        v = i32();
        return ok_;
    }
    bool f32(float& v) {
        v = f32();
        return ok_;
    }
    bool f64(double& v) {
        v = f64();
        return ok_;
    }

    // A fixed block of bytes; zeroed when it is not all there.
    bool bytes(void* out, size_t n) {
        if (n == 0) return ok_;
        if (!Take(n)) {
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data_ + at_ - n, n);
        return true;
    }
    // A view of the next n bytes, empty when they are not all there.
    std::span<const uint8_t> view(size_t n) {
        if (!Take(n)) return {};
        return {data_ + at_ - n, n};
    }
    bool skip(size_t n) { return Take(n); }
    // Moves to an absolute position; past the end fails.
    bool seek(size_t position) {
        if (!ok_ || position > size_) {
            fail();
            return false;
        }
        at_ = position;
        return true;
    }
    // A reader over the next n bytes (a nested record), which this reader steps over. Reads of
    // the nested reader stop at its own end; a nested record that is not all there fails both.
    ByteReader sub(size_t n) {
        if (!Take(n)) return Failed();
        return ByteReader(data_ + at_ - n, n);
    }
    // A reader over the bytes from an absolute offset to the end, leaving this one where it is.
    ByteReader from(size_t offset) const {
        if (!ok_ || offset > size_) return Failed();
        return ByteReader(data_ + offset, size_ - offset);
    }
    // Text up to the first zero byte, which is stepped over; text with no zero before the end
    // fails.
    std::string_view text() {
        const uint8_t* p = here();
        const void* zero = p ? std::memchr(p, 0, size_ - at_) : nullptr;
        if (!zero) {
            fail();
            return {};
        }
        size_t n = size_t(static_cast<const uint8_t*>(zero) - p);
        at_ += n + 1;
        return {reinterpret_cast<const char*>(p), n};
    }

private:
    static ByteReader Failed() {
        ByteReader r;
        r.ok_ = false;
        return r;
    }
    bool Take(size_t n) {
        if (!ok_ || n > size_ - at_) {
            fail();
            return false;
        }
        at_ += n;
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    size_t position() const { return out_.size(); }

    ByteWriter& u8(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    ByteWriter& u16(uint16_t v) { return Put(v, 2); }
    ByteWriter& u32(uint32_t v) { return Put(v, 4); }
    ByteWriter& u64(uint64_t v) { return Put(v, 8); }
    ByteWriter& i16(int16_t v) { return u16(uint16_t(v)); }
    ByteWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    ByteWriter& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    ByteWriter& f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }
    ByteWriter& bytes(const void* p, size_t n) {
        // resize + memcpy rather than insert: GCC 12 warns falsely on inlined vector inserts.
        if (n == 0) return *this;
        const size_t at = out_.size();
        out_.resize(at + n);
        std::memcpy(out_.data() + at, p, n);
        return *this;
    }
    ByteWriter& bytes(std::span<const uint8_t> b) { return bytes(b.data(), b.size()); }
    ByteWriter& zeros(size_t n) {
        out_.resize(out_.size() + n, 0);
        return *this;
    }
    // Text and its closing zero byte.
    ByteWriter& text(std::string_view s) { return bytes(s.data(), s.size()).u8(0); }

    // Overwrites a field written before; a field outside what is written is a caller's fault
    // and is refused.
    bool patchU16(size_t at, uint16_t v) { return Patch(at, v, 2); }
    bool patchU32(size_t at, uint32_t v) { return Patch(at, v, 4); }

private:
    ByteWriter& Put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(uint8_t(v >> 8 * i));
        return *this;
    }
    bool Patch(size_t at, uint32_t v, size_t n) {
        if (at > out_.size() || n > out_.size() - at) return false;
        for (size_t i = 0; i < n; ++i) out_[at + i] = uint8_t(v >> 8 * i);
        return true;
    }

    std::vector<uint8_t>& out_;
};
