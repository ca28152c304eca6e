#pragma once
// What the writer and the loader of saved positions share: naming the file, the counts both
// compare, the messages, and the serialisers of each object kind's own data.
#include "extension-interface/FrameRunState.h"
#include "player/saves/PositionCodec.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsMemoryWriteFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;

// "Application Position": lists both extensions the format has been saved under, and names
// without one get the first.
inline constexpr const char* kPositionFilter = "Application Position|*.zrp;*.zrs";
inline constexpr const char* kPositionExtension = "zrp";

// A name from the application's events (not from the person at the dialog) stays inside the
// application's folder: absolute names, drive letters and ".." parts are refused. Answers the
// player path, or false.
bool ConfinedPositionPath(const AppRecord* app, const std::string& name, std::string* path);
// The frame's object definitions of kind 2 or more (the built-in object kinds and extensions).
uint32_t CountPositionDefinitions(AppRecord* app);
// Writes the playing frame's position from where the handle stands, gathered in memory and
// written with one call; false on a failed write (no message, no record of a save).
bool WritePositionTo(FrameRunState* frameRunState, ZsInputFile file);
// The same position into memory; false (and no bytes) when it cannot be written. With strings,
// for a copy the player reads back itself, string values are written with their texts (type 1
// and a u16-counted text), which no file holds.
bool WritePositionToMemory(FrameRunState* frameRunState, ZsByteVector* bytes, bool strings);
// A message box captioned with the application's name, owned by the frame window.
void ShowPositionMessage(FrameRunState* frameRunState, const char* text);

