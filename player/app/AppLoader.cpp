/*
 * Loads an application from a named file, or from the data inside the player's program, and brings
 * it up to an open frame window. LoadApplication creates the record, makes it current and runs
 * Load with a Loader that lives for this one load; on failure it undoes all of that. Load checks
 * the file header, then WalkChunks passes the chunks to HandleChunk, which fills the record or
 * just notes where a body lies. Once the checksum is settled, Load reads banks, extensions and
 * movement plug-ins, then sets up palette, windows and display mode. A nonzero code from a step
 * ends the load.
 */
#include "player/app/AppLoader.h"

#include "base/ByteStream.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "player/app/AppDisplay.h"
#include "player/app/AppRelease.h"
#include "player/display/ResourceBanks.h"
#include "player/movement/MovementPlugins.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/DataChecksum.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/SubAppFlags.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/ScopeGuard.h"
#include "zrvs2/ZsFormats.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kCommandPassword = 1011;
constexpr int kCommandFullScreen = 1025;
constexpr uint32_t kWindowOptionAFromFlagB = 0x04;

// State of one load. The file handle is a copy of app->dataFile, which is the one LoadApplication
// closes on failure, so nothing here closes it. WalkChunks overwrites chunk and chunkBody for
// every chunk it hands on, so a handler that needs the place later must store a copy, as PlaceOf
// makes.
struct Loader {
    AppRecord* app = nullptr;
    ZsInputFile file = kZsNoFile;
    bool isMain = true;
    uint32_t subAppOptions = 0;
    uint32_t frameWindowStyle = 0;
    int64_t fileSize = 0;

    ChunkHeader chunk;     // the chunk being handled
    int64_t chunkBody = 0; // position of its body

    bool sawAppHeader = false;
    // A folder A chunk seen before folder B keeps the checked range from opening.
    bool sawFolderA = false;
    bool rangeOpen = false;
    int64_t rangeStart = 0;
    // Set once a frame has supplied the application palette; palettes of later frames are then
    // passed over.
    bool paletteKnown = false;

    // The checked range is summed beside the walk from where it opens; the last checksum
    // chunk's verdict waits for the sum.
    RangeChecksum rangeSum;
    bool checksumPending = false;
    uint32_t expectedSum = 0;
};

int ReadBody(Loader& L, const ChunkHeader& header, ChunkBody& body, uint32_t* sum = nullptr) {
    return ReadChunk(L.file, header, &body.data, sum, &body.size);
}

// Notes a body's position instead of its content. The position refers to the application's data
// file, which therefore stays open after a successful load.
AppChunkPlace PlaceOf(const Loader& L) {
    return {L.chunkBody, L.chunk.size, L.chunk.id, L.chunk.flags};
}

// Decodes from h.stored, which keeps the raw bytes as read. The fields follow one another without
// gaps after the first four bytes, so the order of the reads is the file layout and must not
// change.
void DecodeAppHeader(AppHeader& h) {
    ByteReader in(h.stored, kAppHeaderSize);
    in.skip(4);
    h.flagsA = in.u16();
    h.flagsB = in.u16();
    h.displayMode = in.u16();
    h.flagsC = in.u16();
    h.windowWidth = in.i16();
    h.windowHeight = in.i16();
    h.initialScore = in.i32();
    h.initialLives = in.i32();
    in.bytes(h.controls, kPlayerControlsSize);
    h.borderColour = in.u32();
    h.frameCount = in.u32();
    // A rate of 0 would stop the clock and divide by zero; 1000 is as fast as a millisecond
    // clock can pace.
    h.frameRate = std::clamp(in.u32(), kMinFrameRate, kMaxFrameRate);
    h.menuBar = in.u8();
}

