// Conditions and actions of the system kind, in code order; a routine's place in its array is
// the code stored programs use.
#include "player/events/SystemKind.h"

#include "extension-interface/ObjectHeader.h"
#include "platform/Clipboard.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "player/events/Evaluation.h"
#include "player/events/EventGlobals.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/ScopeGuard.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// A comparison parameter: a constant with its code (type 42), or a code and an expression.
struct Comparison {
    // The right side of a comparison; the left side is passed to CompareValueRecords separately.
    ValueRecord value;
    // Handed to CompareValueRecords as stored; nothing here interprets it.
    int code;
};
Comparison ReadComparison(FrameRunState* f, const EventParameter* parameter) {
    // The two forms are laid out differently: the constant form has a 32-bit value at offset 0 and
    // its code at offset 8, the expression form has the code at offset 0. A constant is therefore
    // always an integer.
    if (parameter->type == ParameterType::kCompareConstant)
        return {IntegerValue(int32_t(ParameterU32(parameter, 0))), ParameterU16(parameter, 8)};
    ValueRecord value = LoadValue(ReadValueParameter(f, parameter));
    return {value, ParameterU16(parameter, 0)};
}

// Global indexes: an expression counted from 1 (types 52 and 59), else the stored index from 0.
int32_t GlobalIndex(FrameRunState* f, const EventParameter* parameter) {
    if (parameter->type == ParameterType::kGlobalValueIndex ||
        parameter->type == ParameterType::kGlobalStringIndex) {
        // Subtracts in 64 bits so that INT32_MIN cannot overflow. 1 gives 0, while 0 and
        // everything below give -1, which callers hand on as the index.
        int64_t index = int64_t(ReadIntParameter(f, parameter)) - 1;
        return index < 0 ? -1 : int32_t(index);
    }
    return ParameterU16(parameter, 0);
}

// The group-start marker a (de)activation names: its parameter's offset from the parameter,
// checked when the program was loaded. Null for an element without it.
EventGroup* ActivationTarget(EventElement* element) {
    // The parameter count is tested first, since the parameter's size means something only when
    // there is a parameter; four bytes are needed to hold the offset.
    if (ParameterCount(element) < 1 || ParameterDataSize(FirstParameter(element)) < 4) return nullptr;
    EventParameter* parameter = FirstParameter(element);
    auto* base = reinterpret_cast<uint8_t*>(parameter);
    // The offset is signed, so the marker may stand before the element as well as after it.
    return reinterpret_cast<EventGroup*>(base + int32_t(ParameterU32(parameter, 0)));
}

// Only the first element decides, so this recognises any event that opens with the given system
// condition. ActivateGroup also uses it to find run-once events.
bool IsGroupMarker(EventGroup* group, int16_t number) {
    EventElement* first = FirstElement(group);
    return first->kind == ObjectKind::kSystem && first->number == number;
}

// A group can be inactive for two independent reasons, kept as bits in its start marker's word:
// its parent is inactive, or it was switched off itself. It runs only when both are clear. The
// kInactive flag on the events is derived from these bits and has to be kept in step with them.
constexpr uint16_t kParentInactive = 0x04;
constexpr uint16_t kOwnInactive = 0x08;

// The word lies at the start of the marker's first parameter.
uint16_t GroupWord(EventGroup* marker) {
    return ParameterU16(ParameterOrEmpty(FirstElement(marker), 0), 0);
}
void SetGroupWord(EventGroup* marker, uint16_t word) {
    EventParameter* parameter = ParameterOrEmpty(FirstElement(marker), 0);
    // A marker whose parameter is too short for the word is left unchanged, so nothing is written
    // past the parameter's data.
    if (ParameterDataSize(parameter) >= 2) StoreU16(ParameterData(parameter), word);
}

// ---- Conditions ----

int CompareGeneralValues(FrameRunState* f, EventCondition* c, intptr_t) {
    ValueRecord first = LoadValue(ReadValueParameter(f, ParameterOrEmpty(c, 0)));
    Comparison second = ReadComparison(f, ParameterOrEmpty(c, 1));
    return CompareValueRecords(first, second.value, second.code);
}

// Only sets the group up: the first evaluation stores the period and sets kEvery, later ones just
// answer 1. The condition measures no time itself; it leaves the flag and the run words on the
// group for that.
int EveryN(FrameRunState* f, EventCondition* c, intptr_t) {
    EventGroup* group = f->currentGroup;
    if (!group) return 0;
    if (group->flags & GroupFlags::kEvery) return 1;
    // This form uses both run words, while a repeat count lives in runWord2 and once-while-true
    // uses runWord1. The one that reaches the group first keeps it, and the other answers 0.
    if (group->flags & (GroupFlags::kOnceWhileTrue | GroupFlags::kRepeat)) return 0;
    EventParameter* parameter = ParameterOrEmpty(c, 0);
    const auto form = ExpressionWhenType(ParameterType::kExpression, StoredNumber::kUnsigned16);
    int32_t milliseconds = ReadNumberOrExpression(f, parameter, form, 0);
    // The period in hundredths of a second, held in 16 bits: longer periods are capped there
    // rather than cut to their low bits.
    int32_t hundredths = milliseconds < 0 ? 0 : milliseconds / 10;
    group->flags |= GroupFlags::kEvery;
    // 2500 milliseconds give 250. 700000 give 70000, which is stored as 65535, about 655 seconds.
    // Periods below 10 milliseconds give 0.
    group->runWord1 = uint16_t(hundredths > 0xFFFF ? 0xFFFF : hundredths);
    group->runWord2 = 0;
    group->everyNextTime[0] = group->everyNextTime[1] = 0; // the wide next time
    return 1;
}

