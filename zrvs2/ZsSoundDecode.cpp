/*
 * Decodes WAV and Ogg Vorbis bytes held in memory into interleaved float samples, and checks the
 * chunk structure of Standard MIDI data without decoding it. The leading bytes choose the format,
 * and each decoder repeats that test on its own input, so it can be called directly. Both decoders
 * store one silent frame beyond the count in frames. Input that is malformed or outside the limits
 * gives kRefused, while a failed allocation gives kShort. No state outlives a call; the caller's
 * ZsPcm holds a usable result only after kDone.
 */
#include "zrvs2/ZsSoundDecode.h"

#include "base/BigEndian.h"
#include "base/ByteStream.h"
#include "base/Shortage.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

using byte_order::LoadBeU16;
using byte_order::LoadBeU32;
using byte_order::LoadU16;
using byte_order::LoadU32;
using byte_order::LoadU64;

using enum ZsSoundOutcome;

// Checks the limits before anything is written to out, which also bounds the product that sizes
// the buffer. Zero frames are accepted and give a buffer of just the silent frame.
ZsSoundOutcome Reserve(ZsPcm* out, int rate, int channels, size_t frames) {
    if (rate < kZsMinSampleRate || rate > kZsMaxSampleRate || channels < 1 || channels > 2 ||
        frames > kZsMaxSampleFrames)
        return kRefused;
    out->rate = rate;
    out->channels = channels;
    out->frames = frames;
    // Every value starts at zero, and the WAV loop overwrites only the first frames * channels of
    // them, so the extra frame stays silent. 100 stereo frames take 202 floats.
    return TryGrowing([&] { out->samples.assign((frames + 1) * size_t(channels), 0.0f); }) ? kDone : kShort;
}

// One sample of a PCM or float stream, as a float in -1..1.
float ReadSample(const uint8_t* p, uint32_t bits, bool isFloat) {
    if (isFloat) {
        if (bits == 64) {
            const double d = std::bit_cast<double>(LoadU64(p));
            return float(std::clamp(d, -1.0, 1.0));
        }
        const float f = std::bit_cast<float>(LoadU32(p));
        return f == f ? std::clamp(f, -1.0f, 1.0f) : 0.0f; // NaN becomes silence
    }
    switch (bits) {
        // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127/128. The
        // wider sizes are signed, so 16-bit 0x8000 gives -1.
        case 8: return (float(p[0]) - 128.0f) / 128.0f;
        case 16: return float(int16_t(LoadU16(p))) / 32768.0f;
        // Three bytes in the top of a 32-bit sample.
        case 24: return float(int32_t(uint32_t(LoadU16(p)) << 8 | uint32_t(p[2]) << 24)) / 2147483648.0f;
        default: return float(int32_t(LoadU32(p))) / 2147483648.0f;
    }
}

// Ogg Vorbis read from memory.
struct MemoryStream {
    const uint8_t* data;
    size_t size, at;
};
// Follows the contract of fread: it counts whole items and leaves a partial one unread. With 10
// bytes left and items of 4, a request for 5 copies 8 bytes and answers 2. At the end it answers
// 0.
size_t StreamRead(void* buffer, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (s->size - s->at) / size);
    std::memcpy(buffer, s->data + s->at, n * size);
    s->at += n * size;
    return n;
}
int StreamSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->at) : int64_t(s->size);
    // Both limits are tested without adding offset to base, so a huge offset cannot overflow.
    // Position size itself is allowed, because vorbisfile seeks to the end to learn the length. A
    // refused seek leaves the position unchanged, and at never passes size, which StreamRead's
    // subtraction relies on.
    if (offset < -base || offset > int64_t(s->size) - base) return -1;
    s->at = size_t(base + offset);
    return 0;
}
long StreamTell(void* source) {
    return long(static_cast<MemoryStream*>(source)->at);
}

} // namespace

ZsSoundFileKind ZsSoundDetect(const uint8_t* data, size_t size) {
    if (!data || size < 4) return ZsSoundFileKind::kUnknown;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return ZsSoundFileKind::kWav;
    if (std::memcmp(data, "OggS", 4) == 0) return ZsSoundFileKind::kVorbis;
    if (std::memcmp(data, "MThd", 4) == 0) return ZsSoundFileKind::kMidi;
    return ZsSoundFileKind::kUnknown;
}

