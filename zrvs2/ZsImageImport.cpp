#include "zrvs2/ZsImageImport.h"

#include "base/BigEndian.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

// One decoder, limited to the formats applications load and to the library's surface size.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 32767
#include <stb/stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == kZsSurfaceMaxSide);

namespace {

// Where the pixels come from: a block, or an input file read through stb's callbacks.
struct Source {
    const stbi_uc* data = nullptr;
    size_t size = 0;
    ZsInputFile file = kZsNoFile;
    int64_t left = 0; // bytes of the file not read yet
    bool failed = false;
};

int ReadCallback(void* user, char* buffer, int size) {
    auto* s = static_cast<Source*>(user);
    const int64_t n = std::min<int64_t>(size, s->left);
    if (n <= 0) return 0;
    if (ZsFileRead(s->file, buffer, size_t(n)) != 0) {
        s->failed = true, s->left = 0;
        return 0;
    }
    s->left -= n;
    return int(n);
}
void SkipCallback(void* user, int n) {
    auto* s = static_cast<Source*>(user);
    const int64_t k = std::clamp<int64_t>(n, 0, s->left);
    if (ZsFileSkip(s->file, k) != 0)
        s->failed = true, s->left = 0;
    else
        s->left -= k;
}
int EofCallback(void* user) {
    return static_cast<Source*>(user)->left <= 0;
}
const stbi_io_callbacks kCallbacks{ReadCallback, SkipCallback, EofCallback};

// The picture's bytes read in order from the start, from a block or from the file (through a
// buffer), for the checks made before the decoder runs. A file is put back where it was.
class Bytes {
public:
    explicit Bytes(const Source& s) : src_(s) {
        if (s.file != kZsNoFile) start_ = ZsFileTell(s.file);
        left_ = s.file != kZsNoFile ? s.left : int64_t(s.size);
    }
    ~Bytes() {
        if (src_.file != kZsNoFile) ZsFileSeek(src_.file, start_); // the decoder's read checks it again
    }
    // The bytes read, fewer at the end or on a read error.
    size_t ReadUpTo(void* to, size_t n) {
        auto* out = static_cast<uint8_t*>(to);
        size_t done = 0;
        while (done < n) {
            if (at_ == end_ && !Fill()) break;
            const size_t k = std::min(n - done, size_t(end_ - at_));
            std::memcpy(out + done, at_, k);
            at_ += k, done += k;
        }
        return done;
    }
    // False at the end or on a read error.
    bool Read(void* to, size_t n) { return ReadUpTo(to, n) == n; }
    bool Byte(uint8_t* b) { return Read(b, 1); }
    bool Skip(uint64_t n) {
        while (n > 0) {
            if (at_ == end_ && !Fill()) return false;
            const size_t k = size_t(std::min<uint64_t>(n, uint64_t(end_ - at_)));
            at_ += k, n -= k;
        }
        return true;
    }
    bool failed() const { return failed_; }
    // The bytes not read yet, to the end of the data.
    uint64_t Left() const { return uint64_t(end_ - at_) + uint64_t(std::max<int64_t>(left_, 0)); }

private:
    bool Fill() {
        if (left_ <= 0) return false;
        if (src_.file == kZsNoFile) {
            at_ = src_.data, end_ = src_.data + src_.size;
            left_ = 0;
            return true;
        }
        const size_t n = size_t(std::min<int64_t>(left_, int64_t(sizeof buffer_)));
        if (ZsFileRead(src_.file, buffer_, n) != 0) {
            failed_ = true, left_ = 0;
            return false;
        }
        left_ -= int64_t(n);
        at_ = buffer_, end_ = buffer_ + n;
        return true;
    }
    const Source& src_;
    int64_t start_ = 0, left_ = 0;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint8_t buffer_[16384];
    bool failed_ = false;
};

using byte_order::LoadBeU32;

// The filtered bytes of a PNG's image: a filter byte and the packed pixels of each row, over the
// seven passes of an interlaced one.
uint64_t PngImageBytes(uint32_t w, uint32_t h, uint32_t bits, uint32_t colourType, bool interlaced) {
    static const uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t perPixel = uint64_t(colourType < 7 ? kChannels[colourType] : 4) * bits;
    const auto rows = [&](uint64_t pw, uint64_t ph) {
        return pw && ph ? ph * (1 + (pw * perPixel + 7) / 8) : 0;
    };
    if (!interlaced) return rows(w, h);
    static const uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPass)
        if (w > p[0] && h > p[1]) total += rows((w - p[0] + p[2] - 1) / p[2], (h - p[1] + p[3] - 1) / p[3]);
    return total;
}

