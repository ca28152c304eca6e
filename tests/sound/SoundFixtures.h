#pragma once
// Sound files written by the tests themselves, and measures of what the mixer rendered.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zrtest {

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A 16-bit PCM WAV of a sine tone (channels 1 or 2, both channels alike).
inline std::vector<uint8_t> SineWav(int rate, double hz, int ms, double amplitude = 0.5, int channels = 1) {
    const uint32_t frames = uint32_t(int64_t(rate) * ms / 1000);
    std::vector<uint8_t> out;
    const uint32_t data = frames * 2 * uint32_t(channels);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, 36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(channels), 2);
    PutLe(out, uint32_t(rate), 4);
    PutLe(out, uint32_t(rate * 2 * channels), 4);
    PutLe(out, uint32_t(2 * channels), 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, data, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) PutLe(out, uint16_t(v), 2);
    }
    return out;
}

// A Standard MIDI File of one track holding the given bytes, 480 ticks a beat.
inline std::vector<uint8_t> MidiFile(const std::vector<uint8_t>& track) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    PutBe(out, 6, 4);
    PutBe(out, 0, 2);
    PutBe(out, 1, 2);
    PutBe(out, 480, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe(out, uint32_t(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// A Standard MIDI File of one track: notes of the given keys, each held beats quarter notes,
// at 120 beats a minute (480 ticks a beat).
inline std::vector<uint8_t> MidiNotes(const std::vector<int>& keys, int beats = 1, int program = 0) {
    std::vector<uint8_t> track;
    auto delta = [&](uint32_t ticks) {
        uint8_t bytes[4];
        int n = 0;
        bytes[n++] = uint8_t(ticks & 0x7F);
        while (ticks >>= 7) bytes[n++] = uint8_t(0x80 | (ticks & 0x7F));
        while (n > 0) track.push_back(bytes[--n]);
    };
    delta(0);
    track.insert(track.end(), {0xC0, uint8_t(program)});
    for (int key : keys) {
        delta(0);
        track.insert(track.end(), {0x90, uint8_t(key), 100});
        delta(uint32_t(480 * beats));
        track.insert(track.end(), {0x80, uint8_t(key), 0});
    }
    delta(0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    return MidiFile(track);
}

// A 16-bit stereo WAV as the audio capture writes it (a 44-byte header), back to interleaved floats.
inline std::vector<float> ReadCapturedWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(float(int16_t(bytes[i] | bytes[i + 1] << 8)) / 32767.0f);
    return out;
}

// One side (0 left, 1 right) of interleaved stereo.
inline std::vector<float> Side(const std::vector<float>& stereo, int side) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + size_t(side)];
    return out;
}

inline double Rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, v.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// First and one past the last frame louder than the threshold; {0, 0} when none is.
struct Span {
    size_t first = 0, end = 0;
    size_t length() const { return end - first; }
};
inline Span Sounding(const std::vector<float>& v, float threshold = 1e-4f) {
    Span s;
    bool found = false;
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > threshold) {
            if (!found) s.first = i;
            found = true;
            s.end = i + 1;
        }
    return s;
}

// The tone's frequency from its rising zero crossings (interpolated between frames).
inline double Frequency(const std::vector<float>& v, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            const double at = double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

// The amplitude of one frequency in frames [from, to) (Goertzel's filter): a sine of amplitude a
// at that frequency gives about a / 2.
inline double ToneLevel(const std::vector<float>& v, int rate, double hz, size_t from, size_t to) {
    to = std::min(to, v.size());
    if (to <= from) return 0.0;
    const double c = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
        const double s = v[i] + c * s1 - s2;
        s2 = s1, s1 = s;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(to - from);
}

} // namespace zrtest
