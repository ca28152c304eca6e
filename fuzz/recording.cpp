// The recording reader over any file: what loads is played loop by loop to its end, as a frame
// plays it, with every key, the controls and the pointer read back each loop. A read past the
// stream, a key outside the table or a playback that never ends is a finding.
#include "extension-interface/FrameRunState.h"
#include "fuzz/InputFile.h"
#include "platform/Files.h"
#include "player/app/InputRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zrfuzz::InputAsFile("fuzz-recording", data, size);
    if (path.empty()) return 0;
    static FrameRunState state; // no windows: played button messages go nowhere
    state.recorderMode = kInputLive;
    state.loopCount = 1;
    InputRecorder recorder;
    if (!InitInputRecorder(&recorder, &state, PlPlayerPath(path).c_str())) return 0;
    if (LoadRecording(&recorder)) {
        state.recorderMode = kInputPlaying;
        // Each loop takes at least one byte, so the stream's length bounds the loops.
        for (size_t loop = 0; loop <= size && state.recorderMode == kInputPlaying; ++loop) {
            ++state.loopCount;
            PlayInputLoop(&recorder);
            volatile uint32_t seen = GetRecordedControls(&recorder);
            for (int key = 0; key < 256; ++key) seen = seen + uint32_t(IsRecordedKeyDown(&recorder, key));
            PlPoint point;
            GetRecordedMousePosition(&recorder, &point);
            seen = seen + uint32_t(point.x) + uint32_t(point.y);
        }
        if (state.recorderMode == kInputPlaying) std::abort(); // a playback past its stream
    }
    StopRecorder(&recorder);
    return 0;
}
