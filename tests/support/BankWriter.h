#pragma once
// Bank items and bank chunks as the application file stores them (zrvs2/ZsFormats.h): images,
// fonts, sounds and musics, each in its plain form or packed as a bank with compressed items
// stores it, laid into a bank chunk (0x6666 + type) and its offset table (0x5555 + type).
//
//   std::vector<std::optional<Bytes>> images = {std::nullopt, ImageItem(Picture("ab\ncd\n"))};
//   AddBank(list, kBankImages, images, /*compressed=*/false);
#include "tests/support/AppWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zrtest {

enum BankType : int { kBankImages = 0, kBankFonts = 1, kBankSounds = 2, kBankMusics = 3 };

// An image of colour values (0x00BBGGRR), row by row.
struct ImageSpec {
    int16_t width = 0, height = 0;
    int16_t hotX = 0, hotY = 0, actionX = 0, actionY = 0;
    uint32_t transparent = 0x00FF00FF;      // see-through magenta
    uint16_t flags = 0;                     // format flags of the item
    std::vector<uint32_t> colours;          // width x height
    bool alpha = false;                     // the colours' high bytes are their opacity (flag 0x1000)
    std::optional<uint32_t> declaredLength; // a data length that lies
};

// Letters stand for colours, '.' for the see-through colour: rows ended by '\n'.
ImageSpec Picture(const std::string& rows, int16_t hotX = 0, int16_t hotY = 0);
// The colour of a letter of Picture (and '.' the see-through magenta).
uint32_t PictureColour(char letter);

// Plain items. Image pixel data is always one zlib stream (the image load flags ask for it).
Bytes ImageItem(const ImageSpec& image);
Bytes FontItem(const std::string& faceName, int32_t height, int32_t weight = 400);
Bytes SoundItem(const std::string& name, const std::vector<uint8_t>& data, uint32_t flags = 0);
Bytes MusicItem(const std::string& name, const std::vector<uint8_t>& midi);
// The item as a bank with compressed items stores it.
Bytes PackedItem(int type, const Bytes& plain);

// A bank: items one after the other (std::nullopt: an empty slot, offset 0). The first item
// starts at offset 4 of the body, so that no item has the empty slot's offset.
struct BankChunks {
    Bytes bank, offsets;
};
BankChunks BankBodies(int type, const std::vector<std::optional<Bytes>>& items, bool compressed);
// Writes the bank chunk, then its offset table.
void AddBank(ChunkList& list, int type, const std::vector<std::optional<Bytes>>& items, bool compressed);

// A small Standard MIDI File: one track, one note.
std::vector<uint8_t> TinyMidi();

} // namespace zrtest
