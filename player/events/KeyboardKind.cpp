// Conditions, actions and expressions of the keyboard and mouse kind, in code order; a routine's
// place in its array is the code stored programs use.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/QualifierEntry.h"
#include "platform/Input.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The first 16-bit word of a parameter, whatever type stores it (a key, a button code, an
// object reference); -1 without the parameter.
int32_t WordOf(EventCondition* condition, int index) {
    const EventParameter* parameter = ParameterAt(condition, index);
    return parameter ? ParameterU16(parameter, 0) : -1;
}
int32_t ButtonOf(EventCondition* condition) {
    return WordOf(condition, 0);
}

// A key is down as of the input taken before this loop, or as the recording a frame plays says.
bool KeyDown(FrameRunState* f, EventCondition* c) {
    const int32_t key = WordOf(c, 0);
    return key > 0 && g_eventHost.keyDown(f, key);
}

// Held once: the group's run word keeps the loop that found the key down, so holding it passes
// in the first loop only.
int KeyPressed(FrameRunState* f, EventCondition* c, intptr_t) {
    if (!KeyDown(f, c)) return ConditionFalse(c);
    return OnceWhileTrueTest(f) ? ConditionTrue(c) : ConditionFalse(c);
}
int KeyHeld(FrameRunState* f, EventCondition* c, intptr_t) {
    return KeyDown(f, c) ? ConditionTrue(c) : ConditionFalse(c);
}

// The pointer is compared as 16-bit values, as the zone stores them.
bool PointerInZone(const FrameRunState* f, const EventParameter* zone) {
    if (!zone) return false;
    const EventZone z = ZoneFromParameter(zone);
    const auto x = int16_t(f->mouseX), y = int16_t(f->mouseY);
    return z.left <= x && x < z.right && z.top <= y && y < z.bottom;
}
int PointerInZoneCondition(FrameRunState* f, EventCondition* c, intptr_t) {
    return PointerInZone(f, ParameterAt(c, 0)) ? ConditionTrue(c) : ConditionFalse(c);
}

// Objects under the pointer: those whose sprites hold it (front first), then objects without a
// sprite that are shown and whose box holds it. The list grows as it must, so no count of
// sprites can write past it.
std::vector<ObjectHeader*> ObjectsUnderPointer(FrameRunState* f) {
    std::vector<ObjectHeader*> found;
    if (ZsWindow* window = f->frameWindowObject) {
        const int x = f->mouseX - f->displayLeft, y = f->mouseY - f->displayTop;
        // The sprite count bounds the walk, whatever the library answers.
        const int count = ZsWindowSpriteCount(window);
        ZsSprite* sprite = nullptr;
        for (int walked = 0; walked < count; ++walked) {
            sprite = ZsWindowSpriteAtPoint(window, sprite, -1, x, y, kZsFindAny);
            if (!sprite) break;
            auto* data = static_cast<ObjectHeader*>(ZsSpriteGetUserData(sprite));
            // Backdrop sprites carry their frame item: only objects of the table count.
            if (!data || data->number < 0 || ObjectByNumber(f, data->number) != data) continue;
            if (!(data->stateFlags & ObjectStateFlags::kBeingDestroyed)) found.push_back(data);
        }
    }
    constexpr uint16_t kSkipped = ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite |
                                  ObjectStateFlags::kBeingDestroyed | ObjectStateFlags::kTextHidden;
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* object = ObjectByNumber(f, n);
        if (!object || (object->stateFlags & kSkipped)) continue;
        const int64_t left = int64_t(object->x) - object->hotSpotX,
                      top = int64_t(object->y) - object->hotSpotY;
        if (f->mouseX >= left && f->mouseX < left + object->width && f->mouseY >= top &&
            f->mouseY < top + object->height)
            found.push_back(object);
    }
    return found;
}

// The selected objects of the parameter's object-info or qualifier against those under the
// pointer. Not negated, the selection keeps those under it; negated, nothing is deselected and
// the answer is whether none of them is under it.
int PickObjectsAtMouse(FrameRunState* f, EventCondition* c, int parameterIndex, bool negated) {
    const int32_t reference = WordOf(c, parameterIndex);
    if (reference < 0) return 0;
    int32_t count = 0;
    ObjectHeader* object = FirstSelectedOf(f, uint16_t(reference), &count);
    if (!object || count == 0) return negated;
    const std::vector<ObjectHeader*> under = ObjectsUnderPointer(f);
    if (under.empty()) return negated;
    auto isUnder = [&](ObjectHeader* o) { return std::find(under.begin(), under.end(), o) != under.end(); };
    bool any = false;
    for (; object; object = NextSelectedObject(f)) {
        if (isUnder(object)) {
            if (negated) return 0;
            any = true;
        } else if (!negated) {
            DeselectCurrentObject(f);
        }
    }
    return negated ? 1 : any;
}

