/*
 * Negotiates the display mode with the library and derives from the granted mode the surface depth
 * and prototype an application draws with. SetDisplayMode leaves its result in
 * g_player.displayModeWord, the answer's low half below and the mode code above; Granted256Colours
 * and BuildSurfacePrototype work from that word, so the negotiation has to come first. The palette
 * and icon functions turn stored bytes into entries and pixels and do not touch the word.
 * FrameClock counts from the time StartAppClock put into the record.
 */
#include "player/app/AppDisplay.h"

#include "base/ByteStream.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "zrvs2/ZsWindow.h"

#include <cstring>

namespace {

constexpr uint32_t kWindowOptionBVerticalSync = 0x08;

// The shift binds before the mask, so 0x00070007 gives 7. Before any negotiation the word is 0 and
// so is the code, which DepthOfModeCode maps to 8 bits.
uint32_t GrantedCode() {
    return g_player.displayModeWord >> 16 & kZsModeCodeMask;
}

} // namespace

uint32_t ComputeRequestedDisplayMode(const AppRecord* app) {
    const DisplaySwitches& d = g_player.display;
    // An override replaces the whole word, direct-display bits included; the header is not
    // consulted.
    if (d.overrideMode) return d.requestedMode;
    uint32_t word = 0;
    if ((app->header.flagsA & kAppFlagAFullScreen) && !d.noFullScreen)
        word = app->header.displayMode & kZsModeCodeMask;
    if (app->header.flagsC & kAppFlagCDirect) {
        word |= kZsModeDirect;
        // The video-memory bit is added only together with the direct bit; the flag alone changes
        // nothing.
        if (app->header.flagsC & kAppFlagCVideoMemory) word |= kZsModeVideoMemory;
    }
    return word;
}

int SetDisplayMode(AppRecord* app) {
    if (g_player.displayModeWord != 0) return 0; // once per run
    g_player.bank = g_player.instance;
    ZsInstance* bank = g_player.bank;
    uint32_t word = ComputeRequestedDisplayMode(app);
    uint32_t answer;
    if (word & kZsModeDirect) {
        // Direct display is asked for without a mode code. When the answer lacks the direct bit, a
        // request of 0 settles on an ordinary mode instead.
        answer = ZsInstanceSetDisplayMode(bank, word & ~kZsModeCodeMask);
        if (answer & kZsModeDirect) {
            if ((app->header.flagsB & kAppFlagBVerticalSync) || g_player.display.verticalSync)
                ZsWindowOption(Shell().mainWindowObject(), kZsOptionWriteB,
                               ZsWindowOption(Shell().mainWindowObject(), kZsOptionReadB) |
                                   kWindowOptionBVerticalSync);
        } else {
            answer = ZsInstanceSetDisplayMode(bank, 0);
        }
    } else {
        answer = ZsInstanceSetDisplayMode(bank, word & kZsModeCodeMask);
    }
    word = answer;
    uint32_t preferred = app->header.displayMode & kZsModeCodeMask;
    bool fullScreen = (app->header.flagsA & kAppFlagAFullScreen) && !g_player.display.noFullScreen;
    // A windowed application that prefers 256 colours asks for them again when another code was
    // granted: with preferred 3 and answer 7, the next request carries 3. An override or full
    // screen leaves the answer as it was.
    if ((answer & kZsModeCodeMask) != preferred && !g_player.display.overrideMode &&
        (answer & kZsModeCodeMask) != kModeCode256 && preferred == kModeCode256 && !fullScreen)
        word = (word & ~kZsModeCodeMask) | kModeCode256;
    answer = ZsInstanceSetDisplayMode(bank, word);
    uint32_t code = answer & kZsModeCodeMask;
    // These codes are exchanged for a 256-colour request, and the answer to that one is final.
    if (code == 0 || code == 2 || code == 5) {
        answer = ZsInstanceSetDisplayMode(bank, kModeCode256);
        code = answer & kZsModeCodeMask;
    }
    // An answer of 7 is kept as 0x00070007.
    g_player.displayModeWord = (answer & 0xFFFF) | code << 16;
    return 0;
}

bool Granted256Colours() {
    return GrantedCode() == kModeCode256;
}

int32_t DepthOfModeCode(uint32_t code) {
    switch (code) {
        case 4: return 24;
        case 6: return 15;
        case 7: return 16;
        case 8: return 32;
        default: return 8;
    }
}

bool BuildSurfacePrototype(AppRecord* app) {
    app->surfaceDepth = DepthOfModeCode(GrantedCode());
    uint32_t word = g_player.displayModeWord & 0xFFFF;
    int type = 2, driver = 0;
    if (word & kZsModeDirect) {
        type = (word & kZsModeVideoMemory) ? 2 : 3;
        driver = 2;
    }
    app->hasPrototype = ZsSurfaceGetPrototype(&app->prototype, app->surfaceDepth, type, driver) == 0;
    return app->hasPrototype;
}

