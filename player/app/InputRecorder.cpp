#include "player/app/InputRecorder.h"

#include "base/BigEndian.h"
#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerControls.h"
#include "zrvs2/ZsFile.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint8_t kKeyDownBit = 0x80, kKeyToggledBit = 0x01;
constexpr uint32_t kFirstMouseMessage = kPlMsgLButtonDown, kLastMouseMessage = kPlMsgMButtonDoubleClick;
constexpr size_t kSeedBytes = 2;

bool IsMouseButtonMessage(uint32_t message) {
    return message >= kFirstMouseMessage && message <= kLastMouseMessage;
}

void EndPlayback(InputRecorder* r) {
    if (r->owner && r->owner->recorderMode == kInputPlaying) r->owner->recorderMode = kInputLive;
}

// Room for a record; the stream grows by one step at a time. A stream that cannot grow ends the
// frame's recording, and what it holds is still written at the end.
bool Reserve(InputRecorder* r, uint32_t bytes) {
    if (!r->stream) return false;
    if (r->capacity - r->position >= bytes) return true;
    const uint64_t grown = uint64_t(r->capacity) + kRecordStreamStep;
    if (grown > kRecordMaxStream || !ReallocWithRetry(size_t(grown), &r->stream)) {
        if (r->owner && r->owner->recorderMode == kInputRecording) r->owner->recorderMode = kInputLive;
        return false;
    }
    r->capacity = uint32_t(grown);
    return true;
}

bool Append(InputRecorder* r, std::initializer_list<uint8_t> record) {
    const auto size = uint32_t(record.size());
    if (!Reserve(r, size)) return false;
    std::memcpy(r->stream + r->position, record.begin(), size);
    r->position += size;
    return true;
}

