// Conditions, actions and expressions of the keyboard and mouse kind, in code order; a routine's
// place in its array is the code stored programs use. Built so far: the clicks (on their own and
// on an object) and the pointer and wheel expressions; the key, zone, pointer-over and cursor
// routines answer as empty codes until the keyboard input is written.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/QualifierEntry.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"

#include <iterator>

namespace {

EventParameter* ParamAt(EventElement* element, int index) {
    if (index >= ParameterCount(element)) return nullptr;
    EventParameter* parameter = FirstParameter(element);
    for (int i = 0; i < index; ++i) parameter = NextParameter(parameter);
    return parameter;
}

// The button code a click condition asks for: the first 16-bit word of its parameter, whatever
// type stores it.
int32_t ButtonOf(EventCondition* condition) {
    const EventParameter* parameter = ParamAt(condition, 0);
    return parameter ? ParameterU16(parameter, 0) : -1;
}

int ButtonClicked(FrameRunState* f, EventCondition* c, intptr_t) {
    return ButtonOf(c) == int32_t(f->eventValue1);
}
int ButtonClickedThisLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    return ButtonOf(c) == int32_t(f->buttonWord);
}

// The clicked object's object-info (event value 2) must be the parameter's, or one of its
// qualifier's; the clicked object then is the selection.
int ClickedOnObject(FrameRunState* f, EventCondition* c, intptr_t) {
    ObjectHeader* object = f->clickedObject;
    const EventParameter* parameter = ParamAt(c, 1);
    if (!object || !parameter || ButtonOf(c) != int32_t(f->eventValue1)) return 0;
    const uint16_t reference = ParameterU16(parameter, 0);
    const auto clicked = uint16_t(f->eventValue2);
    if (reference & kQualifierReference) {
        size_t count;
        const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
        bool member = false;
        for (size_t i = 0; i < count && !member; ++i) member = pairs[i].number == clicked;
        if (!member) return 0;
    } else {
        if (reference >= uint32_t(f->objectInfoCount) || !f->objectInfos ||
            uint16_t(f->objectInfos[reference].number) != clicked)
            return 0;
    }
    SelectOnlyObject(f, reference, object);
    return 1;
}

void PointerX(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(f->mousePlayers ? 0 : f->mouseX);
}
void PointerY(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(f->mousePlayers ? 0 : f->mouseY);
}
void WheelDelta(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int16_t(f->wheelDelta));
}

// Triggered and loop form of each condition.
const ConditionRow kConditions[] = {
    {ReturnZero, ReturnZero},               // -1 key pressed
    {ReturnZero, ReturnZero},               // -2 key held down
    {ReturnZero, ReturnZero},               // -3 pointer in zone
    {ReturnZero, ReturnZero},               // -4 pointer over an object
    {ButtonClicked, ButtonClickedThisLoop}, // -5
    {ReturnZero, ReturnZero},               // -6 button clicked in zone
    {ClickedOnObject, ReturnZero},          // -7 picks the objects under the pointer
    {ReturnZero, ReturnZero},               // -8 key held down
    {ReturnOne, ReturnZero},                // -9 any key pressed (raised); loop: raised only
    {ReturnZero, ReturnZero},               // -10 cursor shown
    {ReturnZero, ReturnZero},               // -11 wheel up
    {ReturnZero, ReturnZero},               // -12 wheel down
};
const EventActionRoutine kActions[] = {
    DoNothing, // 0 hide the cursor
    DoNothing, // 1 show the cursor
};
const EventExpressionRoutine kExpressions[] = {
    PointerX,   // 0
    PointerY,   // 1
    WheelDelta, // 2
};

static_assert(std::size(kConditions) == kSystemKindCounts[5].conditions);
static_assert(std::size(kActions) == kSystemKindCounts[5].actions);
static_assert(std::size(kExpressions) == kSystemKindCounts[5].expressions);

} // namespace

const KindRoutines kKeyboardKindRoutines = {kConditions, kActions, kExpressions, kSystemKindCounts[5]};
