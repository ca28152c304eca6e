// The SDL2 audio device behind platform/AudioDevice.h.
#include "platform/AudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

namespace pl {

namespace {
SDL_AudioDeviceID g_deviceId = 0;
PlAudioRender g_render = nullptr;
void* g_user = nullptr;

// The system's sound layer writes lines of its own to standard error for each device it cannot
// open; while the devices are tried those lines go nowhere (the player says in one line what it
// does without one).
using SoundLayerErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void DropSoundLayerError(const char*, int, const char*, int, const char*, ...) {}

class QuietSoundLayer {
public:
    QuietSoundLayer() {
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library_) set_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (set_) set_(DropSoundLayerError);
    }
    ~QuietSoundLayer() {
        if (set_) set_(nullptr); // its own lines again, for a device that opened
        if (library_) dlclose(library_);
    }
    QuietSoundLayer(const QuietSoundLayer&) = delete;
    QuietSoundLayer& operator=(const QuietSoundLayer&) = delete;

private:
    using SetHandler = int (*)(SoundLayerErrorHandler);
    void* library_ = nullptr;
    SetHandler set_ = nullptr;
};

void Callback(void*, Uint8* stream, int bytes) {
    const int frames = bytes / int(2 * sizeof(float));
    SDL_memset(stream, 0, size_t(bytes));
    g_render(g_user, reinterpret_cast<float*>(stream), frames);
}
} // namespace

bool OpenSdlAudio(PlAudioRender render, void* user, PlAudioFormat* format) {
    QuietSoundLayer quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_render = render;
    g_user = user;
    SDL_AudioSpec want{}, have{};
    want.freq = kPlAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kPlAudioBufferFrames;
    want.callback = Callback;
    // Rate, format and channels are ours; SDL converts for the card when it differs.
    g_deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (g_deviceId == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    format->rate = have.freq;
    format->bufferFrames = have.samples;
    SDL_PauseAudioDevice(g_deviceId, 0);
    return true;
}

void CloseSdlAudio() {
    if (g_deviceId == 0) return;
    SDL_CloseAudioDevice(g_deviceId); // waits for the callback to return
    g_deviceId = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace pl