int HandleAppHeader(Loader& L) {
    AppRecord* app = L.app;
    if (L.sawAppHeader) return kErrorFile; // its tables are sized by its frame count: one header only
    L.sawAppHeader = true;
    // The running sum starts from the value Load puts in headerSum before the walk.
    if (int rc = ReadChunkInto(L.file, L.chunk, app->header.stored, kAppHeaderSize, &app->headerSum))
        return rc;
    DecodeAppHeader(app->header);
    if (L.isMain && (app->header.flagsB & kAppFlagBNoClose)) g_player.noCloseBox = true;
    // Tested before the tables below are allocated, so a damaged count cannot ask for huge ones.
    if (app->header.frameCount > kMaxFrames) return kErrorFile;
    // Without per-frame passwords the table stays empty, and HandleFrameEntry must look at this
    // flag before it writes to it.
    app->framePasswordsKept = !(app->header.flagsB & kAppFlagBOneFrame);
    if (!TryWithRetry([&] {
            app->frameOffsets.assign(app->header.frameCount, 0);
            app->frameSizes.assign(app->header.frameCount, 0);
            if (app->framePasswordsKept) app->framePasswords.assign(app->header.frameCount, std::string());
        }))
        return kErrorNoMemory;
    // The visual-style call of the other system has no counterpart here.
    return 0;
}

int HandleFrameHandles(Loader& L) {
    ChunkBody body;
    if (int rc = ReadBody(L, L.chunk, body)) return rc;
    // Two bytes make a handle; an odd last byte is dropped, so 7 bytes give 3 handles.
    if (!TryWithRetry([&] { L.app->frameHandles.resize(body.size / 2); })) return kErrorNoMemory;
    ByteReader in(body.data, body.size);
    for (uint16_t& handle : L.app->frameHandles) handle = in.u16();
    return 0;
}

int HandleGlobalValues(Loader& L) {
    std::vector<uint8_t> block;
    if (int rc = ReadChunkBytes(L.file, L.chunk, &block)) return rc;
    // The block is checked whole before it reaches the record, so a refused one leaves valuesBlock
    // as it was.
    if (!IsValidGlobalValuesBlock(block.data(), block.size())) return kErrorFile;
    L.app->valuesBlock = std::move(block);
    return 0;
}

int HandleGlobalStrings(Loader& L) {
    std::vector<uint8_t> block;
    if (int rc = ReadChunkBytes(L.file, L.chunk, &block)) return rc;
    if (!IsValidGlobalStringsBlock(block.data(), block.size())) return kErrorFile;
    L.app->stringsBlock = std::move(block);
    return 0;
}

int HandleMenuImages(Loader& L) {
    std::vector<uint8_t> block;
    if (int rc = ReadChunkBytes(L.file, L.chunk, &block)) return rc;
    ByteReader in(block);
    const uint32_t count = in.u32();
    // The images take at least 4 bytes apiece: a block of 44 bytes leaves 40 after the count and
    // may claim at most 10. Dividing the remainder avoids the overflow that multiplying the count
    // could bring.
    if (!in.ok() || count > in.remaining() / 4) return kErrorFile;
    L.app->menuImages = std::move(block);
    return 0;
}

int HandleIcon(Loader& L) {
    // Only a sub-application in a popup frame window takes its icon from here; for others the
    // chunk is skipped unread.
    if (L.isMain || !(L.frameWindowStyle & kFrameWindowPopup)) return 0;
    ChunkBody body;
    if (int rc = ReadBody(L, L.chunk, body)) return rc;
    L.app->icon = CreateIconFromDib(body.data, body.size); // a bitmap that does not fit gives none
    return 0;
}

// Reads n bytes only if they end at or before the given position. The comparison is signed, so a
// file position already past the end gives a negative remainder and is refused rather than
// wrapping to a large one.
int ReadExact(ZsInputFile file, void* out, size_t n, int64_t end) {
    if (int64_t(n) > end - ZsFileTell(file)) return kErrorFile;
    return ZsFileRead(file, out, n);
}

