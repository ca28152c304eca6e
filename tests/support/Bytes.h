#pragma once
// A little-endian byte builder for stored formats: every field written in order, patchable
// afterwards (sizes and counts that are known only at the end).
#include "base/ByteStream.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zrtest {

class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

    Bytes& u8(uint8_t v) { return with(out().u8(v)); }
    Bytes& u16(uint16_t v) { return with(out().u16(v)); }
    Bytes& u32(uint32_t v) { return with(out().u32(v)); }
    Bytes& u64(uint64_t v) { return with(out().u64(v)); }
    Bytes& i16(int16_t v) { return with(out().i16(v)); }
    Bytes& i32(int32_t v) { return with(out().i32(v)); }
    Bytes& f32(float v) { return with(out().f32(v)); }
    Bytes& f64(double v) { return with(out().f64(v)); }
    // The text's bytes without a terminator; cstr adds one.
    Bytes& text(std::string_view s) { return put(s.data(), s.size()); }
    Bytes& cstr(std::string_view s) { return with(out().text(s)); }
    Bytes& zeros(size_t n) { return with(out().zeros(n)); }
    Bytes& raw(std::span<const uint8_t> bytes) { return put(bytes.data(), bytes.size()); }
    Bytes& raw(const Bytes& bytes) { return raw(bytes.view()); }
    Bytes& put(const void* p, size_t n) { return with(out().bytes(p, n)); }

    // A field outside what is written is a fault of the test that asks for it.
    void patchU16(size_t at, uint16_t v) {
        if (!out().patchU16(at, v)) throw std::out_of_range("patchU16");
    }
    void patchU32(size_t at, uint32_t v) {
        if (!out().patchU32(at, v)) throw std::out_of_range("patchU32");
    }

    size_t size() const { return data_.size(); }
    std::span<const uint8_t> view() const { return data_; }
    const std::vector<uint8_t>& vector() const { return data_; }
    std::vector<uint8_t>& vector() { return data_; }

private:
    ByteWriter out() { return ByteWriter(data_); }
    Bytes& with(ByteWriter&) { return *this; }

    std::vector<uint8_t> data_;
};

} // namespace zrtest
