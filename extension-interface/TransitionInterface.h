#pragma once
// Transition plug-ins: ".dll" files in the player's plug-in folder exporting CreateTransition.
// The player asks one for a transition object, prepares the two pictures the transition goes
// between, starts it with a duration, then steps it (one step per frame period) until it
// reports that it has finished, and ends and destroys it. Both sides compile against this
// header; what the identifier and the parameter data mean is the plug-in's own business.
#include <cstddef>
#include <cstdint>

struct ZsSurface;

inline constexpr char kCreateTransitionExport[] = "CreateTransition";

// A changed rectangle of the destination, right and bottom exclusive. A step hands back a list
// ended by an all-zero rectangle, or null when the whole destination changed.
struct TransitionRect {
    int32_t left, top, right, bottom;
};

// Capability bits.
namespace TransitionCaps {
// The start and end pictures must be real copies of the frame's pixels.
inline constexpr uint32_t kPictureCopies = 0x04;
} // namespace TransitionCaps

// Step modes: in (fade-in, appearing object) or out (fade-out, disappearing object), plus a
// bit for an object drawn with transparency (its transparent pixels are 0).
namespace TransitionMode {
inline constexpr int32_t kIn = 1;
inline constexpr int32_t kOut = 2;
inline constexpr int32_t kTransparent = 4;
} // namespace TransitionMode

struct TransitionObject;

// The object's routines, each called with the object first. The slots keep their numbers
// (pointer-sized slots from 0); the player calls only those named here, the others are the
// plug-in's to use or leave null.
struct TransitionRoutines {
    void (*destroy)(TransitionObject* transition); // 0: frees the object
    void* slots1to3[3];
    uint32_t (*capabilities)(TransitionObject* transition); // 4: TransitionCaps
    void* slots5to7[3];
    // 8: duration in milliseconds of the clock the player runs on (platform/Clock.h).
    int32_t (*start)(TransitionObject* transition, int32_t duration);
    // 9: draws the current state into destination (same size as both pictures); *changed gets
    // the list of changed rectangles (owned by the plug-in, valid until the next call) or null.
    int32_t (*step)(TransitionObject* transition, ZsSurface* destination, ZsSurface* startPicture,
                    ZsSurface* endPicture, int32_t mode, const TransitionRect** changed);
    int32_t (*end)(TransitionObject* transition);      // 10
    int32_t (*finished)(TransitionObject* transition); // 11: non-zero once the end picture was drawn
};
static_assert(offsetof(TransitionRoutines, capabilities) == 4 * sizeof(void*));
static_assert(offsetof(TransitionRoutines, start) == 8 * sizeof(void*));
static_assert(offsetof(TransitionRoutines, finished) == 11 * sizeof(void*));

// Every transition object starts with its routine table.
struct TransitionObject {
    const TransitionRoutines* routines;
};

// reserved is null; parameters points at parameterSize bytes of the transition's stored data
// (null when there are none), valid only during the call. Null when no object could be made.
using CreateTransitionRoutine = TransitionObject* (*)(void* reserved, uint32_t identifier,
                                                      const uint8_t* parameters, uint32_t parameterSize);