// Works like EveryN: the first evaluation stores the count, later ones answer 1 without reading
// the parameter again. A count is cut to its low 16 bits.
int RepeatN(FrameRunState* f, EventCondition* c, intptr_t) {
    EventGroup* group = f->currentGroup;
    if (!group) return 0;
    if (group->flags & GroupFlags::kRepeat) return 1;
    // EveryN already holds runWord2 for its own use, so a count must not be written over it.
    if (group->flags & GroupFlags::kEvery) return 0;
    group->flags |= GroupFlags::kRepeat;
    group->runWord2 = uint16_t(ReadIntParameter(f, ParameterOrEmpty(c, 0)));
    return 1;
}

// True the first time it is reached, then false while kOnceFired is set. The flag is set by the
// evaluation itself, so a later condition failing in the same event does not give the chance back.
// ActivateGroup clears it for events that open with kRunOnce.
int RunOnce(FrameRunState* f, EventCondition*, intptr_t) {
    EventGroup* group = f->currentGroup;
    if (!group || (group->flags & GroupFlags::kOnceFired)) return 0;
    group->flags |= GroupFlags::kOnceFired;
    return 1;
}

// Answers 1 again and again once it is set up; it does not judge by itself whether the event was
// true before. It can share a group with RepeatN, which uses the other run word, but not with
// EveryN.
int OnceWhileTrue(FrameRunState* f, EventCondition*, intptr_t) {
    EventGroup* group = f->currentGroup;
    if (!group) return 0;
    if (group->flags & GroupFlags::kOnceWhileTrue) return 1;
    if (group->flags & GroupFlags::kEvery) return 0;
    group->flags |= GroupFlags::kOnceWhileTrue;
    group->runWord1 = 0xFFFE;
    return 1;
}

// The global is read before the comparison value, so an expression on the right side is evaluated
// last.
int CompareGlobalValue(FrameRunState* f, EventCondition* c, intptr_t) {
    ValueRecord value = ReadEventGlobalValue(f, GlobalIndex(f, ParameterOrEmpty(c, 0)));
    Comparison comparison = ReadComparison(f, ParameterOrEmpty(c, 1));
    return CompareValueRecords(value, comparison.value, comparison.code);
}

int GroupIsActive(FrameRunState*, EventCondition* c, intptr_t) {
    EventGroup* marker = ActivationTarget(c);
    if (!marker) return 0;
    // Reads the derived flag and not the marker's own bit, so a group that is switched on inside
    // an inactive parent counts as inactive.
    return (marker->flags & GroupFlags::kInactive) ? ConditionFalse(c) : ConditionTrue(c);
}

int MenuChosenTriggered(FrameRunState* f, EventCondition* c, intptr_t) {
    // Only a matching command marks the event as handled; for any other it is left as it was.
    if (ParameterU32(ParameterOrEmpty(c, 0), 0) != uint32_t(f->eventValue1)) return ConditionFalse(c);
    f->handled = 1;
    return ConditionTrue(c);
}
int MenuChosenLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    // A command word of 0 stands for no command. Without the second test a condition stored with 0
    // would hold in every loop in which nothing was chosen.
    return ParameterU32(ParameterOrEmpty(c, 0), 0) == f->menuCommandWord && f->menuCommandWord != 0;
}

int FilesDroppedLoop(FrameRunState* f, EventCondition*, intptr_t) {
    return f->droppedFilesFlag != 0;
}

int OnFastLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    // The name is set by RunFastLoop for the length of each pass; without one there is nothing to
    // compare.
    if (!f->currentFastLoop) return 0;
    EventParameter* parameter = ParameterOrEmpty(c, 0);
    if (IsExpressionType(parameter->type)) {
        // Looks at two tokens: a text constant and the end mark right behind it. An expression
        // such as "a" + "b" also starts with a constant, but its second token is not the end, so
        // it goes on to full evaluation.
        const uint8_t* token = ExpressionTokens(parameter);
        // A single text constant is compared as stored, without evaluating anything.
        if (TokenWord(token) == TokenWords::kTextConstant &&
            TokenWord(token + TokenSize(token)) == TokenWords::kEnd)
            return PlEqualsNoCase(reinterpret_cast<const char*>(TokenData(token)), f->currentFastLoop);
    }
    const char* name = ReadStringParameter(f, parameter);
    if (!PlEqualsNoCase(name, f->currentFastLoop)) return 0;
    f->inActions = 0;
    return 1;
}

