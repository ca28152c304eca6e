#pragma once
// The input recorder of a frame: loop by loop, the keyboard state, the player controls, the
// mouse position and the mouse-button messages go into a stream that is written to a file at
// the frame's end, behind the frame's random seed; played back, the same stream feeds the loop
// step and the keyboard routines in place of the devices, so that the frame runs as recorded.
//
// Recording file: u16 (little-endian) random seed, then records, each a code byte:
//   0 end of the recording, 1 end of a loop, 2 k key k went down, 3 k key k went up,
//   4 c1 c2 c3 c4 the controls of players 1 to 4, 5 xh xl yh yl the mouse position (16-bit
//   signed, high byte first, frame-window client coordinates), 6 b the mouse-button message
//   0x200 + b reached the frame.
// Within a loop: the loop's mouse-button messages (each behind the pointer's position when that
// moved), then key changes in ascending key order, the controls, the mouse, 1.
#include "platform/Window.h"

#include <cstdint>

struct FrameRunState;

// Input modes of the frame run state.
inline constexpr uint16_t kInputLive = 0, kInputRecording = 1, kInputPlaying = 2;

namespace RecordCode {
inline constexpr uint8_t kEnd = 0, kEndOfLoop = 1, kKeyDown = 2, kKeyUp = 3, kControls = 4, kMouse = 5,
                         kMouseMessage = 6;
} // namespace RecordCode

inline constexpr uint32_t kRecordStreamStep = 1024;
// The longest stream recorded or played: hours of loops with input in each. A recording stops
// growing there; a longer file is not read (its length is known before anything is allocated).
inline constexpr uint32_t kRecordMaxStream = uint32_t(64) << 20;

struct InputRecorder {
    FrameRunState* owner;
    // Recording: the keyboard state read this loop (bit 7 down); playing: 1 down, 0 up.
    uint8_t keyTable[256];
    uint8_t previousKeys[256];
    uint8_t* stream;
    uint32_t capacity; // playing: the stream's length
    uint32_t position;
    uint8_t controls[4];
    int32_t mouseX, mouseY; // frame-window client coordinates
    uint16_t seed;
    uint16_t reserved;
    char* fileName; // owned
    int32_t recording;
};

// Owner stored, name copied (none: null), no stream, not recording. False when the name
// cannot be copied.
bool InitInputRecorder(InputRecorder* recorder, FrameRunState* owner, const char* fileName);
// A first stream of 1024 bytes (none: nothing is recorded), key tables, controls and mouse
// cleared, the owner's random seed kept. Starting again drops what was recorded.
void StartRecording(InputRecorder* recorder);
// While recording: code 0 is appended and the file written whole (a failed write leaves the file
// that was there). Then the name and the stream are freed.
void StopRecorder(InputRecorder* recorder);
// Reads the recorder's file for playback; its seed becomes the owner's random seed. 1, or 0
// when the file cannot be opened or read, holds no seed or a stream longer than kRecordMaxStream
// (no stream is kept then).
int LoadRecording(InputRecorder* recorder);

// One loop of input, at the start of each loop but the frame's first.
void RecordInputLoop(InputRecorder* recorder);
void PlayInputLoop(InputRecorder* recorder);
// A mouse-button message (0x201 to 0x209) that reached the frame while recording.
void RecordKeyMessage(InputRecorder* recorder, uint32_t message);

// Player 1's control byte in the low byte.
uint32_t GetRecordedControls(const InputRecorder* recorder);
// -1 when the played keyboard has the key down, else 0.
int IsRecordedKeyDown(const InputRecorder* recorder, int virtualKey);
// The system cursor moved to the played position (on the owner's frame window).
void PlaceRecordedCursor(InputRecorder* recorder);
void GetRecordedMousePosition(const InputRecorder* recorder, PlPoint* point);

// The frame's side. Recording starts with the frame when its flags ask for it (the set-up runs
// twice: the second start begins afresh, with the seed the loops start from); playback starts
// through the storyboard, only while the frame has no recorder; the recorder is stopped and
// deleted with the run state.
void StartFrameRecording(FrameRunState* frameRunState);
void StartRecordingPlayback(FrameRunState* frameRunState, const char* fileName);
void FinishFrameRecorder(FrameRunState* frameRunState);
// The mouse-button handling tells each button that reached the frame (the code the events see:
// 0 left, 1 middle, 2 right, + 0x100 double click); recorded while the frame records.
void RecordMouseButton(FrameRunState* frameRunState, uint16_t button);
// A key as the keyboard routines see it: played back while the frame plays a recording, else
// the player's key state.
bool FrameKeyDown(FrameRunState* frameRunState, int virtualKey);