// Read in place: every name and every file's data must lie inside the chunk.
int HandleEmbeddedFiles(Loader& L) {
    AppRecord* app = L.app;
    if (L.chunk.flags & kChunkCompressed) return kErrorFile; // positions inside a packed body mean nothing
    const int64_t end = L.chunkBody + L.chunk.size;
    uint8_t word[4];
    if (int rc = ReadExact(L.file, word, 4, end)) return rc;
    uint32_t count = ByteReader(word, 4).u32();
    // An entry takes at least 6 bytes, 2 for the name length and 4 for the data size, so a chunk
    // of 100 bytes can hold at most 16. The read above succeeded, so the chunk has at least 4
    // bytes and the subtraction cannot wrap.
    if (count > (L.chunk.size - 4) / 6) return kErrorFile;
    // Embedded names map onto the data file's folder, not onto the plug-in folder.
    auto restoreFlags = RestoreOnExit(app->header.flagsC);
    // The guard above puts the flags back on every way out, so the change lasts for this function
    // alone.
    app->header.flagsC &= uint16_t(~kAppFlagCFilesInTempFolder);
    int rc = 0;
    for (uint32_t i = 0; i < count && rc == 0; ++i) {
        if ((rc = ReadExact(L.file, word, 2, end))) break;
        uint16_t n = ByteReader(word, 2).u16();
        // A name must leave room for a closing zero in the buffer.
        if (n >= kEmbeddedNameLimit) {
            rc = kErrorFile;
            break;
        }
        char name[kEmbeddedNameLimit] = {};
        if ((rc = ReadExact(L.file, name, n, end))) break;
        if ((rc = ReadExact(L.file, word, 4, end))) break;
        std::unique_ptr<EmbeddedFile> file;
        if (!TryWithRetry([&] {
                file = std::make_unique<EmbeddedFile>();
                // The name ends at its first zero or after n characters, so names stored with or
                // without a terminator both work.
                file->name.assign(name, strnlen(name, n));
                RemapAppPath(file->name);
            })) {
            rc = kErrorNoMemory;
            break;
        }
        const uint32_t size = ByteReader(word, 4).u32();
        file->size = size;
        // The position is taken after name and size have been read, so it points at the data
        // itself. The data is not read here; the loop skips over it to the next entry.
        file->offset = ZsFileTell(L.file);
        if (int64_t(size) > end - file->offset) {
            rc = kErrorFile;
            break;
        }
        if (!ZsListAdd(&app->embeddedFiles, file.get())) {
            rc = kErrorNoMemory;
            break;
        }
        // The list now holds the record. Ownership is given up only after a successful add, so a
        // failed one still frees it on the way out.
        file.release();
        rc = ZsFileSkip(L.file, int64_t(size));
    }
    return rc;
}

// The range from its start to the checksum chunk's header: its sum is settled after the walk.
int HandleChecksum(Loader& L) {
    AppRecord* app = L.app;
    app->verified = true;
    // With no range open there is nothing to sum, and the file counts as verified without the
    // chunk's value being read.
    if (!L.rangeOpen) return 0;
    uint8_t stored[4] = {};
    uint32_t size = 0;
    if (int rc = ReadChunkInto(L.file, L.chunk, stored, sizeof stored, nullptr, &size)) return rc;
    if (size != sizeof stored) return kErrorFile;
    // The stored value is masked; it is unmasked here so that SettleChecksum can compare sums
    // directly.
    const uint32_t expected = ByteReader(stored, sizeof stored).u32() ^ zs_format::kChecksumMask;
    // The range stops before this chunk's own header, so the stored sum is not part of what it
    // covers.
    const int64_t rangeEnd = L.chunkBody - kChunkHeaderSize;
    // Only the last checksum chunk's verdict stands, over the range from its start: an earlier
    // chunk's sum cannot be carried on, as its end need not fall on a whole word.
    if (L.checksumPending) L.rangeSum.Start(L.file, L.rangeStart, zs_format::kChecksumStart);
    L.rangeSum.SetEnd(rangeEnd);
    L.checksumPending = true;
    L.expectedSum = expected;
    // Withdrawn until SettleChecksum has compared the sums.
    app->verified = false;
    return 0;
}

// The verdict of the last checksum chunk, once its range is summed.
int SettleChecksum(Loader& L) {
    if (!L.checksumPending) return 0;
    L.checksumPending = false;
    uint32_t sum = 0;
    // The sum may still be running when the walk ends; its failure is a read error, not a
    // mismatch.
    if (int rc = L.rangeSum.Finish(&sum)) return rc;
    L.app->verified = sum == L.expectedSum;
    return 0;
}

