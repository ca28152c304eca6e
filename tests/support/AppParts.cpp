/*
 * Turns plain descriptions of an application into chunk bodies, and WriteApp strings those into a
 * whole file image. The order there matters: the application header must go in before the frames,
 * because the frame item lists repeat the sum the writer took from it, and the checksum chunk must
 * come last, because it covers what has been written up to then. Item lists and layer records
 * share one sorting, so that the layers' item indices fit the list. ProgramWithAppData attaches
 * such a file to a program and records where it begins.
 */
#include "tests/support/AppParts.h"

#include "zrvs2/ZsFormats.h"

#include <algorithm>

namespace zrtest {

// The body is 112 bytes long, 64 of them the four players' key tables.
Bytes AppHeaderBody(const AppHeaderSpec& s) {
    Bytes b;
    b.u32(0)
        .u16(s.flagsA)
        .u16(s.flagsB)
        .u16(s.displayMode)
        .u16(s.flagsC)
        .i16(s.windowWidth)
        .i16(s.windowHeight);
    // Stored inverted: 3 lives go in as ~3 = -4.
    b.i32(~s.initialScore).i32(~s.initialLives);
    for (uint16_t type : s.controlTypes) b.u16(type);
    for (const auto& keys : s.controlKeys)
        for (uint16_t key : keys) b.u16(key);
    b.u32(s.borderColour).u32(s.frameCount).u32(s.frameRate).u8(s.menuBar).zeros(3);
    return b;
}

Palette GreyPalette() {
    Palette p;
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

Bytes PaletteBody(const Palette& palette) {
    Bytes b;
    b.u16(0x300).u16(256);
    for (const PaletteEntry& e : palette) b.u8(e.red).u8(e.green).u8(e.blue).u8(e.flags);
    return b;
}

namespace {
// Items in layer order, as the authoring tool stores them.
std::vector<FrameItemSpec> ByLayer(std::vector<FrameItemSpec> items) {
    // Stable, so items of one layer keep the order given, and both callers arrive at the same
    // sequence from the same items.
    std::stable_sort(items.begin(), items.end(),
                     [](const FrameItemSpec& a, const FrameItemSpec& b) { return a.layer < b.layer; });
    return items;
}
} // namespace

Bytes FrameItemsBody(const std::vector<FrameItemSpec>& items, uint32_t headerSum) {
    Bytes b;
    b.u16(uint16_t(items.size())).u16(0);
    for (const FrameItemSpec& i : ByLayer(items))
        b.u16(i.handle).u16(i.definition).i32(i.x).i32(i.y).u16(i.createdByEvents).u16(0).u16(i.layer).u16(0);
    b.u32(headerSum);
    return b;
}

Bytes LayersBody(const std::vector<LayerSpec>& layers, const std::vector<FrameItemSpec>& items) {
    Bytes b;
    b.u32(uint32_t(layers.size()));
    const std::vector<FrameItemSpec> sorted = ByLayer(items);
    for (size_t l = 0; l < layers.size(); ++l) {
        // first ends as the number of items on lower layers. With items on layers 0, 0 and 2,
        // layer 1 gets first 2 and count 0, layer 2 gets first 2 and count 1.
        uint32_t first = 0, count = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i].layer < l) first = uint32_t(i + 1);
            if (sorted[i].layer == l) ++count;
        }
        const LayerSpec& layer = layers[l];
        b.u32(layer.flags).f32(layer.coefficientX).f32(layer.coefficientY);
        b.u32(layer.itemCount.value_or(count)).u32(layer.firstItem.value_or(first)).cstr(layer.name);
    }
    return b;
}

Bytes FrameEntryBody(const FrameSpec& f, uint32_t headerSum) {
    if (f.rawEntry) return *f.rawEntry;
    ChunkList list;
    // An empty password still counts as one: flag and chunk depend on its presence, not its text.
    uint32_t flags = f.flags | (f.password ? 0x40u : 0u);
    list.chunk(kIdFrameHeader, Bytes().i32(f.width).i32(f.height).u32(f.background).u32(flags));
    list.textChunk(kIdFrameName, f.name);
    if (f.password) list.textChunk(kIdFramePassword, *f.password);
    if (f.palette) list.chunk(kIdFramePalette, PaletteBody(*f.palette));
    if (f.virtualRect) {
        Bytes rect;
        for (int32_t v : *f.virtualRect) rect.i32(v);
        list.chunk(kIdFrameVirtualRect, rect);
    }
    // The items are passed for counting only; leaving out the item chunk does not change the
    // layers' counts.
    if (!f.layers.empty()) list.chunk(kIdFrameLayers, LayersBody(f.layers, f.items));
    if (f.itemsChunk) list.chunk(kIdFrameItems, FrameItemsBody(f.items, headerSum + f.corruptHeaderSumBy));
    if (f.randomSeed) list.chunk(kIdFrameRandomSeed, Bytes().i16(*f.randomSeed));
    if (f.movementRateBase) list.chunk(kIdFrameMovementRate, Bytes().u32(*f.movementRateBase));
    if (f.recordingFile) list.textChunk(kIdFrameRecordingFile, *f.recordingFile);
    if (f.fadeIn.size()) list.chunk(kIdFrameFadeIn, f.fadeIn);
    if (f.fadeOut.size()) list.chunk(kIdFrameFadeOut, f.fadeOut);
    if (f.events.size()) list.chunk(kIdFrameEvents, f.events);
    for (const auto& [id, body] : f.extraChunks) list.chunk(id, body);
    for (const Bytes& chunk : f.encodedChunks) list.raw(chunk);
    list.end();
    return list.bytes();
}

