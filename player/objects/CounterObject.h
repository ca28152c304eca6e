#pragma once
// The counter (kind 7), score (5) and lives (6) objects: one record, CounterObject, after the
// object's header and blocks, and one set of kind routines. A counter holds its own value
// between a minimum and a maximum; a score or lives object shows one player's value of the
// application and follows it every loop. The number is shown with digit images, as a bar
// (solid or gradient, optionally growing from the far edge), with an image chosen by the value
// (lives: a row of copies), or as text.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectFontRecord.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ValueRecord.h"
#include "player/events/EventRecords.h"
#include "player/events/RoutineTables.h"
#include "player/objects/KindShared.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/runtime/ObjectKinds.h"

#include <cstdint>

// Integer values of counters, scores and lives, and the players' scores and lives in the
// application record, are kept as their ones' complement; saved positions store that form.
namespace StoredInt {
constexpr int32_t Encode(int32_t value) {
    return ~value;
}
constexpr int32_t Decode(int32_t stored) {
    return ~stored;
}
} // namespace StoredInt

namespace CounterDisplay {
inline constexpr uint16_t kDigits = 1;
inline constexpr uint16_t kVerticalBar = 2;
inline constexpr uint16_t kHorizontalBar = 3;
inline constexpr uint16_t kImages = 4;
inline constexpr uint16_t kText = 5;
} // namespace CounterDisplay

// Where the definition keeps the display data and the counter's values.
namespace CounterProperty {
inline constexpr uint32_t kValues = 10;  // u16 offset: +2 initial, +6 minimum, +10 maximum (i32)
inline constexpr uint32_t kDisplay = 12; // u16 offset of the display data
inline constexpr uint32_t kValuesSize = 14;
// In the display data.
inline constexpr uint32_t kWidth = 4, kHeight = 8, kPlayer = 12, kType = 14, kFormat = 16, kFont = 18;
inline constexpr uint32_t kImageCount = 20, kImages = 22; // also the bar's fill record, bytes 20 to 41
inline constexpr uint32_t kFillType = 20, kColour1 = 30, kColour2 = 34, kFillDirection = 38;
inline constexpr uint32_t kHeaderSize = 20;
inline constexpr uint32_t kFillRecordEnd = 42;
inline constexpr int kDigitImages = 14; // 0 to 9, minus, plus, decimal point, exponent
} // namespace CounterProperty

inline constexpr int32_t kScoreLimit = 999999999;
inline constexpr int kPlayers = 4;

struct ZsInstance;
struct ZsSurface;

// The digit pictures of the value last laid out, so that sizing and drawing a shown value again
// finds its images once. It holds while its key (the value, the format word, the bank and the
// bank images' generation) is the same; nothing of it is saved.
struct CounterDigits {
    static constexpr int kMaxDigits = 24; // longer numbers are laid out each time
    // What every look-up compares comes first, on one cache line.
    bool found, valid; // the pictures of the bank; the layout of the value
    uint8_t count;
    uint16_t format;
    int32_t valueType, storedValue;
    double doubleValue;
    const ZsInstance* bank;
    uint64_t generation;
    const uint8_t* properties; // the definition laid out for: a digits display, its format
    int32_t width, height;
    uint8_t shown[kMaxDigits];                              // the number's characters as indices of images
    const ZsSurface* images[CounterProperty::kDigitImages]; // by character: 0 to 9, - + . e
};

struct CounterObject {
    uint16_t player; // 1 to 4 for scores and lives; 0: follows none
    int32_t shown;   // bar length or shown image index; -1 after creation
    int32_t minimum, maximum;
    double minimumDouble, maximumDouble;
    int32_t valueType;   // ValueType::kInteger (value kept complemented) or kDouble
    int32_t storedValue; // StoredInt form
    double doubleValue;
    int32_t fullWidth, fullHeight;
    int32_t ownFont; // 0: the definition's font
    uint32_t colour1, colour2;
    CounterDigits digits;
};

// Null unless the object is a counter, score or lives object whose record holds a CounterObject.
inline CounterObject* CounterOf(ObjectHeader* object) {
    // Inline: each change of a counter's value asks for it several times.
    if (!object || (object->kind != ObjectKind::kScore && object->kind != ObjectKind::kLives &&
                    object->kind != ObjectKind::kCounter))
        return nullptr;
    return static_cast<CounterObject*>(KindDataOf(object, sizeof(CounterObject)));
}

// The value as an integer (a double truncated towards zero) and as a record of its own type.
int32_t CounterIntValue(const CounterObject& counter);
ValueRecord CounterValue(const CounterObject& counter);
// Clamps and stores the value (integer or double form as the counter holds); an unchanged value
// changes nothing, else the object is redisplayed.
void SetCounterValue(ObjectHeader* object, const ValueRecord& value);

// The score (kind 5) or lives (6) objects of player 0..3 show its new stored value (~value) now.
void UpdatePlayerCounters(FrameRunState* frameRunState, int player, int16_t kind, int32_t stored);

void GetCounterFont(ObjectHeader* object, ObjectFontRecord* font);
void SetCounterFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize);

// Rows of the kind-routine table for kinds 5, 6 and 7; null for other kinds.
const ObjectKindRoutines* CounterKindRow(int32_t kind);

// The event routines of the three kinds (scores and lives have none of their own).
extern const BuiltInKindRoutines kScoreObjectRoutines;
extern const BuiltInKindRoutines kLivesObjectRoutines;
extern const BuiltInKindRoutines kCounterObjectRoutines;