// A frame directory entry: the frame's offset, then its first sub-chunks, as far as they
// settle whether it has a password and what the application palette is.
int HandleFrameEntry(Loader& L) {
    AppRecord* app = L.app;
    // The frame tables are sized from the application header, so it must come first, and an entry
    // beyond its count would index past them.
    if (!L.sawAppHeader || app->framesLoaded >= app->header.frameCount) return kErrorFile;
    // The frame is read again later from where it lies: it cannot be a packed body.
    if (L.chunk.flags & kChunkCompressed) return kErrorFile;
    // Frames are numbered by the order of their entries, starting at 0.
    const uint32_t frame = app->framesLoaded++;
    app->frameOffsets[frame] = L.chunkBody;
    app->frameSizes[frame] = L.chunk.size;
    const int64_t end = L.chunkBody + L.chunk.size;
    // Settled when the frame header shows no password flag or when the password has been read. The
    // walk over this frame stops early once the palette is known too; a frame without a palette is
    // walked to its end while none has been found.
    bool passwordSettled = false;
    return WalkSubChunks(L.file, end, [&](const ChunkHeader& sub, int64_t, bool* done) {
        switch (sub.id) {
            case kFrameChunkHeader: {
                uint8_t header[kFrameHeaderSize] = {};
                if (int rc = ReadChunkInto(L.file, sub, header, sizeof header, nullptr)) return rc;
                ByteReader in(header, sizeof header);
                // The flags are the four bytes at offset 12 of the frame header.
                in.skip(12);
                if (!(in.u32() & kFrameFlagPassword)) passwordSettled = true;
                break;
            }
            case kFrameChunkPassword: {
                std::string password;
                if (int rc = ReadChunkText(L.file, sub, &password)) return rc;
                if (app->framePasswordsKept) app->framePasswords[frame] = std::move(password);
                // Noted even when the passwords themselves are not kept, because Load decides by
                // it whether the password command stays in the menu.
                app->anyFramePassword = true;
                passwordSettled = true;
                break;
            }
            case kFrameChunkPalette: {
                if (L.paletteKnown) break;
                ChunkBody body;
                if (int rc = ReadBody(L, sub, body)) return rc;
                if (!TryWithRetry([&] { app->palette.resize(kZsPaletteSize); })) return int(kErrorNoMemory);
                if (!ParsePaletteBody(body.data, body.size, app->palette.data())) return int(kErrorFile);
                L.paletteKnown = true;
                break;
            }
            default: break;
        }
        *done = passwordSettled && L.paletteKnown;
        return 0;
    });
}