int MenuItemChecked(FrameRunState* f, EventCondition* c, intptr_t) {
    int state = g_eventHost.menuState(f, ParameterU32(ParameterOrEmpty(c, 0), 0));
    // A negative state means no usable answer and counts as not checked. The sign has to be tested
    // first, as -1 has all bits set and would pass the 0x08 test.
    return state >= 0 && (state & 0x08) ? ConditionTrue(c) : ConditionFalse(c);
}
int MenuItemEnabled(FrameRunState* f, EventCondition* c, intptr_t) {
    int state = g_eventHost.menuState(f, ParameterU32(ParameterOrEmpty(c, 0), 0));
    // Here a negative state counts as enabled; bit 0x01 marks a disabled item.
    return state < 0 || !(state & 0x01) ? ConditionTrue(c) : ConditionFalse(c);
}
int MenuBarShown(FrameRunState* f, EventCondition* c, intptr_t) {
    return g_eventHost.menuBarShown(f) ? ConditionTrue(c) : ConditionFalse(c);
}

int CompareGlobalString(FrameRunState* f, EventCondition* c, intptr_t) {
    // Wrapping the text in a value record lets the same comparison serve texts and numbers.
    ValueRecord text = StringValue(ReadEventGlobalString(f, GlobalIndex(f, ParameterOrEmpty(c, 0))));
    Comparison comparison = ReadComparison(f, ParameterOrEmpty(c, 1));
    return CompareValueRecords(text, comparison.value, comparison.code);
}

// No parameter is looked at: an event with this condition marks the close request as handled just
// by being evaluated.
int CloseRequestedTriggered(FrameRunState* f, EventCondition* c, intptr_t) {
    f->handled = 1;
    return ConditionTrue(c);
}
int CloseRequestedLoop(FrameRunState* f, EventCondition*, intptr_t) {
    // True only in the loop whose number was recorded for the request, so it does not hold again
    // in the next one.
    return f->loopCount == f->lastCloseLoop;
}

int ClipboardHasText(FrameRunState*, EventCondition* c, intptr_t) {
    return PlClipboardHasText() ? ConditionTrue(c) : ConditionFalse(c);
}

// A chance of a in b, such as 1 in 4: the event passes when the draw falls below a. A chance of
// zero or less, or of more than b, is refused with 0.
int RandomChance(FrameRunState* f, EventCondition* c, intptr_t) {
    int32_t a = ReadIntParameter(f, ParameterOrEmpty(c, 0));
    int32_t b = ReadIntParameter(f, ParameterOrEmpty(c, 1));
    if (b < 1 || a <= 0 || a > b) return 0;
    // The generator draws 16 bits: a range above 65535 would make every chance certain.
    if (b > 0xFFFF) {
        // Scales the chance to the generator's range: 50000 in 100000 becomes 32767 in 65535. The
        // product is formed in 64 bits, as 50000 * 65535 does not fit in 32.
        a = int32_t(int64_t(a) * 0xFFFF / b);
        b = 0xFFFF;
        // A small chance scales down to 0, which could never succeed. 1 in 1000000 becomes 1 in
        // 65535 instead.
        if (a < 1) a = 1;
    }
    return EventRandom(f, b) < a;
}

// ---- Actions ----

void ExecuteStoredProgram(FrameRunState* f, EventAction* a) {
    // The data holds a 16-bit flag word, the path in a field of kPathBufferSize bytes, then the
    // command line up to the end of the parameter.
    EventParameter* parameter = ParameterOrEmpty(a, 0);
    uint32_t size = ParameterDataSize(parameter);
    // The command line needs at least one byte, its terminating zero. Checking this first also
    // keeps the size handed to the second memchr from wrapping below zero.
    if (size <= 2 + kPathBufferSize) return;
    const char* data = reinterpret_cast<const char*>(ParameterData(parameter));
    if (!std::memchr(data + 2, 0, kPathBufferSize) ||
        !std::memchr(data + 2 + kPathBufferSize, 0, size - 2 - kPathBufferSize))
        return;
    // Both texts are known by now to end inside the parameter, so they can be passed on as plain C
    // strings.
    ExecuteProgram(f, ParameterU16(parameter, 0), data + 2, data + 2 + kPathBufferSize);
}

void SetGlobalValueAction(FrameRunState* f, EventAction* a) {
    int32_t index = GlobalIndex(f, ParameterOrEmpty(a, 0));
    WriteEventGlobalValue(f, index, *ReadValueParameter(f, ParameterOrEmpty(a, 1)));
}

// Brings an integer meeting a double to a double.
void Promote(ValueRecord& a, ValueRecord& b) {
    // Pairs of the same type, and pairs with a text in them, are left alone; callers find the
    // latter by comparing the types afterwards.
    if (a.type == ValueType::kInteger && b.type == ValueType::kDouble)
        a = DoubleValue(a.integer);
    else if (a.type == ValueType::kDouble && b.type == ValueType::kInteger)
        b = DoubleValue(b.integer);
}

