#pragma once
// Chunk ids of the application data file and of its frame directory entries.
#include <cstdint>

enum AppChunkId : uint16_t {
    kChunkAppHeader = 0x2223,
    kChunkAppName = 0x2224,
    kChunkMenuTemplate = 0x2226,
    kChunkPluginFolder = 0x2227,
    kChunkExtensionList = 0x2228,
    kChunkDefinitionList = 0x2229,
    kChunkFrameHandles = 0x222B,
    kChunkFrameWindowMarker = 0x222C,
    kChunkBuildFolderA = 0x222E,
    kChunkBuildFolderB = 0x222F,
    kChunkHelpPath = 0x2230,
    kChunkGlobalValues = 0x2232,
    kChunkGlobalStrings = 0x2233,
    kChunkExtensionListNewFormat = 0x2234,
    kChunkIcon = 0x2235,
    kChunkIncompatible = 0x2236,
    kChunkEmbeddedFiles = 0x2238,
    kChunkMenuImages = 0x2239,
    kChunkAboutText105 = 0x223A,
    kChunkAboutText104 = 0x223B,
    kChunkMovementPlugins = 0x223E,
    kChunkDefinitionList2 = 0x223F,
    kChunkDataChecksum = 0x2242,
    kChunkFullScreen = 0x2245,
    kChunkFrameEntry = 0x3333,
    kChunkBankOffsetsFirst = 0x5555, // images, fonts, sounds, music: 0x5555 to 0x5558
    kChunkBanksFirst = 0x6666,       // 0x6666 to 0x6669
    kChunkEndOfList = 0x7F7F,
};

// Sub-chunks of an object definition in the definition list.
enum DefinitionChunkId : uint16_t {
    kChunkDefinitionHeader = 0x4444,
    kChunkDefinitionName = 0x4445,
    kChunkDefinitionProperties = 0x4446,
};

// Sub-chunks of a frame (a frame directory entry holds its first ones).
enum FrameChunkId : uint16_t {
    kFrameChunkHeader = 0x3334,
    kFrameChunkName = 0x3335,
    kFrameChunkPassword = 0x3336,
    kFrameChunkPalette = 0x3337,
};

constexpr uint32_t kFileHeaderSize = 16;
constexpr uint16_t kAppFileVersion = 0x0302;
constexpr uint32_t kFrameHeaderSize = 16;
constexpr uint32_t kFrameFlagPassword = 0x40;
// A palette body: u16 version, u16 count, 256 entries of red, green, blue, flags.
constexpr uint32_t kPaletteBodySize = 4 + 256 * 4;
// Embedded file names are kept in 260-byte fields on the system the applications come from.
constexpr uint32_t kEmbeddedNameLimit = 260;