// Each coordinate as a 16-bit signed value, high byte first: the one big-endian field of the
// recording, read back with base/BigEndian.h.
bool AppendMouse(InputRecorder* r, PlPoint p) {
    const auto x = uint16_t(p.x), y = uint16_t(p.y);
    return Append(r, {RecordCode::kMouse, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
}

// The cursor in the frame window's client coordinates.
PlPoint ClientCursor(const FrameRunState* s) {
    PlPoint p{};
    PlGetCursorPos(&p);
    if (s->frameWindow) PlScreenToClient(s->frameWindow, &p);
    return p;
}

// The position moves first when it is not the one last recorded.
bool RecordMouse(InputRecorder* r, PlPoint p) {
    if (p.x == r->mouseX && p.y == r->mouseY) return true;
    r->mouseX = p.x;
    r->mouseY = p.y;
    return AppendMouse(r, p);
}

// The keyboard state, as the key messages taken so far left it.
void ReadKeyboard(uint8_t (&keys)[256]) {
    keys[0] = 0;
    for (int k = 1; k < 256; ++k) {
        const auto state = uint16_t(PlGetKeyState(k));
        keys[k] = uint8_t(((state & 0x8000) ? kKeyDownBit : 0) | (state & kKeyToggledBit));
    }
}

// Bytes after the code: unknown codes have none and are skipped one byte at a time.
uint32_t RecordSize(uint8_t code) {
    switch (code) {
        case RecordCode::kKeyDown:
        case RecordCode::kKeyUp:
        case RecordCode::kMouseMessage: return 2;
        case RecordCode::kControls:
        case RecordCode::kMouse: return 5;
        default: return 1;
    }
}

// The played message reaches the frame's window as a live one does.
void SendMouseMessage(FrameRunState* s, uint8_t low) {
    PlWindow* window = s->frameWindow ? s->frameWindow : s->mainWindow;
    if (window) PlSendMessage(window, 0x200 + unsigned(low), 0, 0);
}

bool WriteRecordingFile(const InputRecorder* r) {
    uint8_t* file = nullptr;
    const size_t size = kSeedBytes + r->position;
    if (!AllocWithRetry(size, &file)) return false;
    byte_order::StoreU16(file, r->seed);
    std::memcpy(file + kSeedBytes, r->stream, r->position);
    const bool written = PlWriteWholeFile(r->fileName, file, size);
    FreeAndClear(&file);
    return written;
}

InputRecorder* NewRecorder(FrameRunState* s, const char* fileName) {
    InputRecorder* r = nullptr;
    if (!AllocZeroedWithRetry(sizeof(InputRecorder), &r)) return nullptr;
    if (!InitInputRecorder(r, s, fileName)) FreeAndClear(&r);
    return r;
}

// The event's button code and the message it came from.
uint32_t ButtonMessage(uint16_t button) {
    switch (button) {
        case 0: return kPlMsgLButtonDown;
        case 1: return kPlMsgMButtonDown;
        case 2: return kPlMsgRButtonDown;
        case 0x100: return kPlMsgLButtonDoubleClick;
        case 0x101: return kPlMsgMButtonDoubleClick;
        case 0x102: return kPlMsgRButtonDoubleClick;
        default: return 0;
    }
}

} // namespace

bool InitInputRecorder(InputRecorder* recorder, FrameRunState* owner, const char* fileName) {
    std::memset(recorder, 0, sizeof *recorder);
    recorder->owner = owner;
    if (!fileName) return true;
    const size_t length = std::strlen(fileName);
    if (!AllocWithRetry(length + 1, &recorder->fileName)) return false;
    std::memcpy(recorder->fileName, fileName, length + 1);
    return true;
}

void StartRecording(InputRecorder* r) {
    FreeAndClear(&r->stream);
    r->capacity = r->position = 0;
    r->recording = 0;
    if (!AllocWithRetry(kRecordStreamStep, &r->stream)) return;
    r->capacity = kRecordStreamStep;
    std::memset(r->keyTable, 0, sizeof r->keyTable);
    std::memset(r->previousKeys, 0, sizeof r->previousKeys);
    std::memset(r->controls, 0, sizeof r->controls);
    r->mouseX = r->mouseY = 0;
    r->seed = r->owner ? r->owner->randomSeed : 0;
    r->recording = 1;
}

void StopRecorder(InputRecorder* r) {
    if (r->recording && r->stream && r->fileName) {
        // Without room for the end code the file ends there, which a playback reads the same way.
        if (Reserve(r, 1)) r->stream[r->position++] = RecordCode::kEnd;
        WriteRecordingFile(r); // a failed write leaves the previous file; the frame ends anyway
    }
    r->recording = 0;
    FreeAndClear(&r->fileName);
    FreeAndClear(&r->stream);
    r->capacity = r->position = 0;
}

int LoadRecording(InputRecorder* r) {
    FreeAndClear(&r->stream);
    r->capacity = r->position = 0;
    r->recording = 0;
    if (!r->fileName) return 0;
    const ZsInputFile file = ZsFileOpen(r->fileName, 0);
    if (file == kZsNoFile) return 0;
    // The seed at least, and a stream no longer than a recording may be.
    const int64_t size = ZsFileSize(file);
    bool ok = size >= int64_t(kSeedBytes) && uint64_t(size) - kSeedBytes <= kRecordMaxStream;
    uint8_t seed[kSeedBytes] = {};
    ok = ok && ZsFileRead(file, seed, kSeedBytes) == 0;
    const auto length = ok ? uint32_t(uint64_t(size) - kSeedBytes) : 0;
    uint8_t* stream = nullptr;
    ok = ok && AllocWithRetry(length ? length : 1, &stream) && ZsFileRead(file, stream, length) == 0;
    ZsFileClose(file);
    if (!ok) {
        FreeAndClear(&stream);
        return 0;
    }
    r->stream = stream;
    r->capacity = length;
    std::memset(r->keyTable, 0, sizeof r->keyTable);
    std::memset(r->controls, 0, sizeof r->controls);
    r->mouseX = r->mouseY = 0;
    r->seed = byte_order::LoadU16(seed);
    if (r->owner) r->owner->randomSeed = r->seed;
    return 1;
}

void RecordInputLoop(InputRecorder* r) {
    FrameRunState* s = r->owner;
    if (!s || !r->recording) return;
    // The loop step takes the controls read here, in the first loop too.
    ReadPlayerControls(s);
    if (s->loopCount <= 1) return;
    ReadKeyboard(r->keyTable);
    for (int k = 0; k < 256; ++k) {
        if (!((r->keyTable[k] ^ r->previousKeys[k]) & kKeyDownBit)) continue;
        const uint8_t code = (r->keyTable[k] & kKeyDownBit) ? RecordCode::kKeyDown : RecordCode::kKeyUp;
        if (!Append(r, {code, uint8_t(k)})) return;
    }
    std::memcpy(r->previousKeys, r->keyTable, sizeof r->previousKeys);
    if (std::memcmp(r->controls, s->playerControls, sizeof r->controls) != 0) {
        std::memcpy(r->controls, s->playerControls, sizeof r->controls);
        const uint8_t* c = r->controls;
        if (!Append(r, {RecordCode::kControls, c[0], c[1], c[2], c[3]})) return;
    }
    if (!RecordMouse(r, ClientCursor(s))) return;
    Append(r, {RecordCode::kEndOfLoop});
}

void PlayInputLoop(InputRecorder* r) {
    FrameRunState* s = r->owner;
    if (!s || s->loopCount <= 1) return;
    while (s->recorderMode == kInputPlaying) {
        const uint32_t left = r->stream ? r->capacity - r->position : 0;
        const uint8_t* at = r->stream ? r->stream + r->position : nullptr;
        // The end of the stream, or a record cut short by it, ends the playback as code 0 does.
        if (left == 0 || RecordSize(at[0]) > left || at[0] == RecordCode::kEnd) {
            EndPlayback(r);
            return;
        }
        const uint8_t code = at[0];
        r->position += RecordSize(code);
        switch (code) {
            case RecordCode::kEndOfLoop: return;
            case RecordCode::kKeyDown:
            case RecordCode::kKeyUp: r->keyTable[at[1]] = code == RecordCode::kKeyDown ? 1 : 0; break;
            case RecordCode::kControls: std::memcpy(r->controls, at + 1, sizeof r->controls); break;
            case RecordCode::kMouse:
                r->mouseX = int16_t(byte_order::LoadBeU16(at + 1));
                r->mouseY = int16_t(byte_order::LoadBeU16(at + 3));
                break;
            case RecordCode::kMouseMessage:
                // Only the button messages; anything else in the byte is not a message to send.
                if (IsMouseButtonMessage(0x200 + unsigned(at[1]))) SendMouseMessage(s, at[1]);
                break;
            default: break;
        }
    }
}

void RecordKeyMessage(InputRecorder* r, uint32_t message) {
    FrameRunState* s = r->owner;
    if (!s || !r->recording || s->recorderMode != kInputRecording || !IsMouseButtonMessage(message)) return;
    // The click is played where it happened: the pointer's move since the loop began goes first.
    if (!RecordMouse(r, ClientCursor(s))) return;
    Append(r, {RecordCode::kMouseMessage, uint8_t(message & 0xFF)});
}

uint32_t GetRecordedControls(const InputRecorder* r) {
    return byte_order::LoadU32(r->controls);
}

int IsRecordedKeyDown(const InputRecorder* r, int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return r->keyTable[virtualKey] ? -1 : 0;
}

void PlaceRecordedCursor(InputRecorder* r) {
    PlPoint p{r->mouseX, r->mouseY};
    if (r->owner && r->owner->frameWindow) PlClientToScreen(r->owner->frameWindow, &p);
    PlSetCursorPos(p.x, p.y);
}

void GetRecordedMousePosition(const InputRecorder* r, PlPoint* point) {
    *point = {r->mouseX, r->mouseY};
}

void StartFrameRecording(FrameRunState* s) {
    if (s->recorder) {
        if (s->recorderMode == kInputRecording) {
            StartRecording(s->recorder);
            if (!s->recorder->recording) s->recorderMode = kInputLive;
        }
        return;
    }
    s->recorderMode = kInputLive;
    const FrameDefinition* frame = s->frame;
    // Without a file name there is nowhere to keep a recording: the frame runs unrecorded.
    if (!frame || !(frame->header.flags & FrameFlags::kRecordInput) || frame->recordingFile.empty()) return;
    s->recorder = NewRecorder(s, frame->recordingFile.c_str());
    if (!s->recorder) return;
    StartRecording(s->recorder);
    if (s->recorder->recording) s->recorderMode = kInputRecording;
}

void StartRecordingPlayback(FrameRunState* s, const char* fileName) {
    if (!s || s->recorder) return;
    s->recorder = NewRecorder(s, fileName);
    if (s->recorder && LoadRecording(s->recorder)) s->recorderMode = kInputPlaying;
}

void FinishFrameRecorder(FrameRunState* s) {
    if (s->recorder) StopRecorder(s->recorder);
    FreeAndClear(&s->recorder);
    s->recorderMode = kInputLive;
}

void RecordMouseButton(FrameRunState* s, uint16_t button) {
    if (s && s->recorder && s->recorderMode == kInputRecording)
        RecordKeyMessage(s->recorder, ButtonMessage(button));
}

bool FrameKeyDown(FrameRunState* s, int virtualKey) {
    if (s->recorder && s->recorderMode == kInputPlaying)
        return IsRecordedKeyDown(s->recorder, virtualKey) != 0;
    return GetPlayerKeyState(s, virtualKey) < 0;
}