// A PNG whose image data unpacks to more than its header's size holds is refused: the decoder
// would go on unpacking into memory. The data is unpacked here into a scratch buffer only. So is
// one with a chunk that runs past the end of the data: the decoder would size a buffer for the
// chunk's claimed length (up to 4 GB) before finding the bytes missing.
bool PngUnpacksWithin(Bytes& in) {
    if (!in.Skip(8)) return !in.failed(); // the signature
    uint64_t expected = 0, unpacked = 0;
    bool header = false, started = false, bare = false, ended = false, within = true;
    z_stream z{};
    uint8_t scratch[16384], data[16384];
    while (within) {
        uint8_t head[8];
        if (!in.Read(head, 8)) break;
        const uint32_t length = LoadBeU32(head), type = LoadBeU32(head + 4);
        uint64_t rest = uint64_t(length) + 4;     // the chunk's data and its check word
        if (type == 0x49454E44) break;            // IEND
        if (rest > in.Left()) {
            within = false;
            break;
        }
        if (type == 0x43674249) bare = true;      // CgBI: the data is a deflate stream without its header
        if (type == 0x49484452 && length >= 13) { // IHDR
            uint8_t h[13];
            if (!in.Read(h, 13)) break;
            rest -= 13;
            expected = PngImageBytes(LoadBeU32(h), LoadBeU32(h + 4), h[8], h[9], h[12] != 0);
            header = true;
        } else if (type == 0x49444154 && header && !ended) { // IDAT
            if (!started) {
                if (inflateInit2(&z, bare ? -15 : 15) != Z_OK) return false;
                started = true;
            }
            for (uint32_t left = length; left > 0 && within && !ended;) {
                const uint32_t n = std::min<uint32_t>(left, sizeof data);
                if (!in.Read(data, n)) break;
                left -= n, rest -= n;
                z.next_in = data;
                z.avail_in = n;
                while (z.avail_in > 0 && within && !ended) {
                    z.next_out = scratch;
                    z.avail_out = sizeof scratch;
                    const int rc = inflate(&z, Z_NO_FLUSH);
                    unpacked += sizeof scratch - z.avail_out;
                    within = unpacked <= expected;
                    // A stream that ends or breaks is the decoder's to judge.
                    if (rc != Z_OK) ended = true;
                }
            }
        }
        if (!in.Skip(rest)) break;
    }
    if (started) inflateEnd(&z);
    return within && !in.failed();
}

