#pragma once
// Transition plug-ins and the transition objects they make. A transition record (stored in the
// frame chunks 0x333B and 0x333C, and in an object's properties) names a plug-in, an identifier,
// a duration, a plain colour and the transition's parameter data; the plug-in is loaded the
// first time a record names it, by base name from the player's plug-in folders, and stays loaded
// until the player ends.
#include "extension-interface/TransitionInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A transition record read from its stored bytes: offsets inside it are relative to it.
struct TransitionRecord {
    uint32_t identifier = 0;
    int32_t duration = 0; // milliseconds
    uint32_t flags = 0;   // TransitionRecordFlags
    uint32_t colour = 0;  // colour value, red in the low byte
    std::string_view pluginName;
    const uint8_t* parameters = nullptr;
    uint32_t parameterSize = 0;
};
namespace TransitionRecordFlags {
// Fade-in and appearing transitions start from the colour; fade-out and disappearing ones end at it.
inline constexpr uint32_t kPlainColour = 0x01;
} // namespace TransitionRecordFlags
inline constexpr size_t kTransitionRecordFixedSize = 32;

// False when the bytes do not hold what the record's offsets say: too short, a name that is
// empty, starts outside or is not terminated inside, parameter data that runs past the end.
bool ReadTransitionRecord(const uint8_t* bytes, size_t size, TransitionRecord* record);

// The plug-in's CreateTransition, loading it when no plug-in of that name (".dll" forced on a
// copy of it, letters compared without regard to case) is loaded yet. Null after message 13
// (not found, or a name with a folder part, a drive or "..") or 21 (cannot be loaded), or for a
// module without the export (no message).
CreateTransitionRoutine LoadTransitionPlugin(std::string_view name);
// Number of plug-ins loaded.
size_t TransitionPluginCount();
void FreeTransitionPlugins();

// The transition object of a record, from its plug-in; null when the plug-in cannot be had,
// makes none, or hands back an object whose routine table lacks a routine the player calls.
TransitionObject* CreateTransitionObject(const TransitionRecord& record);

// Calls through the object's table (checked when the object was made).
uint32_t TransitionCapabilities(TransitionObject* transition);
void StartTransition(TransitionObject* transition, int32_t duration);
// Steps into destination; *changed gets the list of changed rectangles (null: all).
void StepTransition(TransitionObject* transition, ZsSurface* destination, ZsSurface* startPicture,
                    ZsSurface* endPicture, int32_t mode, const TransitionRect** changed);
bool TransitionFinished(TransitionObject* transition);
void EndTransition(TransitionObject* transition);
void DestroyTransition(TransitionObject* transition);

// Walks a changed-rectangle list as a plug-in handed it: at most kMaxChangedRects rectangles,
// each cut to the bounds (width x height); visit gets the non-empty ones. False for a null list
// (the whole area changed).
inline constexpr int kMaxChangedRects = 4096;
template <class Visit>
bool ForEachChangedRect(const TransitionRect* list, int32_t width, int32_t height, Visit visit) {
    if (!list) return false;
    for (int i = 0; i < kMaxChangedRects; ++i) {
        const TransitionRect& r = list[i];
        if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
        const int32_t left = r.left < 0 ? 0 : r.left, top = r.top < 0 ? 0 : r.top;
        const int32_t right = r.right > width ? width : r.right, bottom = r.bottom > height ? height : r.bottom;
        if (left < right && top < bottom) visit(TransitionRect{left, top, right, bottom});
    }
    return true;
}
