#pragma once
// Bodies of the application chunks, from readable descriptions, and a whole small application
// put together from them.
//
//   AppSpec spec;
//   spec.frames = {FrameSpec{.name = "Title"}, FrameSpec{}, FrameSpec{}};
//   std::vector<uint8_t> file = WriteApp(spec).file();
#include "tests/support/AppWriter.h"
#include "tests/support/ObjectParts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zrtest {

// Chunk ids, as the loader knows them.
enum : uint16_t {
    kIdAppHeader = 0x2223,
    kIdAppName = 0x2224,
    kIdMenuTemplate = 0x2226,
    kIdPluginFolder = 0x2227,
    kIdExtensionList = 0x2228,
    kIdDefinitionList = 0x2229,
    kIdFrameHandles = 0x222B,
    kIdFrameWindowMarker = 0x222C,
    kIdBuildFolderA = 0x222E,
    kIdBuildFolderB = 0x222F,
    kIdHelpPath = 0x2230,
    kIdGlobalValues = 0x2232,
    kIdGlobalStrings = 0x2233,
    kIdIcon = 0x2235,
    kIdIncompatible = 0x2236,
    kIdEmbeddedFiles = 0x2238,
    kIdMenuImages = 0x2239,
    kIdAboutText105 = 0x223A,
    kIdAboutText104 = 0x223B,
    kIdMovementPlugins = 0x223E,
    kIdChecksum = 0x2242,
    kIdFullScreen = 0x2245,
    kIdFrameEntry = 0x3333,
    kIdFrameHeader = 0x3334,
    kIdFrameName = 0x3335,
    kIdFramePassword = 0x3336,
    kIdFramePalette = 0x3337,
    kIdFrameItems = 0x3338,
    kIdFrameFadeIn = 0x333B,
    kIdFrameFadeOut = 0x333C,
    kIdFrameEvents = 0x333D,
    kIdFrameLayers = 0x3341,
    kIdFrameVirtualRect = 0x3342,
    kIdFrameRecordingFile = 0x3343,
    kIdFrameRandomSeed = 0x3344,
    kIdFrameMovementRate = 0x3347,
    kIdBankOffsets = 0x5555,
    kIdBanks = 0x6666,
};

// The application header's fields; lives and score as the values (written as ~value).
struct AppHeaderSpec {
    uint16_t flagsA = 0, flagsB = 0, displayMode = 8, flagsC = 0;
    int16_t windowWidth = 320, windowHeight = 240;
    int32_t initialScore = 0, initialLives = 3;
    std::array<uint16_t, 4> controlTypes{5, 5, 5, 5}; // keyboard
    // Virtual keys per player: up, down, left, right, buttons 1 to 4.
    std::array<std::array<uint16_t, 8>, 4> controlKeys{};
    uint32_t borderColour = 0;
    uint32_t frameCount = 1;
    uint32_t frameRate = 50;
    uint8_t menuBar = 0;
};
Bytes AppHeaderBody(const AppHeaderSpec& spec);

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
using Palette = std::array<PaletteEntry, 256>;
Palette GreyPalette();
Bytes PaletteBody(const Palette& palette);

// A frame item: what it places (a definition number) where, on which layer.
struct FrameItemSpec {
    uint16_t handle = 0;
    uint16_t definition = 0;
    int32_t x = 0, y = 0;
    uint16_t createdByEvents = 0;
    uint16_t layer = 0;
};

struct LayerSpec {
    std::string name = "Layer";
    uint32_t flags = 0x10; // visible
    float coefficientX = 1.0f, coefficientY = 1.0f;
    // The items on the layer: by default those whose layer is this one (items are written in
    // layer order, so they lie together).
    std::optional<uint32_t> itemCount, firstItem;
};
inline LayerSpec NamedLayer(std::string name, uint32_t flags = 0x10) {
    LayerSpec l;
    l.name = std::move(name);
    l.flags = flags;
    return l;
}

