// Conditions, actions and expressions of the player kind, in code order; a routine's place in
// its array is the code stored programs use. An element names its player (0 to 3) in its
// object-info word; any other player answers false, changes nothing and reads as 0.
#include "extension-interface/FrameRunState.h"
#include "player/events/Evaluation.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerControls.h"

#include <cstring>
#include <iterator>

namespace {

using F = FrameRunState;
using C = EventCondition;

constexpr EventCode kNoLivesEvent = MakeEventCode(ObjectKind::kPlayer, -5);
constexpr size_t kNameBytes = kPlayerNamesSize / kPlayerCount; // 99 characters and the NUL

// The element's player, -1 for one outside 0 to 3 (the program is not to be trusted there).
int PlayerOf(const EventElement* element) {
    return element->storedNumber < kPlayerCount ? int(element->storedNumber) : -1;
}

// Scores and lives are kept as ~value.
int32_t* ScoreSlot(F* f, int p) {
    // Null for player -1, without an application record or without a score array; readers then
    // answer 0 and writers change nothing.
    return p >= 0 && f->app && f->app->scores ? &f->app->scores[p] : nullptr;
}
int32_t* LivesSlot(F* f, int p) {
    return p >= 0 && f->app && f->app->lives ? &f->app->lives[p] : nullptr;
}
// The complement undoes the stored form: a slot of -6 reads as 5. A missing slot reads as 0.
int32_t Score(F* f, int p) {
    const int32_t* slot = ScoreSlot(f, p);
    return slot ? ~*slot : 0;
}
int32_t Lives(F* f, int p) {
    const int32_t* slot = LivesSlot(f, p);
    return slot ? ~*slot : 0;
}

int CompareScore(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    return p >= 0 && CompareWithIntParameter(f, c, Score(f, p));
}
int CompareLives(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    return p >= 0 && CompareWithIntParameter(f, c, Lives(f, p));
}
// The low byte of the parameter's first word is a mask of control bits; the tests below ask for
// all of its bits together, not for one of them.
uint8_t ControlBitsOf(C* c) {
    const EventParameter* parameter = ParameterAt(c, 0);
    return parameter ? uint8_t(ParameterU16(parameter, 0)) : 0;
}
// The control event names its player and the bits that changed.
int ControlPressed(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    const uint8_t bits = ControlBitsOf(c);
    // The event must belong to this player and carry every asked bit: with mask 0x11, an event
    // value of 0x01 fails.
    return p >= 0 && f->currentPlayer == p && (uint8_t(f->eventValue1) & bits) == bits;
}
int ControlPressedThisLoop(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    const uint8_t bits = ControlBitsOf(c);
    // A bit counts when it is both down now and changed; a release also changes the bit but leaves
    // it clear in playerControls.
    return p >= 0 && (f->playerControls[p] & f->changedControls[p] & bits) == bits;
}
int NoLivesLeft(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    // The slot is checked on its own because Lives answers 0 for a missing one, which would pass
    // for a player without lives.
    return p >= 0 && LivesSlot(f, p) && Lives(f, p) == 0;
}
int ControlHeld(F* f, C* c, intptr_t) {
    const int p = PlayerOf(c);
    const uint8_t bits = ControlBitsOf(c);
    return p >= 0 && (f->playerControls[p] & bits) == bits ? ConditionTrue(c) : ConditionFalse(c);
}

int32_t ValueOf(F* f, EventAction* a) {
    return ReadIntParameter(f, ParameterAt(a, 0));
}

// The score and lives objects of the player show the new value in the same loop.
void SetScore(F* f, int p, int32_t v) {
    int32_t* slot = ScoreSlot(f, p);
    if (!slot) return;
    *slot = ~v;
    // The hook receives the slot in its complemented form, so a score of 5 arrives as -6.
    g_playerHooks.objectKinds.updatePlayerCounters(f, p, ObjectKind::kScore, *slot);
}

void TriggerPlayerEvent(F* f, ObjectHeader*, EventCode code) {
    TriggerSystemEvent(f, code);
}

// The no-lives event is pushed once, when the lives become 0.
void SetPlayerLives(F* f, int p, int32_t v) {
    int32_t* slot = LivesSlot(f, p);
    // An unchanged value ends here, without a counter update or a second event; SetScore has no
    // such test and updates the counters even then.
    if (!slot || *slot == ~v) return;
    // Only an exact 0 pushes the event: going from 3 to 0 does, going from 3 to -1 merely stores
    // the value.
    if (v == 0 && *slot != ~0) PushEvent(f, TriggerPlayerEvent, kNoLivesEvent, p, nullptr, uint16_t(p));
    *slot = ~v;
    g_playerHooks.objectKinds.updatePlayerCounters(f, p, ObjectKind::kLives, *slot);
}

void SetScoreAction(F* f, EventAction* a) {
    SetScore(f, PlayerOf(a), ValueOf(f, a));
}
void SetLivesAction(F* f, EventAction* a) {
    SetPlayerLives(f, PlayerOf(a), ValueOf(f, a));
}
// Each player owns one byte of the control mask: player 2 gives 0x00FF0000. Callers must rule out
// -1 first, since a negative shift is undefined.
uint32_t PlayerMaskBits(int p) {
    return 0xFFu << (8 * p);
}
void IgnoreControls(F* f, EventAction* a) {
    if (const int p = PlayerOf(a); p >= 0) f->controlMask &= ~PlayerMaskBits(p);
}
void RestoreControls(F* f, EventAction* a) {
    if (const int p = PlayerOf(a); p >= 0) f->controlMask |= PlayerMaskBits(p);
}
// Sums wrap in 32 bits; subtractions stop at 0.
void AddToScore(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    // Adding as unsigned makes the wrap defined: 2147483647 plus 1 gives -2147483648, where a
    // signed sum would be undefined behaviour.
    if (p >= 0) SetScore(f, p, int32_t(uint32_t(Score(f, p)) + uint32_t(ValueOf(f, a))));
}
void AddToLives(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    if (p >= 0) SetPlayerLives(f, p, int32_t(uint32_t(Lives(f, p)) + uint32_t(ValueOf(f, a))));
}
int32_t SubtractAtLeastZero(int32_t from, int32_t v) {
    // The 64-bit difference cannot overflow, so both ends can be clamped: 5 minus 8 gives 0, and 0
    // minus -2147483648 gives 2147483647.
    const int64_t r = int64_t(from) - v;
    return r < 0 ? 0 : r > INT32_MAX ? INT32_MAX : int32_t(r);
}
void SubtractFromScore(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    if (p >= 0) SetScore(f, p, SubtractAtLeastZero(Score(f, p), ValueOf(f, a)));
}
void SubtractFromLives(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    if (p >= 0) SetPlayerLives(f, p, SubtractAtLeastZero(Lives(f, p), ValueOf(f, a)));
}

// 0 is the keyboard, 1 to 4 a joystick (a joystick that does not answer leaves the keyboard);
// any other value, negative ones too, is ignored.
void SetControlType(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    const int32_t v = ValueOf(f, a);
    if (p < 0 || !f->app || v < 0 || v > 4) return;
    SetPlayerControlType(f->app, p, v == 0 ? kControlKeyboard : uint16_t(v));
    // InitJoystick is given a number counted from 0, so type 3 opens joystick 2.
    if (v > 0) InitJoystick(f->app, p, v - 1);
}
void SetControlKey(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    const int32_t index = ValueOf(f, a);
    const EventParameter* key = ParameterAt(a, 1);
    if (p < 0 || !key || index < 0 || index >= kControlKeysPerPlayer) return;
    SetPlayerControlKey(f->app, p, index, ParameterU16(key, 0));
}
void SetName(F* f, EventAction* a) {
    const int p = PlayerOf(a);
    if (p < 0 || !f->app || !f->app->playerNames) return;
    const char* text = ReadStringParameter(f, ParameterAt(a, 0));
    if (!text) return;
    // The names lie in one block of fixed slots, player 2's starting at byte 200. Cutting the text
    // at 99 bytes leaves room for the NUL and keeps it out of the next player's slot.
    char* name = f->app->playerNames + size_t(p) * kNameBytes;
    const size_t n = strnlen(text, kNameBytes - 1);
    std::memcpy(name, text, n);
    name[n] = 0;
}

// The player of an expression is the first word of its token's data.
int TokenPlayer(F* f) {
    const uint16_t p = LoadU16(TokenData(f->tokenPointer));
    return p < kPlayerCount ? int(p) : -1;
}
void ScoreExpression(F* f) {
    *CurrentValue(f) = IntegerValue(Score(f, TokenPlayer(f)));
}
void LivesExpression(F* f) {
    *CurrentValue(f) = IntegerValue(Lives(f, TokenPlayer(f)));
}
void ControlTypeExpression(F* f) {
    // Types outside 1 to 4 read as 0, so an answer can be handed back to SetControlType, where 0
    // means the keyboard.
    const uint16_t type = PlayerControlType(f->app, TokenPlayer(f));
    *CurrentValue(f) = IntegerValue(type >= 1 && type <= 4 ? type : 0);
}
void KeyNameExpression(F* f) {
    // The player is taken before StepPastToken, since it lies in the data of the current token.
    // The index expression follows that token and is read even for an invalid player, so the token
    // pointer moves on alike.
    const int p = TokenPlayer(f);
    StepPastToken(f);
    const int32_t index = ReadNextInt(f);
    const std::string name = index >= 0 && index < kControlKeysPerPlayer && p >= 0
                                 ? GetKeyName(PlayerControlKey(f->app, p, index))
                                 : "";
    *CurrentValue(f) = StringValue(TempStringCopy(f, name.data(), name.size()));
}
void NameExpression(F* f) {
    const int p = TokenPlayer(f);
    // The length is bounded by the slot, so a name without a NUL cannot run into the next
    // player's.
    const char* name =
        p >= 0 && f->app && f->app->playerNames ? f->app->playerNames + size_t(p) * kNameBytes : kEmptyText;
    *CurrentValue(f) = StringValue(TempStringCopy(f, name, strnlen(name, kNameBytes - 1)));
}

constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {PlayerConditions::kNever1, {ReturnZero, ReturnZero}},
    {PlayerConditions::kCompareScore, {CompareScore, CompareScore}},
    {PlayerConditions::kCompareLives, {CompareLives, CompareLives}},
    {PlayerConditions::kControlPressed, {ControlPressed, ControlPressedThisLoop}},
    {PlayerConditions::kNoLivesLeft, {NoLivesLeft, NoLivesLeft}},
    {PlayerConditions::kControlHeld, {ControlHeld, ControlHeld}},
};
// Condition codes run downwards, so code -1 lands in cell 0 and -2 in cell 1; actions and
// expressions count upwards from 0.
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[6].conditions>(kConditionRows, Descending(-1));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {PlayerActions::kSetScore, SetScoreAction},
    {PlayerActions::kSetLives, SetLivesAction},
    {PlayerActions::kIgnoreControls, IgnoreControls},
    {PlayerActions::kRestoreControls, RestoreControls},
    {PlayerActions::kAddToScore, AddToScore},
    {PlayerActions::kAddToLives, AddToLives},
    {PlayerActions::kSubtractFromScore, SubtractFromScore},
    {PlayerActions::kSubtractFromLives, SubtractFromLives},
    {PlayerActions::kSetControlType, SetControlType},
    {PlayerActions::kSetControlKey, SetControlKey},
    {PlayerActions::kSetName, SetName},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[6].actions>(kActionRows, Ascending(0));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {PlayerExpressions::kScore, ScoreExpression},
    {PlayerExpressions::kLives, LivesExpression},
    {PlayerExpressions::kControlType, ControlTypeExpression},
    {PlayerExpressions::kKeyName, KeyNameExpression},
    {PlayerExpressions::kName, NameExpression},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[6].expressions>(kExpressionRows, Ascending(0));


} // namespace

// The counts that sized the arrays go out with them, so the index 6 must stay the same in all four
// places.
const KindRoutines kPlayerKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                          kSystemKindCounts[6]};