// Sends a chunk to its handler. A handler may read all, part or none of the body, since WalkChunks
// moves to the next chunk by position. An id without a case returns 0 and is skipped, so unknown
// chunks do not stop a load.
int HandleChunk(Loader& L) {
    AppRecord* app = L.app;
    const uint16_t id = L.chunk.id;
    // Four consecutive ids stand for four slots: the first id plus 2 goes to slot 2.
    if (id >= kChunkBankOffsetsFirst && id < kChunkBankOffsetsFirst + 4) {
        app->bankOffsets[id - kChunkBankOffsetsFirst] = PlaceOf(L);
        return 0;
    }
    if (id >= kChunkBanksFirst && id < kChunkBanksFirst + 4) {
        app->banks[id - kChunkBanksFirst] = PlaceOf(L);
        return 0;
    }
    switch (id) {
        case kChunkAppHeader: return HandleAppHeader(L);
        case kChunkAppName: return ReadChunkText(L.file, L.chunk, &app->name);
        // Sub-applications skip their menu template.
        case kChunkMenuTemplate: return L.isMain ? ReadChunkBytes(L.file, L.chunk, &app->menuTemplate) : 0;
        case kChunkPluginFolder: {
            std::string folder;
            if (int rc = ReadChunkText(L.file, L.chunk, &folder)) return rc;
            if (g_player.pluginFolder.empty())
                g_player.pluginFolder = std::move(folder); // extracted plug-ins win
            return 0;
        }
        case kChunkExtensionList:
        case kChunkExtensionListNewFormat:
            // Just the places are gathered here; several lists may occur, and they keep their file
            // order.
            return TryWithRetry([&] { app->extensionLists.push_back(PlaceOf(L)); }) ? 0 : kErrorNoMemory;
        case kChunkDefinitionList:
        case kChunkDefinitionList2:
            // Sharing is cut for lives, scores, values and strings, but not for controls. The flag
            // comes from the application header, so it takes effect only if that chunk came
            // earlier.
            if ((app->header.flagsC & kAppFlagCStopSharing) &&
                !(L.subAppOptions & SubAppFlags::kInternalFrames))
                app->shareLives = app->shareScores = app->shareValues = app->shareStrings = false;
            // Read in place: the properties are found again by their positions.
            if (L.chunk.flags & kChunkCompressed) return kErrorFile;
            return LoadObjectDefinitions(app, L.chunkBody, L.chunk.size);
        case kChunkFrameHandles: return HandleFrameHandles(L);
        case kChunkFrameWindowMarker: app->frameWindowMarker = PlaceOf(L); return 0;
        case kChunkBuildFolderA: L.sawFolderA = true; return ReadChunkText(L.file, L.chunk, &app->buildFolderA);
        case kChunkBuildFolderB:
            if (!L.sawFolderA && !L.rangeOpen) {
                L.rangeOpen = true;
                // The checked range begins at this chunk's header, not at its body.
                L.rangeStart = L.chunkBody - kChunkHeaderSize;
                // If no checksum chunk follows, this stays false and Load refuses the file.
                app->verified = false;
                L.rangeSum.Start(L.file, L.rangeStart, zs_format::kChecksumStart);
            }
            return ReadChunkText(L.file, L.chunk, &app->buildFolderB);
        case kChunkHelpPath: return ReadChunkText(L.file, L.chunk, &app->helpPath);
        case kChunkGlobalValues: return HandleGlobalValues(L);
        case kChunkGlobalStrings: return HandleGlobalStrings(L);
        case kChunkIcon: return HandleIcon(L);
        case kChunkIncompatible: return kErrorIncompatibleVersion;
        case kChunkEmbeddedFiles: return HandleEmbeddedFiles(L);
        case kChunkMenuImages: return HandleMenuImages(L);
        case kChunkAboutText105: return ReadChunkText(L.file, L.chunk, &app->aboutText105);
        case kChunkAboutText104: return ReadChunkText(L.file, L.chunk, &app->aboutText104);
        case kChunkMovementPlugins: app->movementPluginList = PlaceOf(L); return 0;
        case kChunkDataChecksum: return HandleChecksum(L);
        case kChunkFullScreen: return ReadChunkBytes(L.file, L.chunk, &app->fullScreenBlock);
        case kChunkFrameEntry: return HandleFrameEntry(L);
        default: return 0;
    }
}

// Reads at the current position, so Load must already have moved to the start of the data. A wrong
// magic and a wrong version give different errors, and the main field is tested for the main
// application alone.
int CheckFileHeader(Loader& L) {
    uint8_t bytes[kFileHeaderSize];
    if (int rc = ZsFileRead(L.file, bytes, sizeof bytes)) return rc;
    AppFileHeader& h = L.app->fileHeader;
    ByteReader in(bytes, sizeof bytes);
    in.bytes(h.magic, 4);
    h.version = in.u16();
    h.unused = in.u16();
    h.mainField = in.u32();
    h.headerSumField = in.u32();
    if (std::memcmp(h.magic, "PAME", 4) != 0) return kErrorNotAnApplication;
    if (h.version != kAppFileVersion || (L.isMain && h.mainField != 3)) return kErrorIncompatibleVersion;
    return 0;
}