ZsSoundOutcome ZsDecodeWav(const uint8_t* data, size_t size, ZsPcm* out) {
    if (ZsSoundDetect(data, size) != ZsSoundFileKind::kWav) return kRefused;
    uint32_t format = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
    bool haveFormat = false;
    size_t at = 12;
    // The subtraction cannot wrap: detection guarantees at least 12 bytes, and the end of the loop
    // refuses an at beyond size.
    while (size - at >= 8) {
        const uint8_t* chunk = data + at;
        const size_t chunkSize = LoadU32(chunk + 4);
        const size_t body = at + 8;
        const size_t left = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > left) return kRefused;
            ByteReader fields(data + body, chunkSize);
            format = fields.u16();
            channels = fields.u16();
            rate = fields.u32();
            fields.skip(4); // bytes a second
            blockAlign = fields.u16();
            bits = fields.u16();
            if (format == 0xFFFE) { // extensible: the sub-format's first word is the format
                // The sub-format begins 24 bytes into the chunk body, after the 16 common bytes
                // and 8 bytes of extension fields, and is 16 bytes long, hence the minimum of 40.
                if (chunkSize < 40) return kRefused;
                fields.seek(24);
                format = fields.u16();
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The samples are decoded as soon as this chunk is met, so the format chunk must come
            // before it. Chunks after the data are never looked at.
            if (!haveFormat) return kRefused;
            const bool isFloat = format == 3;
            if ((format != 1 && !isFloat) || (isFloat && bits != 32 && bits != 64) ||
                (!isFloat && bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return kRefused;
            // Samples must be packed without padding: 24-bit stereo needs 2 * 24 / 8 = 6 bytes a
            // frame. The earlier checks make this value at least 1, so it can serve as a divisor
            // below.
            if (channels < 1 || channels > 2 || blockAlign != channels * bits / 8) return kRefused;
            // A data chunk that claims more than the file holds is cut to what is there.
            const size_t bytes = std::min(chunkSize, left);
            // An incomplete last frame is dropped: 4098 bytes of 16-bit stereo give 1024 frames
            // and leave 2 bytes unused.
            const size_t frames = bytes / blockAlign;
            // Compared while still unsigned, before the rate is narrowed to int for Reserve, which
            // tests the lower limit.
            if (rate > uint32_t(kZsMaxSampleRate)) return kRefused;
            if (const ZsSoundOutcome room = Reserve(out, int(rate), int(channels), frames); room != kDone)
                return room;
            const uint8_t* p = data + body;
            const size_t step = bits / 8;
            for (size_t i = 0; i < frames * channels; ++i, p += step) out->samples[i] = ReadSample(p, bits, isFloat);
            return kDone;
        }
        if (chunkSize > left) return kRefused;
        // RIFF chunks start on even offsets, so a body of odd size is followed by a pad byte that
        // its size does not count: a 5-byte body advances by 6.
        at = body + chunkSize + (chunkSize & 1);
        if (at > size) return kRefused;
    }
    return kRefused;
}

ZsSoundOutcome ZsDecodeVorbis(const uint8_t* data, size_t size, ZsPcm* out) {
    if (ZsSoundDetect(data, size) != ZsSoundFileKind::kVorbis) return kRefused;
    MemoryStream stream{data, size, 0};
    // There is no close callback, since the bytes belong to the caller. The seek and tell
    // callbacks make the stream seekable, which ov_pcm_total needs to give a length.
    ov_callbacks callbacks{StreamRead, StreamSeek, nullptr, StreamTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return kRefused;
    bool ok = false, ranShort = false;
    vorbis_info* info = ov_info(&file, -1);
    if (info && info->channels >= 1 && info->rate >= kZsMinSampleRate && info->rate <= kZsMaxSampleRate) {
        // Beyond two channels only the first two are kept.
        const int channels = std::min(info->channels, 2);
        // Decoded straight into the sample: room for the length the stream claims, as far as
        // its bytes can hold it (a packet takes a byte at least and gives half a long block at
        // most) and up to the largest sample; grown only when it holds more.
        std::vector<float>& samples = out->samples;
        samples.clear();
        const ogg_int64_t claimed = ov_pcm_total(&file, -1);
        const size_t held = size * size_t(std::max(vorbis_info_blocksize(info, 1), 0) / 2);
        size_t frames = 0;
        // A stream that says it is longer than a sample may be is not decoded at all.
        ok = claimed <= ogg_int64_t(kZsMaxSampleFrames);
        // An unknown length comes back negative. It passes the limit test above but reserves
        // nothing, and the loop then grows the buffer as it decodes.
        if (ok && claimed > 0) {
            ranShort = !TryGrowing([&] {
                samples.reserve((std::min({size_t(claimed), held, kZsMaxSampleFrames}) + 1) *
                                size_t(channels));
            });
            ok = !ranShort;
        }
        int section = 0;
        while (ok) {
            float** pcm = nullptr;
            const long n = ov_read_float(&file, &pcm, 4096, &section);
            if (n == 0) break;
            if (n < 0) {
                if (n == OV_HOLE) continue; // a gap in the stream: the rest still plays
                ok = false;
                break;
            }
            // Every section must keep the first section's layout.
            const vorbis_info* now = ov_info(&file, section);
            // The output has a single rate and channel count, while a chained stream may change
            // either at a section boundary. The frame limit is also tested here, before appending,
            // so the capped reserve below is never smaller than what this block needs.
            if (!now || now->channels != info->channels || now->rate != info->rate ||
                frames + size_t(n) > kZsMaxSampleFrames) {
                ok = false;
                break;
            }
            const bool grown = TryGrowing([&] {
                // Capacity at least doubles, so a long stream is not copied for every block. From
                // empty, 1024 stereo frames reserve 1025 * 2 = 2050 floats; the next 1024 need
                // 4098 and get 4100.
                if (samples.capacity() < (frames + size_t(n) + 1) * size_t(channels))
                    samples.reserve(std::min(
                        std::max(2 * samples.capacity(), (frames + size_t(n) + 1) * size_t(channels)),
                        (kZsMaxSampleFrames + 1) * size_t(channels)));
                for (long i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c) samples.push_back(std::clamp(pcm[c][i], -1.0f, 1.0f));
            });
            if (!grown) {
                ok = false;
                ranShort = true;
                break;
            }
            frames += size_t(n);
        }
        if (ok) {
            ok = int(info->rate) >= kZsMinSampleRate && frames <= kZsMaxSampleFrames;
            // The silent frame after the last (a stream that claimed nothing has no room for it yet).
            if (ok && !TryGrowing([&] { samples.resize((frames + 1) * size_t(channels), 0.0f); })) {
                ok = false;
                ranShort = true;
            }
            if (ok) {
                out->rate = int(info->rate);
                out->channels = channels;
                out->frames = frames;
            }
        }
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity. The rate, channels and frames of out are not written on failure.
        if (!ok) std::vector<float>().swap(samples);
    }
    ov_clear(&file);
    return ok ? kDone : ranShort ? kShort : kRefused;
}

ZsSoundOutcome ZsDecodeSample(const uint8_t* data, size_t size, ZsPcm* out) {
    switch (ZsSoundDetect(data, size)) {
        case ZsSoundFileKind::kWav: return ZsDecodeWav(data, size, out);
        case ZsSoundFileKind::kVorbis: return ZsDecodeVorbis(data, size, out);
        default: return kRefused;
    }
}

// Walks the chunks until the declared number of tracks is found, testing that each chunk lies
// wholly inside the data. Other chunk types are stepped over, the events inside tracks are not
// examined, and bytes after the last needed track are ignored.
bool ZsCheckMidi(const uint8_t* data, size_t size) {
    if (ZsSoundDetect(data, size) != ZsSoundFileKind::kMidi || size < 14) return false;
    const uint32_t headerSize = LoadBeU32(data + 4);
    if (headerSize < 6 || headerSize > size - 8) return false;
    const uint32_t format = LoadBeU16(data + 8);
    const uint32_t tracks = LoadBeU16(data + 10);
    const uint32_t division = LoadBeU16(data + 12);
    if (format > 2 || tracks == 0 || division == 0) return false;
    // A header longer than 6 bytes is skipped by its declared size, not by a fixed 14.
    size_t at = 8 + size_t(headerSize);
    uint32_t found = 0;
    while (found < tracks) {
        // Running out of data before all tracks are found is a refusal. In 26 bytes with a 6-byte
        // header and one 4-byte track, at goes from 14 to 26; if the header declares two tracks,
        // no bytes remain for the second and the answer is false.
        if (size - at < 8) return false;
        const uint32_t length = LoadBeU32(data + at + 4);
        if (length > size - at - 8) return false;
        if (std::memcmp(data + at, "MTrk", 4) == 0) ++found;
        at += 8 + size_t(length);
    }
    return true;
}
