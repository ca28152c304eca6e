#pragma once
// Our choices for the stored formats that the player leaves open. The loader and the tool
// that writes application files (tests/support) both read them from here, so the two can
// never disagree.
#include <bit>
#include <cstdint>

namespace zs_format {

// Compressed chunk bodies are zlib streams (deflate with the zlib header and its Adler-32
// check), so a damaged body is detected rather than unpacked into garbage.
constexpr int kChunkCompressionLevel = 6;
// Deflate never unpacks more than 1032 bytes from one packed byte; a declared unpacked size
// beyond that ratio is a lie and is refused before any memory is reserved for it.
constexpr uint64_t kMaxUnpackRatio = 1032;
constexpr uint64_t kMinPackedSlack = 64; // room for the stream header and a tiny body

// The data checksum: rotate the running value left by kChecksumRotation bits, then add the
// next 32-bit word (then each trailing byte). The stored checksum has its low byte combined
// by exclusive or with kChecksumMask.
constexpr unsigned kChecksumRotation = 7;
constexpr uint32_t kChecksumStart = 0x5A2E3C71u;
constexpr uint8_t kChecksumMask = 0xA5;

// A double global value (type byte non-zero) in its 4-byte slot of the global values block:
// the value as a 32-bit float, the only number a 4-byte slot can hold whole.
constexpr double GlobalDoubleFromSlot(uint32_t slot) {
    return double(std::bit_cast<float>(slot));
}
constexpr uint32_t GlobalDoubleToSlot(double value) {
    return std::bit_cast<uint32_t>(float(value));
}

} // namespace zs_format

// ---- Bank items: images and fonts -------------------------------------------------------------
// The items of the image and font banks as the application file stores them (after any packing
// of the whole item by the chunk layer). The loader hands their fields to ZsImageAdd and
// ZsFontAdd; the application writer produces them. All values are little-endian.
#include <cstddef>

namespace zs_format {

// Image item: a 32-byte header, then dataLength bytes of pixel data.
constexpr size_t kImageHeaderSize = 32;
constexpr size_t kImageDataLengthAt = 8;   // u32; the two u32 before it are written as 0
constexpr size_t kImageWidthAt = 12;       // i16
constexpr size_t kImageHeightAt = 14;      // i16
constexpr size_t kImageFlagsAt = 16;       // u16 format flags (below); the u16 after it is 0
constexpr size_t kImageHotXAt = 20;        // i16, hot spot
constexpr size_t kImageHotYAt = 22;        // i16
constexpr size_t kImageActionXAt = 24;     // i16, action point
constexpr size_t kImageActionYAt = 26;     // i16
constexpr size_t kImageTransparentAt = 28; // u32 colour value 0x00BBGGRR of the see-through pixels

// Format flags of an image (the header's u16, and the flags word of ZsImageAdd).
constexpr uint32_t kImageColourCode = 0x000F;   // display colour code it was made for (kept only)
constexpr uint32_t kImagePackedPixels = 0x0010; // the pixel data is one zlib stream (below)
constexpr uint32_t kImageMadeAtRunTime = 0x0020;
constexpr uint32_t kImageDrawHint = 0x0080; // given by callers for images without alpha; not used
constexpr uint32_t kImageAlpha = 0x1000;    // the alpha bytes say how opaque each pixel is
// Pixel data: the rows from top to bottom, each pixel 4 bytes B, G, R, A (A counts only with
// kImageAlpha; without it, pixels of the transparent colour are see-through). With
// kImagePackedPixels the rows are packed as one zlib stream that must unpack to exactly
// width x height x 4 bytes; sides run from 1 to 32767.
constexpr int32_t kImageMaxSide = 32767;

// Font item: 72 bytes, a 12-byte head (u32 item number, u32 use count, u32 reserved; written as
// 0 and not read) and the 60-byte face description.
constexpr size_t kFontItemSize = 72;
constexpr size_t kFontHeadSize = 12;
constexpr size_t kFaceSize = 60;
constexpr size_t kFaceHeightAt = 0;  // i32: below 0 the character height in pixels, above 0 the
                                     // cell height (character plus internal leading), 0 default
constexpr size_t kFaceWidthAt = 4;   // i32 average character width, 0 = as designed
constexpr size_t kFaceEscapementAt = 8;
constexpr size_t kFaceOrientationAt = 12;
constexpr size_t kFaceWeightAt = 16; // i32 100 to 900, 0 = normal (400); 700 bold
constexpr size_t kFaceItalicAt = 20; // u8 each, from here on
constexpr size_t kFaceUnderlineAt = 21;
constexpr size_t kFaceStrikeOutAt = 22;
constexpr size_t kFaceCharSetAt = 23;
constexpr size_t kFaceOutPrecisionAt = 24;
constexpr size_t kFaceClipPrecisionAt = 25;
constexpr size_t kFaceQualityAt = 26; // 3: drawn without smoothing
constexpr size_t kFacePitchAndFamilyAt = 27;
constexpr size_t kFaceNameAt = 28; // 32 bytes of Windows-1252 text, ended by a zero byte
constexpr size_t kFaceNameSize = 32;

// Sound item: a 24-byte header, then dataSize bytes: nameLength bytes of name (Windows-1252,
// ended by its zero byte within them; 0 for no name), then the sound itself. The bytes of the
// header not named here are written as 0 and not read. With the flags kSoundStreamed or
// kSoundExternal the data stays in the file (a file of its own for kSoundExternal) and is read
// as it plays; otherwise it is read whole, and when the bank's items are compressed it is stored
// as one compressed block (u32 packed size, then a zlib stream) that unpacks to dataSize bytes.
constexpr size_t kSoundHeaderSize = 24;
constexpr size_t kSoundDataSizeAt = 8;    // u32
constexpr size_t kSoundFlagsAt = 12;      // u32, handed on whole to the sound bank
constexpr size_t kSoundNameLengthAt = 20; // u32
constexpr uint32_t kSoundStreamed = 0x10;
constexpr uint32_t kSoundExternal = 0x20;
// Music item: the same 24-byte header (its flags not read), then the name and the Standard MIDI
// File bytes (dataSize - nameLength of them). Compressed banks store a u32 unpacked size, then one
// compressed block that unpacks to header, name and data.
constexpr size_t kMusicHeaderSize = 24;
constexpr size_t kMusicDataSizeAt = 8;
constexpr size_t kMusicNameLengthAt = 20;
// Largest sound or music the loader reads into memory.
constexpr uint32_t kMaxSoundSize = 256u << 20;

} // namespace zs_format
