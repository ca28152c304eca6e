#pragma once
// The audio device: a stereo stream of 32-bit float frames that one source (the services
// library's mixer) renders on demand.
//
// Two devices stand behind this one interface:
// - the SDL2 audio device, when the SDL2 backend runs and a device opens: a thread of SDL's own
//   asks the source for each buffer;
// - the virtual device otherwise (headless, or no sound card): nothing is heard; the source is
//   asked, on the calling thread, for every frame due by the clock (virtual headless) whenever
//   PlAudioCatchUp runs, so that what plays lines up with the clock exactly. What it renders can
//   be captured, for tests and for ZR_AUDIO_CAPTURE.
//
// Environment:
//   ZR_AUDIO_CAPTURE=<file.wav>  the virtual device captures from its opening, and its capture
//                                is written there as a 16-bit stereo WAV when it closes.
#include <cstddef>
#include <cstdint>
#include <vector>

// Fills frames * 2 interleaved floats (left, right). Called from SDL's audio thread (real device)
// or from the caller of PlAudioCatchUp (virtual device): the source guards its own state.
using PlAudioRender = void (*)(void* user, float* interleaved, int frames);

struct PlAudioFormat {
    int rate = 44100;
    int bufferFrames = 512; // frames per request of the device
    bool real = false;      // false for the virtual device
};

inline constexpr int kPlAudioRate = 44100;
inline constexpr int kPlAudioBufferFrames = 512; // 11.6 ms at 44.1 kHz

// Opens the device for a source; false when one is already open or render is null.
bool PlAudioOpen(PlAudioRender render, void* user, PlAudioFormat* format);
// Stops the device; the source is not called any more once this returns.
void PlAudioClose();
bool PlAudioIsOpen();
PlAudioFormat PlAudioCurrentFormat();

// Virtual device: renders every frame due by the clock since the device opened. Must not be
// called with the source's own lock held. Does nothing on the real device.
void PlAudioCatchUp();
// Virtual device: renders frames at once, as if that much time had passed (tests and
// benchmarks that need audio without moving the clock); the clock's due count moves on with it.
void PlAudioRenderAhead(int frames);

// Capture of the virtual device (interleaved stereo floats). Starting drops what was kept. At
// most kPlAudioCaptureLimit frames are kept; later frames are rendered but not kept.
inline constexpr size_t kPlAudioCaptureLimit = size_t(kPlAudioRate) * 600;
void PlAudioCaptureStart();
void PlAudioCaptureStop();
// Catches up, then answers the frames captured so far.
std::vector<float> PlAudioCaptured();

// Writes interleaved stereo floats as a 16-bit PCM WAV file (native path); false on failure.
bool PlAudioWriteWav(const char* nativePath, const float* interleaved, size_t frames, int rate);
