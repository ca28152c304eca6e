/*
 * Holds the process's one audio device and drives its source by the clock when no real device is
 * used. PlAudioOpen tries SDL unless headless and otherwise leaves the virtual device. For that
 * one, PlAudioCatchUp, PlAudioRenderAhead and PlAudioClose compare DueFrames with the frames
 * already rendered and let RenderFrames make up the difference, feeding the capture on the way.
 * They share g_device under g_mutex, which stays held while the virtual device calls the source,
 * so the source must not call a function here that locks it.
 */
#include "platform/AudioDevice.h"

#include "base/Shortage.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace pl {
// The SDL2 audio device (AudioSdl.cpp); false when none opens.
bool OpenSdlAudio(PlAudioRender render, void* user, PlAudioFormat* format);
void CloseSdlAudio();
} // namespace pl

namespace {

struct Device {
    bool open = false, real = false;
    PlAudioRender render = nullptr;
    void* user = nullptr;
    PlAudioFormat format;
    uint64_t openedAt = 0;  // ms on the clock
    uint64_t rendered = 0;  // frames given by the source since opening
    bool capturing = false;
    std::vector<float> capture;
    std::string captureFile; // ZR_AUDIO_CAPTURE
};

// The virtual device is driven from the user-interface thread; the mutex only keeps a test
// thread that reads the capture from tearing it.
std::mutex g_mutex;
Device g_device;

// Called with g_mutex held. Requests are split to fit the block: 1200 frames become 512, 512 and
// 176.
void RenderFrames(uint64_t frames) {
    float block[2 * kPlAudioBufferFrames];
    while (frames > 0) {
        const int n = int(std::min<uint64_t>(frames, kPlAudioBufferFrames));
        // Cleared first, so frames the source leaves untouched are silence.
        std::memset(block, 0, sizeof(float) * 2 * size_t(n));
        g_device.render(g_device.user, block, n);
        // A capture that cannot grow misses the block; the sound still plays.
        if (g_device.capturing) {
            // Counted in floats, two to a frame. The min keeps the unsigned subtraction from going
            // below zero.
            const size_t room = kPlAudioCaptureLimit * 2 - std::min(g_device.capture.size(), kPlAudioCaptureLimit * 2);
            TryGrowing([&] {
                g_device.capture.insert(g_device.capture.end(), block, block + std::min(room, size_t(2 * n)));
            });
        }
        // Counted even when the capture missed the block, so rendering stays in step with the
        // clock.
        g_device.rendered += uint64_t(n);
        frames -= uint64_t(n);
    }
}

// Worked out from the whole time since opening, so rounding does not add up: 5 ms gives 220
// frames, 10 ms gives 441.
uint64_t DueFrames() {
    const uint64_t ms = PlTimeMs64() - g_device.openedAt;
    return ms * uint64_t(g_device.format.rate) / 1000;
}

// Clamped first, since a louder sample would not fit 16 bits. 1.0 becomes 32767, -1.0 becomes
// -32767.
int16_t ToPcm16(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    return int16_t(v * 32767.0f);
}

// Lowest byte first: 44100 (0xAC44) in four bytes is 44 AC 00 00.
void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

} // namespace

bool PlAudioOpen(PlAudioRender render, void* user, PlAudioFormat* format) {
    std::lock_guard lock(g_mutex);
    if (g_device.open || !render) return false;
    g_device = Device{};
    g_device.render = render;
    g_device.user = user;
    g_device.format.rate = kPlAudioRate;
    g_device.format.bufferFrames = kPlAudioBufferFrames;
    // A real window gets the real device; headless, or when no sound card opens, the virtual one.
    if (!PlIsHeadless()) {
        g_device.real = pl::OpenSdlAudio(render, user, &g_device.format);
        // Static, so the message appears once per process however often the device is reopened.
        static bool told = false;
        if (!g_device.real && !told) {
            told = true;
            std::fprintf(stderr, "No sound device opens: the application plays without sound.\n");
        }
    }
    g_device.format.real = g_device.real;
    g_device.open = true;
    g_device.openedAt = PlTimeMs64();
    if (const char* file = std::getenv("ZR_AUDIO_CAPTURE"); file && *file && !g_device.real)
        g_device.capturing = TryGrowing([&] { g_device.captureFile = file; });
    if (format) *format = g_device.format;
    return true;
}

