#pragma once
// A little-endian byte builder for stored formats: every field written in order, patchable
// afterwards (sizes and counts that are known only at the end).
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace zrtest {

class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

    Bytes& u8(uint8_t v) { return put(&v, 1); }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& i16(int16_t v) { return u16(uint16_t(v)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    // The text's bytes without a terminator; cstr adds one.
    Bytes& text(std::string_view s) { return put(s.data(), s.size()); }
    Bytes& cstr(std::string_view s) { return text(s).u8(0); }
    Bytes& zeros(size_t n) {
        data_.insert(data_.end(), n, 0);
        return *this;
    }
    Bytes& raw(std::span<const uint8_t> bytes) { return put(bytes.data(), bytes.size()); }
    Bytes& raw(const Bytes& bytes) { return raw(bytes.view()); }
    Bytes& put(const void* p, size_t n) {
        // resize + memcpy rather than insert: GCC 12 warns falsely on inlined vector inserts.
        if (n == 0) return *this;
        size_t at = data_.size();
        data_.resize(at + n);
        std::memcpy(data_.data() + at, p, n);
        return *this;
    }

    void patchU16(size_t at, uint16_t v) {
        data_.at(at) = uint8_t(v);
        data_.at(at + 1) = uint8_t(v >> 8);
    }
    void patchU32(size_t at, uint32_t v) {
        patchU16(at, uint16_t(v));
        patchU16(at + 2, uint16_t(v >> 16));
    }

    size_t size() const { return data_.size(); }
    std::span<const uint8_t> view() const { return data_; }
    const std::vector<uint8_t>& vector() const { return data_; }
    std::vector<uint8_t>& vector() { return data_; }

private:
    std::vector<uint8_t> data_;
};

} // namespace zrtest