int WalkChunks(Loader& L) {
    for (;;) {
        if (int rc = ReadChunkHeader(L.file, &L.chunk)) return rc;
        if (L.chunk.id == kChunkEndOfList) return 0; // recognised by its id alone
        // An empty chunk has no body to skip, so the next header follows at once. Handlers can
        // therefore count on a size of at least 1, and Load can take a place of size 0 as a chunk
        // that was absent.
        if (L.chunk.size == 0) continue;
        L.chunkBody = ZsFileTell(L.file);
        const int64_t next = L.chunkBody + int64_t(L.chunk.size);
        // Tested before the handler runs, so handlers may treat the chunk's end as lying inside
        // the file.
        if (next > L.fileSize) return kZsFileErrorRead; // the chunk runs past the end of the file
        if (int rc = HandleChunk(L)) return rc;
        // An absolute move, so it does not matter where the handler left the file position.
        if (int rc = ZsFileSeek(L.file, next)) return rc;
    }
}

int Load(Loader& L, const char* path, int32_t startFrame, uint32_t frameWindowExtra) {
    AppRecord* app = L.app;
    // Source: the named file, or the data inside the player's program.
    const bool named = path && *path;
    int64_t offset = 0;
    if (!named) {
        // Without a file name the data must lie inside the program; an offset of 0 or less means
        // there is none.
        if (g_player.programPath.empty() || g_player.dataOffset <= 0) return kErrorSilent;
        offset = g_player.dataOffset;
    }
    if (!TryWithRetry([&] { app->dataFilePath = named ? std::string(path) : g_player.programPath; }))
        return kErrorNoMemory;
    const std::string& source = app->dataFilePath;
    app->dataOffset = offset;
    bool shortOfMemory = false;
    app->dataFile = ZsFileOpen(source, 0, &shortOfMemory);
    if (app->dataFile == kZsNoFile) {
        if (shortOfMemory) return kErrorNoMemory;
        TryWithRetry([&] { g_player.errorFileName = source; }); // without it the message names no file
        return kErrorOpenFile;
    }
    L.file = app->dataFile;
    L.fileSize = ZsFileSize(L.file);
    // Set before the first chunk is read, so that it covers the whole walk. What is left after
    // loading is kept in unpackBudgetAfterLoad.
    ZsFileSetUnpackBudget(L.file, kAppUnpackBudget);
    if (offset && ZsFileSeek(L.file, offset)) return kZsFileErrorRead;
    app->headerSum = zs_format::kChecksumStart;

    if (int rc = CheckFileHeader(L)) return rc;
    if (int rc = WalkChunks(L)) return rc;
    if (int rc = SettleChecksum(L)) return rc;
    // Every frame the header counts must have its directory entry.
    if (!L.sawAppHeader || app->framesLoaded != app->header.frameCount) return kErrorFile;
    // A damaged file is refused rather than left without a display.
    if (!app->verified) return kErrorFile;
    // These steps come after the walk and the checksum verdict: the places they need are complete
    // by then, and a file whose sum does not match has already been refused.
    if (int rc = ReadResourceBanks(app)) return rc;
    if (int rc = LoadApplicationExtensions(app)) return rc;
    if (int rc = LoadMovementPlugins(app)) return rc;
    app->unpackBudgetAfterLoad = ZsFileUnpackBudget(L.file);

    if (!app->anyFramePassword) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<std::string>().swap(app->framePasswords);
        app->framePasswordsKept = false;
    }
    app->startFrame = startFrame;
    // The menu is loaded before the main window is created; the commands that do not apply are
    // taken out further down, when the granted mode is known.
    if (L.isMain) Shell().loadAppMenu(app);

    if (L.isMain) {
        if (!app->palette.empty()) {
            if (!TryWithRetry([&] { g_player.palette.assign(kZsPaletteSize, ZsPaletteEntry{}); }))
                return kErrorNoMemory;
            PreparePalette(g_player.palette.data(), app->palette.data());
            ZsInstanceSetPalette(g_player.instance, g_player.palette.data());
        }
        // Start-up registers the window classes; an application loaded without it (by a tool or a
        // test) has them registered here. A class that exists already stays as it is.
        Shell().registerWindowClasses();
        if (int rc = Shell().createMainWindow()) return rc;
        // Comes after the main window because the vertical-sync option is set on that window's
        // object.
        if (int rc = SetDisplayMode(app)) return rc;
    }
    app->bank = g_player.instance;
    // A sub-application negotiates no mode of its own. Its prototype comes from the mode word
    // already granted to the run.
    if (!app->bank || !BuildSurfacePrototype(app)) return kErrorSilent;

    if (app->menu && !app->anyFramePassword) Shell().removeMenuCommand(app, kCommandPassword);
    // The full-screen command goes when the header does not ask to keep it, and also whenever
    // direct display was granted.
    if (app->menu && (!(app->header.flagsA & kAppFlagAKeepFullScreenCommand) ||
                      (g_player.displayModeWord & kZsModeDirect)))
        Shell().removeMenuCommand(app, kCommandFullScreen);
    if (app->menu) Shell().trimAppMenu(app);
    if (L.isMain && (app->header.flagsB & kAppFlagBWindowOptionA))
        ZsWindowOption(Shell().mainWindowObject(), kZsOptionWriteA,
                       ZsWindowOption(Shell().mainWindowObject(), kZsOptionReadA) | kWindowOptionAFromFlagB);

    // Size 0 means the walk met no marker chunk, and without one no frame window is made.
    if (app->frameWindowMarker.size == 0) return kErrorWindowInit;
    // A sub-application's frame window goes inside its parent's frame window, the main
    // application's inside the main window.
    void* parentWindow = app->parent ? app->parent->frameWindow : g_player.mainWindow;
    if (int rc = Shell().createFrameWindow(app, static_cast<PlWindow*>(parentWindow), L.frameWindowStyle,
                                   frameWindowExtra))
        return rc;

    // The same test by which ComputeRequestedDisplayMode asks for the header's mode code. The
    // prototype is taken afresh after the switch, and hasPrototype then tells whether one was had.
    if (L.isMain && (app->header.flagsA & kAppFlagAFullScreen) && !g_player.display.noFullScreen) {
        Shell().enterFullScreen(true);
        BuildSurfacePrototype(app);
    }
    return 0;
}

} // namespace