void PlAudioClose() {
    std::lock_guard lock(g_mutex);
    if (!g_device.open) return;
    if (g_device.real) {
        pl::CloseSdlAudio();
    } else {
        // Renders what is due up to this moment, so the capture written below reaches the closing
        // time.
        const uint64_t due = DueFrames();
        if (due > g_device.rendered) RenderFrames(due - g_device.rendered);
    }
    // Depends on the file name alone: after PlAudioCaptureStop, what was kept is still written.
    if (!g_device.captureFile.empty() &&
        !PlAudioWriteWav(g_device.captureFile.c_str(), g_device.capture.data(), g_device.capture.size() / 2,
                         g_device.format.rate))
        std::fprintf(stderr, "audio capture: cannot write %s\n", g_device.captureFile.c_str());
    g_device = Device{};
}

bool PlAudioIsOpen() {
    std::lock_guard lock(g_mutex);
    return g_device.open;
}

PlAudioFormat PlAudioCurrentFormat() {
    std::lock_guard lock(g_mutex);
    return g_device.format;
}

void PlAudioCatchUp() {
    std::lock_guard lock(g_mutex);
    if (!g_device.open || g_device.real) return;
    const uint64_t due = DueFrames();
    // rendered can be ahead of due after PlAudioRenderAhead; the test keeps the unsigned
    // difference from wrapping.
    if (due > g_device.rendered) RenderFrames(due - g_device.rendered);
}

void PlAudioRenderAhead(int frames) {
    std::lock_guard lock(g_mutex);
    if (!g_device.open || g_device.real || frames <= 0) return;
    const uint64_t due = DueFrames();
    if (due > g_device.rendered) RenderFrames(due - g_device.rendered);
    RenderFrames(uint64_t(frames));
}

void PlAudioCaptureStart() {
    std::lock_guard lock(g_mutex);
    g_device.capture.clear();
    g_device.capturing = true;
}

void PlAudioCaptureStop() {
    std::lock_guard lock(g_mutex);
    g_device.capturing = false;
}

std::vector<float> PlAudioCaptured() {
    // Must come before the lock: it takes the same mutex, which is not recursive.
    PlAudioCatchUp();
    std::lock_guard lock(g_mutex);
    return g_device.capture;
}

bool PlAudioWriteWav(const char* nativePath, const float* interleaved, size_t frames, int rate) {
    // The limit of 268435455 frames keeps the data size and the header's sums within 32 bits.
    if (!nativePath || frames > 0x3FFFFFFF / 4) return false;
    const uint32_t dataBytes = uint32_t(frames * 4);
    std::string out, temporary;
    const bool made = TryGrowing([&] {
        out.reserve(44 + dataBytes);
        out += "RIFF";
        // The file's size without its first eight bytes: 44 + dataBytes - 8.
        PutLe(out, 36 + dataBytes, 4);
        out += "WAVEfmt ";
        PutLe(out, 16, 4);
        PutLe(out, 1, 2); // PCM
        PutLe(out, 2, 2);
        PutLe(out, uint32_t(rate), 4);
        // Bytes per second, 176400 at 44100 Hz; then bytes per frame and bits per sample.
        PutLe(out, uint32_t(rate) * 4, 4);
        PutLe(out, 4, 2);
        PutLe(out, 16, 2);
        out += "data";
        PutLe(out, dataBytes, 4);
        for (size_t i = 0; i < frames * 2; ++i) PutLe(out, uint16_t(ToPcm16(interleaved[i])), 2);
        // Written whole into a new file beside the target, then moved over it.
        temporary = std::string(nativePath) + ".part";
    });
    if (!made) return false;
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first: buffered bytes may fail to reach the file only there, and the file must
    // be closed before it is renamed or removed.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), nativePath) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