// The sum keeps the promoted type: an integer global of 2 plus 0.5 is written back as the double
// 2.5. Two texts are joined.
void AddToGlobalValue(FrameRunState* f, EventAction* a) {
    int32_t index = GlobalIndex(f, ParameterOrEmpty(a, 0));
    ValueRecord value = LoadValue(ReadValueParameter(f, ParameterOrEmpty(a, 1)));
    ValueRecord global = ReadEventGlobalValue(f, index);
    Promote(global, value);
    if (global.type != value.type) return; // a text and a number: no defined sum
    // Integers are added as unsigned numbers, where overflow is defined and wraps: INT32_MAX plus
    // 1 gives INT32_MIN.
    if (global.type == ValueType::kInteger)
        global.integer = int32_t(uint32_t(global.integer) + uint32_t(value.integer));
    else if (global.type == ValueType::kDouble)
        global.number += value.number;
    else {
        std::string joined = std::string(ValueToString(global)) + ValueToString(value);
        global = StringValue(joined.c_str());
        // Written inside this block, while joined still holds the characters the record was made
        // from.
        WriteEventGlobalValue(f, index, global);
        return;
    }
    WriteEventGlobalValue(f, index, global);
}

// Follows AddToGlobalValue, with the same promotion and the same wrapping of integers. Whenever
// the types do not fit, it returns before the write, so the global keeps its value.
void SubtractFromGlobalValue(FrameRunState* f, EventAction* a) {
    int32_t index = GlobalIndex(f, ParameterOrEmpty(a, 0));
    ValueRecord value = LoadValue(ReadValueParameter(f, ParameterOrEmpty(a, 1)));
    ValueRecord global = ReadEventGlobalValue(f, index);
    Promote(global, value);
    if (global.type != value.type) return;
    if (global.type == ValueType::kInteger)
        global.integer = int32_t(uint32_t(global.integer) - uint32_t(value.integer));
    else if (global.type == ValueType::kDouble)
        global.number -= value.number;
    else
        return; // texts are not subtracted
    WriteEventGlobalValue(f, index, global);
}

void ActivateGroupAction(FrameRunState*, EventAction* a) {
    ActivateGroup(ActivationTarget(a));
}
void DeactivateGroupAction(FrameRunState*, EventAction* a) {
    DeactivateGroup(ActivationTarget(a));
}

// The menu actions all store their command as the first 32 bits of their first parameter.
uint32_t CommandOf(EventAction* a) {
    return ParameterU32(ParameterOrEmpty(a, 0), 0);
}
void EnableMenuItemAction(FrameRunState* f, EventAction* a) {
    g_eventHost.enableMenuItem(f, CommandOf(a), true);
}
void DisableMenuItemAction(FrameRunState* f, EventAction* a) {
    g_eventHost.enableMenuItem(f, CommandOf(a), false);
}
void CheckMenuItemAction(FrameRunState* f, EventAction* a) {
    g_eventHost.checkMenuItem(f, CommandOf(a), true);
}
void UncheckMenuItemAction(FrameRunState* f, EventAction* a) {
    g_eventHost.checkMenuItem(f, CommandOf(a), false);
}
void ShowMenuBarAction(FrameRunState* f, EventAction*) {
    g_eventHost.showMenuBar(f, true);
}
void HideMenuBarAction(FrameRunState* f, EventAction*) {
    g_eventHost.showMenuBar(f, false);
}

// The loop runs inside this action: RunFastLoop returns only after its last pass, and only then
// can the actions behind this one follow.
void RunFastLoopAction(FrameRunState* f, EventAction* a) {
    const char* name = ReadStringParameter(f, ParameterOrEmpty(a, 0));
    int32_t count = ReadIntParameter(f, ParameterOrEmpty(a, 1));
    RunFastLoop(f, name, count);
}

// Only sets the stop bit. RunFastLoop looks at it after the pass, so the events of the current
// pass are still completed. On a loop that is not running the bit has no effect, as the next start
// clears it.
void StopFastLoopAction(FrameRunState* f, EventAction* a) {
    if (FastLoop* loop = FindFastLoop(f, ReadStringParameter(f, ParameterOrEmpty(a, 0)))) loop->flags |= 1;
}

// The index expression is evaluated even when no loop has that name. In a running loop the index
// still goes up by one after the pass, so setting 5 makes the next pass number 6; a value at the
// limit ends a counted loop.
void SetFastLoopIndexAction(FrameRunState* f, EventAction* a) {
    FastLoop* loop = FindFastLoop(f, ReadStringParameter(f, ParameterOrEmpty(a, 0)));
    int32_t index = ReadIntParameter(f, ParameterOrEmpty(a, 1));
    if (loop) loop->index = index;
}

void SetRandomSeedAction(FrameRunState* f, EventAction* a) {
    // The seed keeps only its low 16 bits, so 65536 sets the same seed as 0.
    f->randomSeed = uint16_t(ReadIntParameter(f, ParameterOrEmpty(a, 0)));
}

void ChooseMenuCommandAction(FrameRunState* f, EventAction* a) {
    g_eventHost.postMenuCommand(f, CommandOf(a));
}