// A JPEG whose Huffman table lists more than 256 codes is refused: the decoder would write past
// the table. So is one whose scan names a table no segment before it defined: the decoder would
// read a table it never filled. Every segment is checked, those between the scans of a
// progressive file too, the way the decoder reads them.
bool JpegTablesFit(Bytes& in) {
    uint8_t b;
    // The start of image, after fill bytes as the decoder allows them.
    do {
        if (!in.Byte(&b)) return !in.failed();
    } while (b == 0xFF);
    bool defined[2][4] = {}; // DC and AC tables 0 to 3
    bool progressive = false;
    for (;;) {
        // The next marker: fill bytes, and the stuffed and restart codes of scan data, pass.
        if (!in.Byte(&b)) break;
        if (b != 0xFF) continue;
        do {
            if (!in.Byte(&b)) return !in.failed();
        } while (b == 0xFF);
        if (b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD7)) continue;
        if (b == 0xD9) break; // end of image
        uint8_t size[2];
        if (!in.Read(size, 2)) break;
        const int length = int(byte_order::LoadBeU16(size)) - 2;
        if (length < 0) break; // the decoder finds it broken
        if (b == 0xDA) {       // start of scan: its components' tables must exist
            uint8_t scan[1 + 2 * 4 + 3] = {};
            const int components = in.Byte(&scan[0]) ? scan[0] : 0;
            if (components < 1 || components > 4 || length != 1 + 2 * components + 3 ||
                !in.Read(scan + 1, size_t(2 * components + 3)))
                break; // the decoder finds it broken
            // A progressive scan codes the DC part (first) or AC parts (later) with tables, except
            // the refinement of DC; a sequential one codes both, whatever it says of its parts.
            const uint8_t first = scan[1 + 2 * components], last = scan[2 + 2 * components];
            const bool refining = scan[3 + 2 * components] >> 4;
            const bool usesDc = !progressive || (first == 0 && !refining), usesAc = !progressive || last > 0;
            for (int c = 0; c < components; ++c) {
                const uint8_t dc = scan[2 + 2 * c] >> 4, ac = scan[2 + 2 * c] & 15;
                if (dc > 3 || ac > 3) return !in.failed(); // the decoder refuses it
                if ((usesDc && !defined[0][dc]) || (usesAc && !defined[1][ac])) return false;
            }
            continue;
        }
        if (b != 0xC4) { // not a table of codes
            if (b == 0xC0 || b == 0xC1 || b == 0xC2) progressive = b == 0xC2;
            if (!in.Skip(uint64_t(length))) break;
            continue;
        }
        // Tables are read as the decoder reads them: while the segment has bytes left, each
        // takes its 17 bytes of counts and its codes, even past the segment's end.
        int left = length;
        while (left > 0) {
            // At the end of the file the decoder reads zeros.
            uint8_t table[17] = {};
            if (in.ReadUpTo(table, 17) < 17 && in.failed()) return false;
            const int kind = table[0] >> 4, number = table[0] & 15;
            if (kind > 1 || number > 3) return !in.failed(); // the decoder refuses it
            int codes = 0;
            for (int i = 1; i <= 16; ++i) codes += table[i];
            if (codes > 256) return false;
            defined[kind][number] = true;
            if (!in.Skip(uint64_t(codes))) return !in.failed();
            left -= 17 + codes;
        }
        if (left != 0) break; // the decoder finds the segment broken and reads no further
    }
    return !in.failed();
}

