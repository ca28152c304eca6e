#include "base/ByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

// Every field kind written, then read back in the same order, byte-exact and little-endian.
TEST(ByteStream, FieldsRoundTripLittleEndian) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u8(0xA1).u16(0xB2C3).u32(0xD4E5F607).i16(-2).i32(std::numeric_limits<int32_t>::min());
    w.f32(-1.5f).f64(1e300).bytes("xyz", 3).zeros(2).text("ab");
    const std::vector<uint8_t> expectedStart = {0xA1, 0xC3, 0xB2, 0x07, 0xF6, 0xE5, 0xD4, 0xFE, 0xFF,
                                                0x00, 0x00, 0x00, 0x80};
    ASSERT_GE(out.size(), expectedStart.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 13), expectedStart);
    EXPECT_EQ(out.size(), 13u + 4 + 8 + 3 + 2 + 3);

    ByteReader r(out);
    EXPECT_EQ(r.u8(), 0xA1);
    EXPECT_EQ(r.u16(), 0xB2C3);
    EXPECT_EQ(r.u32(), 0xD4E5F607u);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.f32(), -1.5f);
    EXPECT_EQ(r.f64(), 1e300);
    char block[3];
    EXPECT_TRUE(r.bytes(block, 3));
    EXPECT_EQ(std::string(block, 3), "xyz");
    EXPECT_TRUE(r.skip(2));
    EXPECT_EQ(r.text(), "ab");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.position(), out.size());
}

// A read that needs one byte more than is left fails, returns zero, and the failure stays: a
// later read that would fit fails as well, so one ok() at the end of a record is enough.
TEST(ByteStream, ReadPastTheEndFailsAndStaysFailed) {
    struct Case {
        const char* what;
        size_t size;
        void (*read)(ByteReader&);
    };
    const Case kCases[] = {
        {"u8 of nothing", 0, [](ByteReader& r) { EXPECT_EQ(r.u8(), 0); }},
        {"u16 of one byte", 1, [](ByteReader& r) { EXPECT_EQ(r.u16(), 0); }},
        {"u32 of three bytes", 3, [](ByteReader& r) { EXPECT_EQ(r.u32(), 0u); }},
        {"i32 of three bytes", 3, [](ByteReader& r) { EXPECT_EQ(r.i32(), 0); }},
        {"f64 of seven bytes", 7, [](ByteReader& r) { EXPECT_EQ(r.f64(), 0.0); }},
        {"skip of one byte more", 5, [](ByteReader& r) { EXPECT_FALSE(r.skip(6)); }},
        {"huge skip", 5, [](ByteReader& r) { EXPECT_FALSE(r.skip(std::numeric_limits<size_t>::max())); }},
        {"view of one byte more", 5, [](ByteReader& r) { EXPECT_TRUE(r.view(6).empty()); }},
        {"seek past the end", 5, [](ByteReader& r) { EXPECT_FALSE(r.seek(6)); }},
        {"text with no zero", 5, [](ByteReader& r) { EXPECT_TRUE(r.text().empty()); }},
        {"sub of one byte more", 5, [](ByteReader& r) { EXPECT_FALSE(r.sub(6).ok()); }},
    };
    const std::array<uint8_t, 8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ByteReader r(bytes.data(), c.size);
        c.read(r);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(r.here(), nullptr);
        EXPECT_EQ(r.u8(), 0); // would fit had the reader not failed
        uint16_t field = 0xFFFF;
        EXPECT_FALSE(r.u16(field));
        EXPECT_EQ(field, 0);
    }
}

TEST(ByteStream, ReadsEndingExactlyAtTheEndSucceed) {
    const std::array<uint8_t, 7> bytes = {1, 0, 2, 0, 0, 0, 9};
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(r.u8(), 9);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.skip(0));
    EXPECT_TRUE(r.view(0).empty());
    EXPECT_TRUE(r.seek(bytes.size()));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, ShortBlockIsZeroed) {
    const std::array<uint8_t, 3> bytes = {7, 7, 7};
    ByteReader r(bytes.data(), bytes.size());
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.bytes(out, 4));
    for (uint8_t b : out) EXPECT_EQ(b, 0);
}

// A nested record reads only its own bytes; the outer reader steps over it whole.
TEST(ByteStream, SubReaderKeepsToItsRecord) {
    const std::array<uint8_t, 8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteReader outer(bytes.data(), bytes.size());
    outer.skip(1);
    ByteReader inner = outer.sub(4);
    EXPECT_EQ(outer.position(), 5u);
    EXPECT_EQ(inner.u16(), 0x0302);
    EXPECT_EQ(inner.u16(), 0x0504);
    EXPECT_TRUE(inner.ok());
    EXPECT_EQ(inner.u8(), 0); // byte 6 belongs to the outer record
    EXPECT_FALSE(inner.ok());
    EXPECT_TRUE(outer.ok()); // the nested failure is the nested record's own
    EXPECT_EQ(outer.u8(), 6);

    ByteReader tail = outer.from(6);
    EXPECT_EQ(tail.u16(), 0x0807);
    EXPECT_TRUE(tail.atEnd());
    EXPECT_FALSE(outer.from(9).ok());
    EXPECT_TRUE(outer.ok()); // from() leaves the reader where it is
    EXPECT_EQ(outer.position(), 6u);
}

TEST(ByteStream, NoDataReadsAsEmpty) {
    ByteReader r(nullptr, 16);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, PatchOverwritesWrittenFieldsOnly) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(0).u16(0);
    EXPECT_TRUE(w.patchU32(0, 0x11223344));
    EXPECT_TRUE(w.patchU16(4, 0x5566));
    EXPECT_FALSE(w.patchU32(3, 1)); // would run past what is written
    EXPECT_FALSE(w.patchU16(std::numeric_limits<size_t>::max(), 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55}));
}

} // namespace