void SetGlobalStringAction(FrameRunState* f, EventAction* a) {
    int32_t index = GlobalIndex(f, ParameterOrEmpty(a, 0));
    ValueRecord value = LoadValue(ReadValueParameter(f, ParameterOrEmpty(a, 1)));
    // A value that is not a text is stored as the empty text; numbers are not converted here.
    WriteEventGlobalString(f, index, value.type == ValueType::kString && value.string ? value.string : "");
}

void PutTextOnClipboard(FrameRunState* f, EventAction* a) {
    PlSetClipboardText(ReadStringParameter(f, ParameterOrEmpty(a, 0)));
}
void ClearClipboard(FrameRunState*, EventAction*) {
    PlSetClipboardText({});
}

void ExecuteProgramFromExpressions(FrameRunState* f, EventAction* a) {
    // The path is copied before the command line is evaluated, so the second evaluation cannot
    // disturb it.
    std::string path = ReadStringParameter(f, ParameterOrEmpty(a, 0));
    std::string commandLine = ReadStringParameter(f, ParameterOrEmpty(a, 1));
    ExecuteProgram(f, ParameterU16(ParameterOrEmpty(a, 2), 0), path.c_str(), commandLine.c_str());
}

void PrepareEmbeddedFile(FrameRunState* f, EventAction* a) {
    char path[kPathBufferSize];
    AcquireEmbeddedFile(ReadStringParameter(f, ParameterOrEmpty(a, 0)), path, 0); // the path is not kept
}
// The leading :: in the call is needed: without it the name would mean this action and not the
// function it forwards to.
void ReleaseEmbeddedFile(FrameRunState* f, EventAction* a) {
    ::ReleaseEmbeddedFile(ReadStringParameter(f, ParameterOrEmpty(a, 0)));
}

// Conditions -1 to -26 at -1 - number.
// Triggered and loop form of each condition.
constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {SystemConditions::kAlways, {ReturnOne, ReturnOne}}, // always, whatever NOT says
    {SystemConditions::kNever, {ReturnZero, ReturnZero}}, // never, whatever NOT says
    {SystemConditions::kCompareGeneralValues, {CompareGeneralValues, CompareGeneralValues}},
    {SystemConditions::kEveryN, {EveryN, EveryN}},
    {SystemConditions::kRepeatN, {RepeatN, RepeatN}},
    {SystemConditions::kRunOnce6, {RunOnce, RunOnce}},
    {SystemConditions::kOnceWhileTrue, {OnceWhileTrue, OnceWhileTrue}},
    {SystemConditions::kCompareGlobalValue, {CompareGlobalValue, CompareGlobalValue}},
    {SystemConditions::kNever9, {ReturnZero, ReturnZero}},
    {SystemConditions::kGroupStart, {ReturnZero, ReturnZero}},
    {SystemConditions::kGroupEnd, {ReturnZero, ReturnZero}},
    {SystemConditions::kGroupIsActive, {GroupIsActive, GroupIsActive}},
    {SystemConditions::kNever13, {ReturnZero, ReturnZero}},
    {SystemConditions::kMenuChosen, {MenuChosenTriggered, MenuChosenLoop}},
    {SystemConditions::kFilesDropped, {ReturnOne, FilesDroppedLoop}},
    {SystemConditions::kOnFastLoop, {OnFastLoop, ReturnZero}}, // fast loops are only raised
    {SystemConditions::kMenuItemChecked, {MenuItemChecked, MenuItemChecked}},
    {SystemConditions::kMenuItemEnabled, {MenuItemEnabled, MenuItemEnabled}},
    {SystemConditions::kMenuBarShown, {MenuBarShown, MenuBarShown}},
    {SystemConditions::kCompareGlobalString, {CompareGlobalString, CompareGlobalString}},
    {SystemConditions::kCloseRequested, {CloseRequestedTriggered, CloseRequestedLoop}},
    {SystemConditions::kClipboardHasText, {ClipboardHasText, ClipboardHasText}},
    {SystemConditions::kRunOnce, {RunOnce, RunOnce}},
    {SystemConditions::kOrFiltered, {ReturnZero, ReturnZero}}, // OR
    {SystemConditions::kOrLogical, {ReturnZero, ReturnZero}}, // OR
    {SystemConditions::kRandomChance, {RandomChance, RandomChance}},
};
// Condition codes run downwards from -1, so the place is -1 - code: the fast loop condition, -16,
// stands at place 15.
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[0].conditions>(kConditionRows, Descending(-1));
// Codes without an effect are listed with DoNothing, which keeps the places of the codes behind
// them.
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {SystemActions::kEmpty0, DoNothing},
    {SystemActions::kEmpty1, DoNothing},
    {SystemActions::kExecuteProgram, ExecuteStoredProgram},
    {SystemActions::kSetGlobalValue, SetGlobalValueAction},
    {SystemActions::kSubtractFromGlobalValue, SubtractFromGlobalValue},
    {SystemActions::kAddToGlobalValue, AddToGlobalValue},
    {SystemActions::kActivateGroup, ActivateGroupAction},
    {SystemActions::kDeactivateGroup, DeactivateGroupAction},
    {SystemActions::kEnableMenuItem, EnableMenuItemAction},
    {SystemActions::kDisableMenuItem, DisableMenuItemAction},
    {SystemActions::kCheckMenuItem, CheckMenuItemAction},
    {SystemActions::kUncheckMenuItem, UncheckMenuItemAction},
    {SystemActions::kShowMenuBar, ShowMenuBarAction},
    {SystemActions::kHideMenuBar, HideMenuBarAction},
    {SystemActions::kRunFastLoop, RunFastLoopAction},
    {SystemActions::kStopFastLoop, StopFastLoopAction},
    {SystemActions::kSetFastLoopIndex, SetFastLoopIndexAction},
    {SystemActions::kSetRandomSeed, SetRandomSeedAction},
    {SystemActions::kChooseMenuCommand, ChooseMenuCommandAction},
    {SystemActions::kSetGlobalString, SetGlobalStringAction},
    {SystemActions::kPutTextOnClipboard, PutTextOnClipboard},
    {SystemActions::kClearClipboard, ClearClipboard},
    {SystemActions::kExecuteProgramFromExpressions, ExecuteProgramFromExpressions},
    {SystemActions::kEmpty23, DoNothing},
    {SystemActions::kEmpty24, DoNothing},
    {SystemActions::kPrepareEmbeddedFile, PrepareEmbeddedFile},
    {SystemActions::kReleaseEmbeddedFile, ReleaseEmbeddedFile},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[0].actions>(kActionRows, Ascending(0));

} // namespace

