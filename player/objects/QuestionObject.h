#pragma once
// The question kind (4): on its first loop an object asks its multiple-choice question in a box
// drawn over the frame window, waits in a modal loop with the frame paused, then queues the
// answer's events and destroys itself.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/KindRoutineTable.h"
#include "zrvs2/ZsSurface.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Bits of an entry's flags word.
namespace QuestionFlags {
inline constexpr uint16_t kRightAnswer = 0x100;
inline constexpr uint16_t kRelief = 0x200; // drawn over a white copy 2 pixels right and down
} // namespace QuestionFlags

// Bit 15 of a result: the answer chosen is a right one.
inline constexpr int32_t kRightAnswerBit = 0x8000;

// One entry of the question block: entry 0 is the question, the others the answers.
struct QuestionEntry {
    uint16_t font = 0;
    uint16_t flags = 0;
    uint32_t colour = 0;
    std::string_view text;
};

// The entries of a definition's question block; false (and no entries) when the block is
// missing, has fewer than two entries (nothing could be answered), or an offset or a text runs
// out of the properties.
bool ReadQuestionEntries(const uint8_t* properties, uint32_t propertiesSize, std::vector<QuestionEntry>* out);

// The kind data after the blocks: the box's size, set when it is laid out.
struct QuestionData {
    int32_t fullWidth;
    int32_t fullHeight;
};

// The box's places in window coordinates (right and bottom exclusive).
struct QuestionLayout {
    ZsRect box{};
    ZsRect questionText{};
    bool questionCentred = false;
    std::vector<ZsRect> answers; // answer i at i - 1
};

// Where the box of the object's question goes, as RunQuestion lays it out now; no answers when the
// question cannot be asked.
QuestionLayout QuestionBoxLayout(ObjectHeader* object);

// The per-loop routine: asks, queues -83 with the answer number and -81 or -82, destroys the
// object. Answers 0.
intptr_t HandleQuestionObject(ObjectHeader* object);
// Shows the box and waits; the answer number (bit 15 for a right one), 0 for none.
int32_t RunQuestion(ObjectHeader* object);

extern const ObjectKindRoutines kQuestionKindRoutines;
extern const BuiltInKindRoutines kQuestionOwnRoutines;
