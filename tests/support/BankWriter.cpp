#include "tests/support/BankWriter.h"

#include "base/ByteStream.h"
#include "zrvs2/ZsDecompress.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsFormats.h"

#include <stdexcept>

namespace zrtest {

namespace {

using namespace zs_format;

Bytes Packed(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> packed(ZsCompressBound(bytes.size()));
    const size_t n = ZsCompress(packed.data(), packed.size(), bytes.data(), bytes.size());
    if (n == 0) throw std::runtime_error("compression failed");
    packed.resize(n);
    Bytes out;
    out.put(packed.data(), packed.size());
    return out;
}

// Colours a reader can tell apart, with red in the low byte.
constexpr uint32_t kLetterColours[26] = {
    0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x000080, 0x008000, 0x800000,
    0x008080, 0x808000, 0x800080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x0080FF, 0x80FF00,
    0xFF0080, 0x00FF80, 0x8000FF, 0xFF8000, 0x4080C0, 0xC08040, 0x202020, 0x000000,
};

} // namespace

uint32_t PictureColour(char letter) {
    if (letter >= 'a' && letter <= 'z') return kLetterColours[letter - 'a'];
    return 0x00FF00FF;
}

ImageSpec Picture(const std::string& rows, int16_t hotX, int16_t hotY) {
    ImageSpec image;
    const size_t width = rows.find('\n');
    if (width == std::string::npos || width == 0) throw std::invalid_argument("picture without rows");
    image.width = int16_t(width);
    image.height = int16_t(rows.size() / (width + 1));
    image.hotX = hotX, image.hotY = hotY;
    for (size_t y = 0; y < size_t(image.height); ++y)
        for (size_t x = 0; x < width; ++x) image.colours.push_back(PictureColour(rows[y * (width + 1) + x]));
    return image;
}

Bytes ImageItem(const ImageSpec& image) {
    // Stored pixels are B, G, R, A bytes; without alpha the A byte is not read.
    Bytes rows;
    for (uint32_t c : image.colours) {
        rows.u8(uint8_t(c >> 16)).u8(uint8_t(c >> 8)).u8(uint8_t(c));
        rows.u8(image.alpha ? uint8_t(c >> 24) : 0xFF);
    }
    const Bytes data = Packed(rows.view());
    Bytes item;
    item.u32(0).u32(0).u32(image.declaredLength.value_or(uint32_t(data.size())));
    item.i16(image.width).i16(image.height);
    item.u16(uint16_t(image.flags | kImagePackedPixels | (image.alpha ? kImageAlpha : 0))).u16(0);
    item.i16(image.hotX).i16(image.hotY).i16(image.actionX).i16(image.actionY);
    item.u32(image.transparent);
    return item.raw(data);
}

Bytes FontItem(const std::string& faceName, int32_t height, int32_t weight) {
    ZsLogFont face;
    face.height = height;
    face.weight = weight;
    faceName.copy(face.faceName, sizeof face.faceName - 1);
    uint8_t stored[kFaceSize];
    ZsLogFontToBytes(face, stored);
    Bytes item;
    item.zeros(kFontHeadSize);
    return item.put(stored, sizeof stored);
}

namespace {

Bytes NamedData(uint32_t flags, const std::string& name, const std::vector<uint8_t>& data) {
    const uint32_t nameLength = name.empty() ? 0 : uint32_t(name.size() + 1);
    Bytes item;
    item.zeros(8).u32(nameLength + uint32_t(data.size())).u32(flags).zeros(4).u32(nameLength);
    if (nameLength) item.cstr(name);
    return item.put(data.data(), data.size());
}

} // namespace

Bytes SoundItem(const std::string& name, const std::vector<uint8_t>& data, uint32_t flags) {
    return NamedData(flags, name, data);
}

Bytes MusicItem(const std::string& name, const std::vector<uint8_t>& midi) {
    return NamedData(0, name, midi);
}

Bytes PackedItem(int type, const Bytes& plain) {
    if (type == kBankSounds) {
        // The header stays as it is; the data after it is one block (packed size, stream), whether
        // the player reads it with the item or streams it from the file when it plays.
        const auto& bytes = plain.vector();
        if (bytes.size() < kSoundHeaderSize) return plain; // too short to be a sound: written as given
        Bytes item;
        item.put(bytes.data(), kSoundHeaderSize);
        std::span<const uint8_t> data(bytes.data() + kSoundHeaderSize, bytes.size() - kSoundHeaderSize);
        const Bytes packed = Packed(data);
        return item.u32(uint32_t(packed.size())).raw(packed);
    }
    return PackBody(plain.view());
}

BankChunks BankBodies(int type, const std::vector<std::optional<Bytes>>& items, bool compressed) {
    BankChunks out;
    out.bank.u32(0); // room, so that the first item's offset is not the empty slot's 0
    for (const auto& item : items) {
        if (!item) {
            out.offsets.u32(0);
            continue;
        }
        out.offsets.u32(uint32_t(out.bank.size()));
        out.bank.raw(compressed ? PackedItem(type, *item) : *item);
    }
    return out;
}

void AddBank(ChunkList& list, int type, const std::vector<std::optional<Bytes>>& items, bool compressed) {
    BankChunks chunks = BankBodies(type, items, compressed);
    list.chunk(uint16_t(0x6666 + type), chunks.bank);
    list.chunk(uint16_t(0x5555 + type), chunks.offsets);
}

std::vector<uint8_t> TinyMidi() {
    Bytes midi;
    // Header chunk: format 0, one track, 96 ticks per quarter note.
    midi.text("MThd").u8(0).u8(0).u8(0).u8(6).u8(0).u8(0).u8(0).u8(1).u8(0).u8(96);
    const uint8_t track[] = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    midi.text("MTrk").u8(0).u8(0).u8(0).u8(uint8_t(sizeof track)).put(track, sizeof track);
    return midi.vector();
}

} // namespace zrtest