extern const std::array<EventExpressionRoutine, kSystemKindCounts[0].expressions> kSystemExpressions;
// Holds bare pointers, so the counts go along as the only record of how far each array reaches.
const KindRoutines kSystemKindRoutines = {kConditions.data(), kActions.data(), kSystemExpressions.data(),
                                          kSystemKindCounts[0]};

// ---- Group activation ----

void ActivateGroup(EventGroup* marker) {
    uint16_t word = GroupWord(marker);
    // Activating a group that is already on changes nothing, so it does not give run-once events
    // inside it another turn.
    if (!(word & kOwnInactive)) return;
    word &= ~kOwnInactive;
    // Stored before the parent is considered: when the parent is activated later, its walk finds
    // this group switched on and includes it.
    SetGroupWord(marker, word);
    if (word & kParentInactive) return; // stays inactive until its parent is activated
    marker->flags &= ~GroupFlags::kInactive;
    // Depth counts the open groups that are being activated, starting with this one. Skipped
    // counts the open groups inside a nested one that stays off, so its end marker is not taken
    // for one of ours.
    int depth = 1, skipped = 0;
    for (EventGroup* group = NextGroup(marker); !IsProgramEnd(group); group = NextGroup(group)) {
        if (skipped) { // inside a nested group that stays inactive by itself
            if (IsGroupMarker(group, SystemConditions::kGroupStart))
                ++skipped;
            else if (IsGroupMarker(group, SystemConditions::kGroupEnd))
                --skipped;
            continue;
        }
        if (IsGroupMarker(group, SystemConditions::kGroupEnd)) {
            // The end marker belongs to the group, so its flag is cleared before the walk may stop
            // on it.
            group->flags &= ~GroupFlags::kInactive;
            if (--depth == 0) return;
        } else if (IsGroupMarker(group, SystemConditions::kGroupStart)) {
            // The parent of this nested group has just become active, so the parent bit goes in
            // either case; the group's own bit decides whether the walk enters it.
            uint16_t nested = GroupWord(group) & ~kParentInactive;
            SetGroupWord(group, nested);
            if (nested & kOwnInactive) {
                // The contents keep their flags and any parent bits, because this nested group is
                // still inactive.
                skipped = 1;
            } else {
                group->flags &= ~GroupFlags::kInactive;
                ++depth;
            }
        } else {
            group->flags &= ~GroupFlags::kInactive;
            // Activation gives run-once events in the group another turn.
            if (IsGroupMarker(group, SystemConditions::kRunOnce)) group->flags &= ~GroupFlags::kOnceFired;
        }
    }
}

// The reverse walk. The groups inside only get their parent bit; their own bit is untouched, so
// activating this group again brings back exactly those that were on before.
void DeactivateGroup(EventGroup* marker) {
    uint16_t word = GroupWord(marker);
    bool wasActive = !(word & kOwnInactive);
    SetGroupWord(marker, word | kOwnInactive);
    // The own bit is now recorded. If the group was inactive already, for either reason,
    // everything inside carries its flag and no walk is needed.
    if (!wasActive || (word & kParentInactive)) return;
    marker->flags |= GroupFlags::kInactive;
    int depth = 1, skipped = 0;
    for (EventGroup* group = NextGroup(marker); !IsProgramEnd(group); group = NextGroup(group)) {
        if (skipped) {
            if (IsGroupMarker(group, SystemConditions::kGroupStart))
                ++skipped;
            else if (IsGroupMarker(group, SystemConditions::kGroupEnd))
                --skipped;
            continue;
        }
        // Set before the kind of event is looked at, so both markers of a nested group and the
        // final end marker are flagged too.
        group->flags |= GroupFlags::kInactive;
        if (IsGroupMarker(group, SystemConditions::kGroupEnd)) {
            if (--depth == 0) return;
        } else if (IsGroupMarker(group, SystemConditions::kGroupStart)) {
            uint16_t nested = GroupWord(group);
            // The old word is kept in nested, since the next test asks how the group stood before
            // this call.
            SetGroupWord(group, nested | kParentInactive);
            // A nested group that was already inactive has its contents flagged, so the walk
            // passes over it.
            if (nested & (kParentInactive | kOwnInactive))
                skipped = 1;
            else
                ++depth;
        }
    }
}