enum class Signature { kOther, kPng, kJpeg, kUnreadable };
Signature SignatureOf(const Source& src) {
    {
        // A JPEG's start of image, after the fill bytes the decoder passes over.
        Bytes in(src);
        uint8_t c = 0;
        if (in.Byte(&c) && c == 0xFF) {
            while (in.Byte(&c) && c == 0xFF) {
            }
            if (c == 0xD8) return Signature::kJpeg;
        }
        if (in.failed()) return Signature::kUnreadable;
    }
    Bytes in(src);
    uint8_t b[8] = {};
    if (in.Read(b, 8) && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Signature::kPng;
    return in.failed() ? Signature::kUnreadable : Signature::kOther;
}

// What the decoder is not trusted with, checked before it reads the part concerned: a JPEG's
// code tables before its header is read (reading the header builds them), a PNG's data before
// it is unpacked. False refuses the picture.
bool TablesFit(const Source& src) {
    const Signature kind = SignatureOf(src);
    if (kind != Signature::kJpeg) return kind != Signature::kUnreadable;
    Bytes in(src);
    return JpegTablesFit(in);
}
bool DataFits(const Source& src) {
    if (SignatureOf(src) != Signature::kPng) return true;
    Bytes in(src);
    return PngUnpacksWithin(in);
}

bool OpenFile(ZsInputFile file, Source& s) {
    const int64_t at = ZsFileTell(file), size = ZsFileSize(file);
    if (at < 0 || size < at) return false;
    s.file = file;
    s.left = size - at;
    return true;
}

int Info(Source& src, ZsPictureInfo* info) {
    int w = 0, h = 0, channels = 0, found = 0;
    if (src.file != kZsNoFile) {
        if (!TablesFit(src)) return kZsPictureBroken;
        found = stbi_info_from_callbacks(&kCallbacks, &src, &w, &h, &channels);
    } else {
        if (!src.data || src.size == 0) return kZsPictureBadArgument;
        if (src.size > size_t(INT_MAX)) return kZsPictureTooLarge;
        if (!TablesFit(src)) return kZsPictureBroken;
        found = stbi_info_from_memory(src.data, int(src.size), &w, &h, &channels);
    }
    if (src.failed) return kZsPictureBroken;
    if (!found) return kZsPictureUnknown; // also what the decoder itself finds too large to hold
    if (w < 1 || h < 1) return kZsPictureBroken;
    if (w > kZsSurfaceMaxSide || h > kZsSurfaceMaxSide || int64_t(w) * h > kZsPictureMaxPixels)
        return kZsPictureTooLarge;
    info->width = w;
    info->height = h;
    info->alphaChannel = channels == 2 || channels == 4;
    return kZsPictureOk;
}

int ReadInfo(Source& src, ZsPictureInfo* info) {
    if (!info) return kZsPictureBadArgument;
    ZsPictureInfo found;
    const int result = Info(src, &found);
    if (result == kZsPictureOk) *info = found;
    return result;
}

int Decode(Source& src, ZsSurface* surface) {
    if (!surface || !surface->pixels) return kZsPictureBadArgument;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = nullptr;
    if (src.file != kZsNoFile) {
        // Header first, from the same position, so that sizes are checked before decoding.
        const int64_t start = ZsFileTell(src.file);
        const int64_t left = src.left;
        ZsPictureInfo info;
        int result = Info(src, &info);
        if (ZsFileSeek(src.file, start) != 0) return kZsPictureBroken;
        if (result != kZsPictureOk) return result;
        src.left = left;
        if (!DataFits(src)) return kZsPictureBroken;
        rgba = stbi_load_from_callbacks(&kCallbacks, &src, &w, &h, &channels, 4);
        if (rgba && (w != info.width || h != info.height || src.failed))
            stbi_image_free(rgba), rgba = nullptr;
    } else {
        ZsPictureInfo info;
        int result = Info(src, &info);
        if (result != kZsPictureOk) return result;
        if (!DataFits(src)) return kZsPictureBroken;
        rgba = stbi_load_from_memory(src.data, int(src.size), &w, &h, &channels, 4);
        if (rgba && (w != info.width || h != info.height)) stbi_image_free(rgba), rgba = nullptr;
    }
    if (!rgba) return kZsPictureBroken;
    const int32_t cw = std::min(w, surface->width), ch = std::min(h, surface->height);
    bool seeThrough = false;
    for (int32_t y = 0; y < ch; ++y) {
        const stbi_uc* p = rgba + size_t(y) * size_t(w) * 4;
        ZsPixel* row = surface->Row(y);
        for (int32_t x = 0; x < cw; ++x, p += 4) {
            row[x] = ZsMakePixel(p[0], p[1], p[2], p[3]);
            seeThrough |= p[3] != 255;
        }
    }
    stbi_image_free(rgba);
    if (seeThrough) surface->hasAlpha = true;
    return kZsPictureOk;
}

} // namespace

int ZsPictureReadInfo(const void* data, size_t size, ZsPictureInfo* info) {
    Source src{static_cast<const stbi_uc*>(data), size};
    return ReadInfo(src, info);
}

int ZsPictureDecode(const void* data, size_t size, ZsSurface* surface) {
    Source src{static_cast<const stbi_uc*>(data), size};
    return Decode(src, surface);
}

int ZsPictureReadInfoFromFile(ZsInputFile file, ZsPictureInfo* info) {
    Source src;
    if (!OpenFile(file, src)) return kZsPictureBadArgument;
    const int64_t start = ZsFileTell(file);
    const int result = ReadInfo(src, info);
    if (ZsFileSeek(file, start) != 0) return kZsPictureBroken;
    return result;
}

int ZsPictureDecodeFromFile(ZsInputFile file, ZsSurface* surface) {
    Source src;
    if (!OpenFile(file, src)) return kZsPictureBadArgument;
    return Decode(src, surface);
}