void PreparePalette(ZsPaletteEntry* destination, const ZsPaletteEntry* source) {
    // Source and destination may be the same array; memcpy must not be given overlapping memory.
    if (source != destination) std::memcpy(destination, source, sizeof(ZsPaletteEntry) * kZsPaletteSize);
    ZsPaletteEntry system[20];
    if (ZsGetSystemColours(system)) {
        std::memcpy(destination, system, sizeof(ZsPaletteEntry) * 10);
        // The 20 system colours split in half: entries 10 to 19 land at 246 to 255. If they cannot
        // be had, the source's colours stay there, with their flags cleared below.
        std::memcpy(destination + 246, system + 10, sizeof(ZsPaletteEntry) * 10);
    }
    for (int i = 0; i < 10; ++i) destination[i].flags = destination[246 + i].flags = 0;
    for (int i = 10; i < 246; ++i) {
        ZsPaletteEntry& e = destination[i];
        e.flags = 4;
        if (e.red == 0 && e.green == 0 && e.blue == 0) e.red = 8;
    }
}

bool ParsePaletteBody(const uint8_t* body, size_t size, ZsPaletteEntry* out) {
    // Every stored palette has 256 entries; another count is not a palette this player reads.
    ByteReader in(body, size);
    in.skip(2);
    // A body needs at least 4 + 1024 bytes. The test comes before the first write, so a refused
    // body leaves the output untouched.
    if (in.u16() != kZsPaletteSize || in.remaining() < 4 * size_t(kZsPaletteSize)) return false;
    for (int i = 0; i < kZsPaletteSize; ++i) {
        uint8_t e[4];
        in.bytes(e, 4);
        out[i] = ZsPaletteEntry{e[0], e[1], e[2], e[3]};
    }
    return true;
}

std::unique_ptr<AppIcon> CreateIconFromDib(const uint8_t* block, size_t size) {
    constexpr int32_t kMaxSide = 256;
    if (!block || size < 40) return nullptr;
    ByteReader in(block, size);
    uint32_t headerSize = in.u32();
    int32_t width = in.i32();
    int32_t height = in.i32();
    in.skip(2);
    uint16_t bits = in.u16();
    if (headerSize < 40 || headerSize > size || (bits != 4 && bits != 8)) return nullptr;
    // Icon bitmaps carry the colour rows and the mask rows in one height.
    if (height == 2 * width) height = width;
    // Negative heights are refused here too, and the limit keeps the size products below small.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return nullptr;
    size_t colours = bits == 4 ? 16 : 256;
    // Rows are padded to 32 bits: 20 pixels at 4 bits are 80 bits, hence 12 bytes, and their mask
    // row takes 4.
    size_t colourStride = (size_t(width) * bits + 31) / 32 * 4;
    size_t maskStride = (size_t(width) + 31) / 32 * 4;
    size_t table = headerSize, pixels = table + 4 * colours, mask = pixels + colourStride * size_t(height);
    // The mask lies last, so this one test covers the table and colour rows as well. A 32 by 32
    // icon at 4 bits with a 40-byte header needs 744 bytes.
    if (mask + maskStride * size_t(height) > size) return nullptr;

    std::unique_ptr<AppIcon> icon;
    if (!TryWithRetry([&] {
            icon = std::make_unique<AppIcon>();
            icon->pixels.resize(size_t(width) * size_t(height));
        }))
        return nullptr;
    icon->width = width;
    icon->height = height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = block + pixels + colourStride * size_t(height - 1 - y); // rows bottom-up
        const uint8_t* maskRow = block + mask + maskStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            // At 4 bits the even pixel sits in the high half of the byte.
            size_t index = bits == 8 ? row[x] : (x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
            const uint8_t* c = block + table + 4 * index; // blue, green, red, reserved
            bool transparent = maskRow[x / 8] >> (7 - x % 8) & 1;
            icon->pixels[size_t(y) * size_t(width) + size_t(x)] =
                (transparent ? 0u : 0xFF000000u) | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
    }
    return icon;
}

void StartAppClock(AppRecord* app) {
    app->clockStart = PlTimeMs();
}

int64_t FrameClock() {
    AppRecord* app = g_player.currentApp;
    if (!app) return 0;
    uint32_t elapsed = PlTimeMs() - app->clockStart; // wraps like the 32-bit clock
    // The fraction is dropped: 30 ms at a rate of 50 is 1.5, so tick 1.
    return int64_t(double(elapsed) * double(RootApp(app)->header.frameRate) * 0.001);
}
