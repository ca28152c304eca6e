// The SDL2 audio device behind platform/AudioDevice.h.
#include "platform/AudioDevice.h"

#include <SDL.h>

namespace pl {

namespace {
SDL_AudioDeviceID g_deviceId = 0;
PlAudioRender g_render = nullptr;
void* g_user = nullptr;

void Callback(void*, Uint8* stream, int bytes) {
    const int frames = bytes / int(2 * sizeof(float));
    SDL_memset(stream, 0, size_t(bytes));
    g_render(g_user, reinterpret_cast<float*>(stream), frames);
}
} // namespace

bool OpenSdlAudio(PlAudioRender render, void* user, PlAudioFormat* format) {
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