struct FrameSpec {
    std::string name = "Frame";
    int32_t width = 320, height = 240;
    uint32_t background = 0x00FFFFFF;
    uint32_t flags = 0;
    std::optional<std::string> password; // sets flag 0x40 and writes the password chunk
    std::optional<Palette> palette;
    std::vector<LayerSpec> layers{NamedLayer("Background")}; // none: no layer chunk
    std::vector<FrameItemSpec> items;
    bool itemsChunk = true;          // a frame item list, even an empty one
    uint32_t corruptHeaderSumBy = 0; // added to the copy of the header sum after the items
    std::optional<std::array<int32_t, 4>> virtualRect;
    std::optional<int16_t> randomSeed;
    std::optional<uint32_t> movementRateBase;
    std::optional<std::string> recordingFile;
    Bytes fadeIn, fadeOut, events;                       // written when not empty
    std::vector<std::pair<uint16_t, Bytes>> extraChunks; // written after the others
    std::vector<Bytes> encodedChunks; // whole chunks as EncodeChunk made them, written after those
    std::optional<Bytes> rawEntry; // the directory entry's body as it stands, in place of all above
};
inline FrameSpec NamedFrame(std::string name) {
    FrameSpec f;
    f.name = std::move(name);
    return f;
}

// A frame directory entry's body: its sub-chunks and the end of the list. Frame item lists carry
// a copy of the application's header sum.
Bytes FrameEntryBody(const FrameSpec& frame, uint32_t headerSum = 0);
// The bodies of the frame item and layer chunks.
Bytes FrameItemsBody(const std::vector<FrameItemSpec>& items, uint32_t headerSum);
Bytes LayersBody(const std::vector<LayerSpec>& layers, const std::vector<FrameItemSpec>& items);

using GlobalValue = std::variant<int32_t, double>;
Bytes GlobalValuesBody(const std::vector<GlobalValue>& values);
Bytes GlobalStringsBody(const std::vector<std::string>& strings);

struct EmbeddedData {
    std::string name;
    std::vector<uint8_t> data;
};
Bytes EmbeddedFilesBody(const std::vector<EmbeddedData>& files);

// A whole application. Build-time folder B opens the checksummed range and the checksum chunk
// closes it, as the authoring tool writes them.
struct AppSpec {
    FileHeader fileHeader;
    AppHeaderSpec header;
    bool compressHeader = false;
    std::string name = "Test application";
    std::string buildFolderB = "C:\\Build\\";
    std::vector<Bytes> extensionLists;       // bodies of extension list chunks (0x2228)
    std::vector<DefinitionSpec> definitions; // written as chunk 0x2229 when any
    std::optional<Bytes> definitionList;     // the list chunk's body as it stands, in place of them
    ChunkOptions definitionListOptions;
    int definitionListCopies = 1;
    std::vector<std::pair<uint16_t, Bytes>> extraChunks; // written before the frames (banks)
    std::vector<Bytes> encodedChunks; // whole chunks as EncodeChunk made them, written after those
    std::vector<FrameSpec> frames{FrameSpec{}};
    bool frameCountFromFrames = true; // header frame count = number of frames
    std::vector<GlobalValue> globalValues;
    std::vector<std::string> globalStrings;
    std::vector<EmbeddedData> embedded;
    std::vector<uint16_t> frameHandles;
    bool checksum = true;
    uint32_t corruptChecksumBy = 0;
};
AppWriter WriteApp(const AppSpec& spec);

// The 32-byte data-location header: its marker, the data offset, the option bits.
Bytes DataLocationHeader(uint32_t dataOffset, uint32_t options = 0);
// A program file with application data appended. The data-location header found by its marker
// in the program gets the data's offset. Without a marker, a header is written after the
// program and the data right after it, the header's offset counted as a header read with /SO
// counts it; *headerOffset is then where that header lies. *dataOffset: where the data starts.
std::vector<uint8_t> ProgramWithAppData(std::vector<uint8_t> program, std::span<const uint8_t> app,
                                        uint64_t* dataOffset = nullptr, uint64_t* headerOffset = nullptr);

} // namespace zrtest