// Every value takes a 4-byte slot, doubles included, and the type bytes follow in a block of their
// own: 7 and 1.5 make 2 + 8 + 2 = 12 bytes, ending in types 0 and 1.
Bytes GlobalValuesBody(const std::vector<GlobalValue>& values) {
    Bytes b;
    b.u16(uint16_t(values.size()));
    for (const GlobalValue& v : values) {
        if (const int32_t* i = std::get_if<int32_t>(&v))
            b.i32(*i);
        else
            b.u32(zs_format::GlobalDoubleToSlot(std::get<double>(v)));
    }
    for (const GlobalValue& v : values) b.u8(std::holds_alternative<int32_t>(v) ? 0 : 1);
    return b;
}

Bytes GlobalStringsBody(const std::vector<std::string>& strings) {
    Bytes b;
    b.u32(uint32_t(strings.size()));
    for (const std::string& s : strings) b.cstr(s);
    return b;
}

Bytes EmbeddedFilesBody(const std::vector<EmbeddedData>& files) {
    Bytes b;
    b.u32(uint32_t(files.size()));
    for (const EmbeddedData& f : files)
        b.u16(uint16_t(f.name.size())).text(f.name).u32(uint32_t(f.data.size())).raw(f.data);
    return b;
}

AppWriter WriteApp(const AppSpec& spec) {
    AppWriter app(spec.fileHeader);
    // Folder B first: the checksummed range then covers every chunk after it.
    if (!spec.buildFolderB.empty()) app.textChunk(kIdBuildFolderB, spec.buildFolderB);
    // Copied so that the frame count can be replaced; with frameCountFromFrames off,
    // header.frameCount is written as given, even if it disagrees with the frames.
    AppHeaderSpec header = spec.header;
    if (spec.frameCountFromFrames) header.frameCount = uint32_t(spec.frames.size());
    ChunkOptions headerOptions;
    headerOptions.compress = spec.compressHeader;
    app.chunk(kIdAppHeader, AppHeaderBody(header), headerOptions);
    app.textChunk(kIdAppName, spec.name);
    app.chunk(kIdFrameWindowMarker, Bytes().u32(0));
    for (const Bytes& list : spec.extensionLists) app.chunk(kIdExtensionList, list);
    if (!spec.frameHandles.empty()) {
        Bytes handles;
        for (uint16_t h : spec.frameHandles) handles.u16(h);
        app.chunk(kIdFrameHandles, handles);
    }
    if (!spec.globalValues.empty()) app.chunk(kIdGlobalValues, GlobalValuesBody(spec.globalValues));
    if (!spec.globalStrings.empty())
        app.compressedChunk(kIdGlobalStrings, GlobalStringsBody(spec.globalStrings));
    if (!spec.embedded.empty()) app.chunk(kIdEmbeddedFiles, EmbeddedFilesBody(spec.embedded));
    if (spec.definitionList || !spec.definitions.empty()) {
        const Bytes list = spec.definitionList ? *spec.definitionList : DefinitionListBody(spec.definitions);
        for (int i = 0; i < spec.definitionListCopies; ++i)
            app.chunk(kIdDefinitionList, list, spec.definitionListOptions);
    }
    for (const auto& [id, body] : spec.extraChunks) app.chunk(id, body);
    for (const Bytes& chunk : spec.encodedChunks) app.raw(chunk);
    // headerSum() is already set here, since the application header chunk went through the writer
    // above.
    for (const FrameSpec& frame : spec.frames)
        app.chunk(kIdFrameEntry, FrameEntryBody(frame, app.headerSum()));
    if (spec.checksum) app.checksumChunk(spec.corruptChecksumBy);
    app.end();
    return app;
}

// The data offset lands at byte 12, the place ProgramWithAppData patches in a header it finds.
Bytes DataLocationHeader(uint32_t dataOffset, uint32_t options) {
    Bytes b;
    b.u16(0x7777).u16(0).u32(0x12478749).u32(0).u32(dataOffset).u32(0).u32(options).zeros(8);
    return b;
}

std::vector<uint8_t> ProgramWithAppData(std::vector<uint8_t> program, std::span<const uint8_t> app,
                                        uint64_t* dataOffset, uint64_t* headerOffset) {
    // The header as the player carries it: its marker, then nothing filled in yet.
    uint8_t unfilled[32] = {0x77, 0x77, 0, 0, 0x49, 0x87, 0x47, 0x12};
    // All 32 bytes must match, so a header that already holds an offset is not found and a new one
    // is appended instead.
    auto found = std::search(program.begin(), program.end(), std::begin(unfilled), std::end(unfilled));
    uint64_t data;
    if (found != program.end() && program.end() - found >= 32) {
        const size_t at = size_t(found - program.begin());
        while (program.size() % 16) program.push_back(0);
        // Measured after the padding: a 1000-byte program grows to 1008, and that is the offset
        // stored.
        data = program.size();
        Bytes patch;
        patch.u32(uint32_t(data));
        std::copy(patch.view().begin(), patch.view().end(), program.begin() + ptrdiff_t(at + 12));
        if (headerOffset) *headerOffset = at;
    } else {
        uint64_t at = program.size();
        data = at + 32;
        // Read with /SO at, a header's offset counts from 32 bytes before the header.
        Bytes header = DataLocationHeader(uint32_t(data - (at - 32)));
        // The stored offset comes to 64 for any program length: for 1000 bytes, data is 1032 and
        // the count starts at 968. No padding is added here, as the data must follow the header
        // directly.
        program.insert(program.end(), header.view().begin(), header.view().end());
        if (headerOffset) *headerOffset = at;
    }
    program.insert(program.end(), app.begin(), app.end());
    if (dataOffset) *dataOffset = data;
    return program;
}

} // namespace zrtest