// ---- Fast loops ----

FastLoop* FindFastLoop(FrameRunState* frameRunState, const char* name) {
    // Names are compared without regard to case, so "Loop" and "loop" share one record.
    if (!name) return nullptr;
    for (FastLoop* loop = frameRunState->fastLoops; loop; loop = loop->next)
        if (PlEqualsNoCase(loop->name, name)) return loop;
    return nullptr;
}

void FreeFastLoops(FrameRunState* frameRunState) {
    for (FastLoop* loop = frameRunState->fastLoops; loop;) {
        // The link is read before the record is freed, as it lies inside that record.
        FastLoop* next = loop->next;
        std::free(loop);
        loop = next;
    }
    frameRunState->fastLoops = nullptr;
    // The current name points into one of the freed records, so it must be dropped together with
    // the list.
    frameRunState->currentFastLoop = nullptr;
}

// Raises the fast loop event once for each pass, with the index counting from 0. A negative count
// runs until the loop is stopped or its work is spent; a count of 0 raises nothing but still
// leaves a record with index 0.
void RunFastLoop(FrameRunState* frameRunState, const char* name, int32_t count) {
    FrameRunState* f = frameRunState;
    // Loops started from inside loops call this function again, so the nesting is bounded; a start
    // beyond the bound is ignored.
    if (!name || f->fastLoopNesting >= kMaxFastLoopNesting) return;
    FastLoop* loop = FindFastLoop(f, name);
    if (!loop) {
        if (!AllocZeroedWithRetry(sizeof(FastLoop), &loop)) return;
        loop->next = f->fastLoops;
        f->fastLoops = loop;
        // One byte less than the field is copied. The record was allocated zeroed, so the last
        // byte remains the terminating zero even for a name that is cut short.
        std::strncpy(loop->name, name, sizeof loop->name - 1);
    }
    // The record is reused by every run of this name, so a stop from an earlier run has to be
    // cleared.
    loop->flags &= ~1;
    bool endless = count < 0;
    int32_t limit = endless ? 10 : count;
    // Set up before the nesting is raised, so the lower number is what comes back; there is no
    // matching decrement. An outer loop that started this one from an action gets its name, action
    // and object state back on every way out.
    auto restore = RestoreOnExit(f->currentFastLoop, f->currentAction, f->moreObjects, f->fastLoopNesting);
    ++f->fastLoopNesting;
    for (loop->index = 0; loop->index < limit;) {
        if (!ChargeLoopWork(f, 1)) break; // the loop's work is spent: the fast loop ends as if stopped
        f->currentFastLoop = loop->name;
        f->inActions = 0;
        BeginTempStringPass(f);
        // -16 is the number of the fast loop condition. The event reaches OnFastLoop, which
        // compares its name with the current one set above.
        RaiseSystemEvent(f, MakeEventCode(ObjectKind::kSystem, -16));
        // Closed before any of the tests that can leave the loop, so each begun pass of temporary
        // strings is also ended.
        EndTempStringPass(f);
        // Tested before the index moves on, so a stopped loop keeps the index of the pass that
        // stopped it.
        if (loop->flags & 1) break;
        // The index can be set to this value from an action, and raising it further would
        // overflow.
        if (loop->index == INT32_MAX) break;
        // An endless loop has a limit that moves ahead of it: after pass 0 the limit is 10 and the
        // index becomes 1. If an action sets the index to 500, the limit follows to 510.
        if (endless) limit = loop->index == INT32_MAX - 10 ? INT32_MAX : loop->index + 10;
        ++loop->index;
    }
    // The loop was started from an action, and the passes have cleared this mark.
    f->inActions = 1;
}

// ---- External programs ----

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    // Splits at spaces and tabs outside quotes and drops the quotes: a "b c" d\"e gives three
    // arguments, a, then b c, then d"e.
    std::vector<std::string> arguments;
    size_t i = 0, n = commandLine.size();
    for (;;) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
        if (i >= n) break;
        std::string argument;
        bool quoted = false;
        // Without a closing quote, quoted stays set and the argument runs to the end of the line.
        for (; i < n; ++i) {
            char c = commandLine[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                // Backslashes are special only in front of a quote, so the whole run is counted
                // before deciding. Each pair there stands for one backslash; one left over makes
                // the quote a plain character, otherwise the quote opens or closes a quoted part.
                size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') ++slashes, ++i;
                if (i < n && commandLine[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2)
                        argument += '"';
                    else
                        quoted = !quoted;
                } else {
                    // Away from a quote backslashes stand for themselves, so C:\dir is kept as
                    // written.
                    argument.append(slashes, '\\');
                    // The index already stands behind the run, and the loop is about to add one;
                    // without this step the next character would be lost. In the quote case that
                    // added step is what passes the quote.
                    --i;
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else {
                argument += c;
            }
        }
        // Added even when empty, so a pair of quotes with nothing between them gives an empty
        // argument.
        arguments.push_back(argument);
    }
    return arguments;
}

