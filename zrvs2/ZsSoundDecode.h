#pragma once
// Decoding of sample files (RIFF WAV and Ogg Vorbis) into the mixer's form, and the structure
// check of Standard MIDI Files. Every size and count in the input is checked: a broken file is
// refused, never half-trusted.
#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded sample: frames of 1 or 2 interleaved float channels at its own rate, followed by one
// silent frame so that interpolation may read one frame past the last.
struct ZsPcm {
    int rate = 0;
    int channels = 0;
    size_t frames = 0;
    std::vector<float> samples; // (frames + 1) * channels
};

enum class ZsSoundFileKind { kUnknown, kWav, kVorbis, kMidi };
ZsSoundFileKind ZsSoundDetect(const uint8_t* data, size_t size);

// Largest decoded sample: 10 minutes at 48 kHz (230 MB of stereo). A compressed file can
// stand for far more than it holds: a sample that decodes past this is refused.
inline constexpr size_t kZsMaxSampleFrames = size_t(48000) * 60 * 10;
inline constexpr int kZsMinSampleRate = 1000, kZsMaxSampleRate = 384000;

// What reading or decoding a sample answers. A shortage says nothing of the sample: it may be read
// once memory is back, where a refused one never will.
enum class ZsSoundOutcome { kDone, kRefused, kShort };

ZsSoundOutcome ZsDecodeWav(const uint8_t* data, size_t size, ZsPcm* out);
ZsSoundOutcome ZsDecodeVorbis(const uint8_t* data, size_t size, ZsPcm* out);
// Either of the two, by the file's own signature.
ZsSoundOutcome ZsDecodeSample(const uint8_t* data, size_t size, ZsPcm* out);
// A Standard MIDI File whose header and track chunks all lie inside the data, of format 0, 1
// or 2, with at least one track and a non-zero division.
bool ZsCheckMidi(const uint8_t* data, size_t size);