int PointerOverObject(FrameRunState* f, EventCondition* c, intptr_t) {
    return PickObjectsAtMouse(f, c, 0, (c->options & kElementNot) != 0);
}

int ButtonClicked(FrameRunState* f, EventCondition* c, intptr_t) {
    return ButtonOf(c) == int32_t(f->eventValue1);
}
int ButtonClickedThisLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    return ButtonOf(c) == int32_t(f->buttonWord);
}
int ButtonClickedInZone(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    return ButtonClicked(f, c, trigger) && PointerInZone(f, ParameterAt(c, 1));
}
int ButtonClickedInZoneThisLoop(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    return ButtonClickedThisLoop(f, c, trigger) && PointerInZone(f, ParameterAt(c, 1));
}

// The clicked object's object-info (event value 2) must be the parameter's, or one of its
// qualifier's; the clicked object then is the selection.
int ClickedOnObject(FrameRunState* f, EventCondition* c, intptr_t) {
    ObjectHeader* object = f->clickedObject;
    const EventParameter* parameter = ParameterAt(c, 1);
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
int ClickedOnObjectThisLoop(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    return ButtonClickedThisLoop(f, c, trigger) && PickObjectsAtMouse(f, c, 1, false);
}

int CursorShown(FrameRunState* f, EventCondition* c, intptr_t) {
    return f->cursorShowCount >= 0 ? ConditionTrue(c) : ConditionFalse(c);
}

// The loop after a wheel message sees it.
bool WheelTurnedLastLoop(const FrameRunState* f) {
    return f->lastWheelLoop != -1 && uint32_t(f->loopCount) == uint32_t(f->lastWheelLoop) + 1;
}
int WheelUpThisLoop(FrameRunState* f, EventCondition*, intptr_t) {
    return WheelTurnedLastLoop(f) && int16_t(f->wheelDelta) > 0;
}
int WheelDownThisLoop(FrameRunState* f, EventCondition*, intptr_t) {
    return WheelTurnedLastLoop(f) && int16_t(f->wheelDelta) < 0;
}

// While a mouse movement owns the pointer the cursor actions do nothing.
void HideCursor(FrameRunState* f, EventAction*) {
    if (f->mousePlayers || f->cursorShowCount < 0) return;
    ForceCursorHidden(f);
}
void ShowCursor(FrameRunState* f, EventAction*) {
    if (f->mousePlayers || f->cursorShowCount >= 0) return;
    ForceCursorVisible(f);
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
constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {KeyboardConditions::kKeyPressed, {KeyPressed, KeyPressed}},
    {KeyboardConditions::kKeyDown, {KeyHeld, KeyHeld}},
    {KeyboardConditions::kPointerInZone, {PointerInZoneCondition, PointerInZoneCondition}},
    {KeyboardConditions::kPointerOverObject, {PointerOverObject, PointerOverObject}},
    {KeyboardConditions::kButtonClicked, {ButtonClicked, ButtonClickedThisLoop}},
    {KeyboardConditions::kButtonClickedInZone, {ButtonClickedInZone, ButtonClickedInZoneThisLoop}},
    {KeyboardConditions::kButtonClickedOnObject, {ClickedOnObject, ClickedOnObjectThisLoop}},
    {KeyboardConditions::kKeyDown8, {KeyHeld, KeyHeld}},
    {KeyboardConditions::kAnyKeyPressed, {ReturnOne, ReturnZero}}, // raised only
    {KeyboardConditions::kCursorShown, {CursorShown, CursorShown}},
    {KeyboardConditions::kWheelUp, {ReturnOne, WheelUpThisLoop}},
    {KeyboardConditions::kWheelDown, {ReturnOne, WheelDownThisLoop}},
};
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[5].conditions>(kConditionRows, Descending(-1));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {KeyboardActions::kHideCursor, HideCursor},
    {KeyboardActions::kShowCursor, ShowCursor},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[5].actions>(kActionRows, Ascending(0));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {KeyboardExpressions::kPointerX, PointerX},
    {KeyboardExpressions::kPointerY, PointerY},
    {KeyboardExpressions::kWheelDelta, WheelDelta},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[5].expressions>(kExpressionRows, Ascending(0));


} // namespace

const KindRoutines kKeyboardKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                            kSystemKindCounts[5]};