// Returns the loaded record as the current application, or null with the code in errorOut when
// that is given. A null parent makes this the main application, which is what decides whether main
// window, palette and display mode are set up.
AppRecord* LoadApplication(const char* path, int32_t startFrame, AppRecord* parent,
                           const uint32_t* subAppOptions, uint32_t frameWindowStyle,
                           uint32_t frameWindowExtra, int* errorOut) {
    if (errorOut) *errorOut = kErrorNone;
    AppRecord* app = NewAppRecord();
    if (!app) {
        if (errorOut) *errorOut = kErrorSilent;
        return nullptr;
    }
    AddApp(app);
    // The record is current throughout the load; the one before it is remembered so that a failure
    // can bring it back.
    AppRecord* previous = SetCurrentApp(app);

    ZsListInit(&app->embeddedFiles);
    app->currentFrameNumber = -1;
    app->parent = parent;
    Loader L;
    L.app = app;
    L.isMain = parent == nullptr;
    L.frameWindowStyle = frameWindowStyle;
    // Without options the sharing fields stay as the new record has them.
    if (subAppOptions) {
        uint32_t options = *subAppOptions;
        L.subAppOptions = app->subAppOptions = options;
        // One option bit governs both global values and global strings.
        app->shareValues = app->shareStrings = options & SubAppFlags::kShareValues;
        app->shareLives = options & SubAppFlags::kShareLives;
        app->shareScores = options & SubAppFlags::kShareScores;
        app->shareControls = options & SubAppFlags::kShareControls;
    }

    int rc = Load(L, path, startFrame, frameWindowExtra);
    L.rangeSum.Stop(); // its workers read the file, which a failed load closes
    if (rc == 0) {
        SetCurrentApp(nullptr); // refreshes the window globals of the current application
        SetCurrentApp(app);
        return app;
    }
    if (errorOut) *errorOut = rc;
    // Only positive codes bring up a message, and only while messages are switched on; the caller
    // gets the code either way.
    if (rc > 0 && g_player.errorMessages) Shell().showErrorById(nullptr, rc, kPlBoxIconInformation);
    ZsFileClose(app->dataFile); // a file that failed to load is not kept open
    // Cleared before FreeApplication, so the record no longer carries a closed handle.
    app->dataFile = kZsNoFile;
    FreeApplication(app);
    SetCurrentApp(previous);
    return nullptr;
}
