/*
 * Checks the 20-byte stored edit header at its edges: byte order in both directions, refusal of
 * short or null blocks, and the version test that decides on an upgrade. The reader and writer
 * return false on refusal and must then leave their destination as it was.
 */
#include "extension-interface/ExtensionEditHeader.h"
#include "extension-interface/ExtensionRunInfo.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

TEST(ExtensionEditHeader, ReadsAndWritesLittleEndianFieldByField) {
    // Five fields of distinct bytes, so a swapped or shifted field cannot go unnoticed.
    const std::array<uint8_t, 20> stored = {0x54, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x02, 0x00,
                                            0x00, 0x80, 0x11, 0x22, 0x33, 0x44, 0xFE, 0xFF, 0xFF, 0x7F};
    ExtensionEditHeader header{};
    ASSERT_TRUE(ReadExtensionEditHeader(stored.data(), stored.size(), &header));
    EXPECT_EQ(header.totalSize, 84u);
    EXPECT_EQ(header.word4, 0x04030201u);
    EXPECT_EQ(header.version, 0x80000002u);
    EXPECT_EQ(header.word12, 0x44332211u);
    EXPECT_EQ(header.word16, 0x7FFFFFFEu);

    std::array<uint8_t, 24> written;
    // The four spare bytes hold a known filler, so a write beyond byte 19 shows up at index 20.
    written.fill(0xAA);
    ASSERT_TRUE(WriteExtensionEditHeader(header, written.data(), written.size()));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), written.begin()));
    EXPECT_EQ(written[20], 0xAA) << "wrote past the header";
}

TEST(ExtensionEditHeader, ShortBlocksAreRefusedAndLeftAlone) {
    std::array<uint8_t, 20> bytes{};
    // Distinct non-zero values reveal a refused read that still stored part of its input.
    ExtensionEditHeader header{1, 2, 3, 4, 5};
    EXPECT_FALSE(ReadExtensionEditHeader(bytes.data(), 19, &header));
    EXPECT_FALSE(ReadExtensionEditHeader(nullptr, 20, &header));
    EXPECT_EQ(header.totalSize, 1u);
    EXPECT_EQ(header.word16, 5u);

    bytes.fill(0xAA);
    EXPECT_FALSE(WriteExtensionEditHeader(header, bytes.data(), 19));
    for (uint8_t b : bytes) EXPECT_EQ(b, 0xAA);
}

TEST(ExtensionEditHeader, OlderStoredVersionsAreUpgradedComparingSigned) {
    struct Case {
        uint32_t stored;
        uint16_t expected;
        bool upgrade;
    };
    // The stored version compares as signed 32-bit and the expected one as signed 16-bit, and an
    // upgrade needs stored < expected. So 0x8000 is -32768, and 1 is not below it, though it would
    // be unsigned.
    const Case kCases[] = {
        {1, 2, true},
        {2, 2, false},
        {3, 2, false},
        {0, 1, true},
        {0x80000000u, 1, true},       // a stored version with bit 31 set reads as negative
        {1, 0x8000, false},           // an expected version with bit 15 set reads as negative
        {0xFFFFFFFFu, 0xFFFF, false}, // -1 against -1
    };
    for (const Case& c : kCases)
        EXPECT_EQ(EditDataNeedsUpgrade(c.stored, c.expected), c.upgrade) << c.stored << " vs " << c.expected;
}