// Returns 0 once the program has started and 1 if it could not be. An empty path, or one too long
// for a path buffer, is refused before anything is started.
int ExecuteProgram(FrameRunState* frameRunState, uint16_t flags, const char* path, const char* commandLine) {
    if (!path || !*path || std::strlen(path) >= kPathBufferSize) return 1;
    // The path becomes the first argument as a whole and is not split, so spaces in it need no
    // quotes.
    std::vector<std::string> arguments{path};
    for (auto& argument : SplitCommandLine(commandLine ? commandLine : "")) arguments.push_back(argument);
    int64_t program = g_eventHost.startProgram(arguments);
    if (program < 0) return 1;
    // Bit 1 asks to wait for the program. Bit 2, hiding the main window meanwhile, is looked at
    // only together with it, because only the wait has an end at which the window can be shown
    // again.
    if (flags & 1) {
        g_eventHost.pauseFrame(frameRunState);
        bool hide = flags & 2;
        // Stays null when nothing is to be hidden, which also skips the later call that shows the
        // window.
        PlWindow* main = hide ? static_cast<PlWindow*>(g_player.mainWindow) : nullptr;
        if (main) PlShowWindow(main, kPlShowHide);
        // The messages are pumped while the player waits, the wait cut short by each new one.
        while (PlProcessRunning(program)) {
            PumpMessages(nullptr, 0);
            PlWaitForProcess(program, 200);
        }
        if (main) PlShowWindow(main, kPlShow);
        g_eventHost.resumeFrame(frameRunState);
    }
    return 0;
}

intptr_t ExecuteProgramService(ObjectHeader* object, intptr_t, intptr_t record) {
    // The result follows ExecuteProgram: 1 means nothing was started.
    if (!object || !object->frameRunState || !record) return 1;
    const char* data = reinterpret_cast<const char*>(record);
    char path[kPathBufferSize];
    // The record has the same layout as the stored action: flags, path field, command line. It
    // comes without a size, so the caller must supply the full path field and end the command line
    // with a zero. The search for the path's end stays within its field.
    size_t length = strnlen(data + 2, kPathBufferSize);
    if (length >= kPathBufferSize) return 1;
    // The extra byte brings the terminating zero along; the test above has made sure that it fits.
    std::memcpy(path, data + 2, length + 1);
    return ExecuteProgram(object->frameRunState, LoadU16(reinterpret_cast<const uint8_t*>(data)), path,
                          data + 2 + kPathBufferSize);
}

// ---- The command line ----

namespace {

// The end of the argument that starts at i: after its closing quote, or at the next space.
size_t SkipArgument(const std::string& line, size_t i) {
    if (i < line.size() && line[i] == '"') {
        // Spaces inside quotes do not end the argument. With no closing quote it reaches to the
        // end of the line.
        size_t close = line.find('"', i + 1);
        return close == std::string::npos ? line.size() : close + 1;
    }
    size_t space = line.find(' ', i);
    return space == std::string::npos ? line.size() : space;
}

} // namespace

std::string CommandLineParameter(const std::string& line, const std::string& name) {
    // The line begins with the program's own name, which is passed over so that a slash or dash in
    // its path is not taken for a parameter.
    size_t i = SkipArgument(line, 0);
    while (i < line.size() && line[i] == ' ') ++i;
    // An empty name asks for the first argument behind the program name. It is returned as it
    // stands, with any quotes around it.
    if (name.empty()) return line.substr(i, SkipArgument(line, i) - i);
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            // A quoted argument is passed over whole, so a slash or dash inside it starts no
            // parameter.
            i = SkipArgument(line, i);
            continue;
        }
        // The remaining length is compared before the text is cut out. The name needs to match
        // only the beginning, in any case: for /level3, "level" gives "3" and "lev" gives "el3".
        if ((c == '/' || c == '-') && line.size() - (i + 1) >= name.size() &&
            PlEqualsNoCase(std::string_view(line).substr(i + 1, name.size()), name)) {
            size_t value = i + 1 + name.size();
            // A parameter without a value gives the word "empty", which lets a program tell it
            // from a missing one, answered with an empty text at the end.
            if (value >= line.size() || line[value] == ' ') return "empty";
            std::string text = line.substr(value, SkipArgument(line, value) - value);
            if (text.size() >= 1 && text[0] == '"') {
                // The quotes around a value are not part of it: /name"My Game" gives My Game. The
                // closing one is tested for separately, as it is absent when the line ends first.
                text.erase(0, 1);
                if (!text.empty() && text.back() == '"') text.pop_back();
            }
            return text;
        }
        ++i;
    }
    return "";
}
