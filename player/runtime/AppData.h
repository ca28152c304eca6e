#pragma once
// Application-wide data: player controls and names, lives and scores, global values and
// strings, and how a sub-application shares them with its ancestors.
#include "extension-interface/ValueRecord.h"

#include <cstddef>
#include <cstdint>

struct AppRecord;

// Global values and strings are numbered from 0; indexes from expressions are limited so that
// a stray number cannot ask for gigabytes.
constexpr int32_t kMaxGlobalEntries = 1 << 16;

// Checks the layout of a global values block (u16 count, count 4-byte slots, count type
// bytes) and of a global strings block (u32 count, count zero-terminated texts).
bool IsValidGlobalValuesBlock(const uint8_t* block, size_t size);
bool IsValidGlobalStringsBlock(const uint8_t* block, size_t size);

// The player's control type of one player is keyboard (5) when its joystick does not answer.
void InitJoystick(AppRecord* app, int player, int joystickId);
// At each application start: player data from the header, or the ancestor's when shared.
void InitAppGlobalData(AppRecord* app);
// With all, the kept blocks go too. Data shared with an ancestor is never freed here.
void ReleaseGlobalData(AppRecord* app, bool all);

// The application whose table is used: up the parent links while the data is shared.
AppRecord* GlobalValuesOwner(AppRecord* app);
AppRecord* GlobalStringsOwner(AppRecord* app);

// A negative index, one past the limit, or a failed growth answers integer 0; an index past
// the table grows it first.
ValueRecord GetGlobalValue(AppRecord* app, int32_t index);
// Integers and doubles are stored; a value of any other type leaves the entry as it was.
void SetGlobalValue(AppRecord* app, int32_t index, const ValueRecord& value);
bool GrowGlobalValues(AppRecord* app, int32_t count);
// "" outside the table or for an entry without text. The text stays valid until the entry is
// set again.
const char* GetGlobalString(AppRecord* app, int32_t index);
// A null text is "". The text may be the entry's own current text.
void SetGlobalString(AppRecord* app, int32_t index, const char* text);
