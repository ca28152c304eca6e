#include "player/events/Evaluation.h"

#include "player/events/EventPlan.h"
#include "player/events/EventProgram.h"
#include "player/events/EventServices.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/ScopeGuard.h"

#include <cstdlib>
#include <cstring>

// One waiting event; the queue takes kPushedEventCapacity of them from the loop's scratch memory.
struct PushedEvent {
    EventCode code; // 0 = free
    uint16_t identifier;
    int16_t objectNumber; // -1 = none
    uint16_t creationId;
    PushedEventRoutine routine;
    intptr_t value;
};

namespace {

EventGroup* GroupAt(FrameRunState* f, uint32_t offset) {
    return reinterpret_cast<EventGroup*>(f->groupsBase + offset);
}
EventCondition* ConditionAt(FrameRunState* f, uint32_t offset) {
    return reinterpret_cast<EventCondition*>(f->groupsBase + offset);
}

EventAction* FirstAction(EventGroup* group) {
    return group->actionCount ? GetGroupAction(group, 0) : nullptr;
}

// The conditions of a group from one of them: (index of that condition, the group's count).
int ConditionIndex(EventGroup* group, const EventElement* condition) {
    EventElement* element = FirstElement(group);
    for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element))
        if (element == condition) return i;
    return group->conditionCount;
}

// Calls the part that starts at a leading condition: its first condition through the triggered
// table (when triggered), the rest through the loop table, up to the next OR condition or the
// group's first action. allConditions: call every one whatever they answer (filtered OR);
// otherwise stop at the first false one. Answers whether all held.
// index: the leading condition's place among the group's conditions.
bool EvaluatePart(FrameRunState* f, EventGroup* group, EventCondition* leading, intptr_t trigger,
                  bool allConditions, int index) {
    bool held = trigger ? CallTriggeredCondition(f, leading, trigger) : CallLoopCondition(f, leading);
    if (!held) {
        f->failedFlag = 1;
        if (!allConditions) return false;
    }
    if (index + 1 >= group->conditionCount) return held;
    EventElement* element = NextElement(leading);
    for (int i = index + 1; i < group->conditionCount; ++i, element = NextElement(element)) {
        if (IsOrCondition(element)) break;
        if (!CallLoopCondition(f, static_cast<EventCondition*>(element))) {
            held = false;
            f->failedFlag = 1;
            if (!allConditions) return false;
        }
    }
    return held;
}

bool ActionIsStopOrBounce(const EventElement* action) {
    return action->kind >= ObjectKind::kActive &&
           (action->number == CommonActions::kStop || action->number == CommonActions::kBounce);
}

bool QualifierHolds(const FrameRunState* f, uint16_t reference, int16_t number) {
    size_t count;
    const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
    for (size_t i = 0; i < count; ++i)
        if (pairs[i].number == uint16_t(number)) return true;
    return false;
}

void MarkPushQueueEmpty(FrameRunState* f) {
    f->pushedEvents = nullptr;
    f->pushedEventsLimit = nullptr;
    f->lastPushedEvent = nullptr;
    f->newPushes = 0;
}

ObjectHeader* LiveObject(FrameRunState* f, int16_t number, uint16_t creationId) {
    ObjectHeader* object = ObjectByNumber(f, number);
    if (!object || object->creationId != creationId) return nullptr;
    return object;
}

void TriggerPushedObjectEvent(FrameRunState* f, ObjectHeader* object, EventCode code) {
    if (object) TriggerObjectEvent(f, object, code);
}

bool Paused(const FrameRunState* f) {
    return f->pauseCount > 0;
}

} // namespace

bool EventsPrepared(const FrameRunState* frameRunState) {
    return frameRunState && frameRunState->eventListsBase && frameRunState->groupsBase;
}

namespace {

// The actions of a group as they are stored, each called through its dispatcher.
struct StoredActions {
    EventAction* first;
    int count;
    EventAction* at(EventAction* action) const { return action; }
    EventAction* next(EventAction* action) const { return static_cast<EventAction*>(NextElement(action)); }
    void call(FrameRunState* f, EventAction* action) const { CallAction(f, action); }
};

// The actions of a planned group, each run by its step.
struct PlannedActions {
    const PlanStep* first;
    int count;
    PlanContext* context;
    EventAction* at(const PlanStep* step) const { return static_cast<EventAction*>(step->element); }
    const PlanStep* next(const PlanStep* step) const { return step + 1; }
    void call(FrameRunState*, const PlanStep* step) const { RunPlannedAction(*context, *step); }
};

// Once-while-true, repeat and every groups: whether their actions run now (their run words
// then move on).
bool GroupRunsNow(FrameRunState* f, EventGroup* group) {
    if (group->flags & GroupFlags::kOnceWhileTrue) {
        uint16_t last = group->runWord1;
        uint16_t loop = uint16_t(f->loopCount);
        group->runWord1 = loop;
        if (last == loop || last == uint16_t(loop - 1)) return false;
    }
    if (group->flags & GroupFlags::kRepeat) {
        if (group->runWord2 == 0) return false;
        --group->runWord2;
    }
    if (group->flags & GroupFlags::kEvery) {
        // Times in hundredths of a second since the frame started. The next time is kept in 32
        // bits (the group's everyNextTime words), so an every group keeps its period past the 16-bit
        // wrap after 11 minutes.
        uint32_t now = uint32_t(f->frameMilliseconds) / 10;
        uint32_t next = uint32_t(group->everyNextTime[0]) | uint32_t(group->everyNextTime[1]) << 16;
        if (next != 0 && now < next) return false;
        next = uint32_t(group->runWord1) + now;
        group->everyNextTime[0] = uint16_t(next);
        group->everyNextTime[1] = uint16_t(next >> 16);
        group->runWord2 = uint16_t(next);
    }
    return true;
}

template <class Actions> void RunActionsOf(FrameRunState* f, const Actions& actions) {
    EventGroup* group = f->currentGroup;
    if (!group || !actions.first) return;
    // What an evaluation nested inside an action (a fast loop, an event an action raises) would
    // otherwise leave changed for the group that runs the action.
    auto restore =
        RestoreOnExit(f->currentGroup, f->currentAction, f->groupEndRoutine, f->groupObjects,
                      f->groupObjectsWrite, f->groupObjectCount, f->repeatPass, f->moreObjects, f->inActions);
    // A routine set by the actions of the group whose actions run this one is that group's.
    f->groupEndRoutine = nullptr;
    if (!GroupRunsNow(f, group)) return;
    if (group->flags & GroupFlags::kGroupObjectList) {
        // Without room the group runs without its list.
        size_t bytes = size_t(f->maxObjects > 0 ? f->maxObjects : 0) * 4;
        f->groupObjects = TakeEventScratch(f, bytes);
        f->groupObjectsWrite = f->groupObjects;
        f->groupObjectCount = 0;
    }
    ++f->actionRunNumber;
    f->moreObjects = 0;
    f->repeatPass = 0;
    f->inActions = 1;
    uint32_t calls = 0; // the loop's work
    auto item = actions.first;
    for (int i = 0; i < actions.count; ++i, item = actions.next(item)) {
        EventAction* action = actions.at(item);
        if (action->flags & (ActionFlags::kSkip | ActionFlags::kSkipThisPass)) continue;
        f->currentAction = action;
        actions.call(f, item);
        ++calls;
        f->currentGroup = group;
    }
    // Passes repeat while an action has more objects to come; a pass per object at most.
    for (int32_t passes = 0; f->moreObjects && passes <= f->maxObjects; ++passes) {
        f->moreObjects = 0;
        ++f->repeatPass;
        item = actions.first;
        for (int i = 0; i < actions.count; ++i, item = actions.next(item)) {
            EventAction* action = actions.at(item);
            if (!(action->flags & ActionFlags::kMoreObjects) || (action->flags & ActionFlags::kSkip))
                continue;
            f->currentAction = action;
            actions.call(f, item);
            ++calls;
            f->currentGroup = group;
        }
    }
    ChargeLoopWork(f, calls);
    f->inActions = 0;
    if (auto end = f->groupEndRoutine) {
        f->groupEndRoutine = nullptr;
        end(f);
    }
}

// What RunFastGroup did with a group.
enum class FastRun { kLeft, kDone, kDoneStepByStep };

// What each group of a run of fast groups sets as it starts, and the count of action runs:
// fast steps neither read nor change it, so it is kept here and written once, before anything
// else can read it (a routine, the run's end). Each group clears the kind set and the
// restriction, so one clearing stands for all of them.
struct GroupStarts {
    EventGroup* last = nullptr;
    uint32_t begun = 0;
    uint32_t actionRuns = 0;
    uint16_t failed = 0;

    void Begin(EventGroup* group, int held) {
        last = group;
        ++begun;
        failed = uint16_t(!held);
    }
    void Flush(FrameRunState* f) {
        if (!begun) return;
        f->currentGroup = last;
        for (auto& word : f->kindSet) word = 0;
        f->restrictedActions = 0;
        f->selectionStamp += begun;
        f->failedFlag = failed;
        f->actionRunNumber += actionRuns;
        begun = actionRuns = 0;
    }
};

// A plain, active group whose every step is a fast one, its globals in range. Such a group's steps
// work on the integers with no routine between them: its conditions only read, so they run
// before the group's state is set, and a condition that meets a value that is not an integer
// leaves the whole group, untouched, to the step-by-step path (kLeft). kSingle: the group has
// one condition and one action.
template <bool kAllAffine, bool kSingle>
[[gnu::always_inline]] inline FastRun RunFastGroup(PlanContext& context, EventGroup* group,
                                                   const PlannedGroup& planned, GroupStarts& starts) {
    FrameRunState* f = context.f;
    const GlobalsAtHand& globals = context.globals;
    const PlannedOp* code = context.plan->code.data();
    const PlanStep* step = context.plan->steps.data() + planned.firstStep;
    const int conditions = kSingle ? 1 : planned.conditions, actions = kSingle ? 1 : planned.actions;
    int held = 1;
    for (const PlanStep* end = step + conditions; held && step != end; ++step)
        if (!PlannedComparison<kAllAffine>(globals, code, *step, &held)) return FastRun::kLeft;
    starts.Begin(group, held);
    constexpr uint16_t kRunWords = GroupFlags::kOnceWhileTrue | GroupFlags::kRepeat | GroupFlags::kEvery;
    if (!held || !actions) return FastRun::kDone;
    if (group->flags & kRunWords) {
        starts.Flush(f);
        if (!GroupRunsNow(f, group)) return FastRun::kDone;
    }
    ++starts.actionRuns;
    step = context.plan->steps.data() + planned.firstStep + conditions;
    for (const PlanStep* end = step + actions; step != end; ++step) {
        if (step->element->flags & (ActionFlags::kSkip | ActionFlags::kSkipThisPass)) continue;
        if (PlannedGlobalChange<kAllAffine>(globals, code, *step)) continue;
        // A value that is not an integer: the routine, which may move the table, and the rest
        // step by step.
        starts.Flush(f);
        for (; step != end; ++step)
            if (!(step->element->flags & (ActionFlags::kSkip | ActionFlags::kSkipThisPass)))
                RunPlannedAction(context, *step);
        return FastRun::kDoneStepByStep;
    }
    return FastRun::kDone;
}

// An affine form's integer, its globals known to hold integers.
[[gnu::always_inline]] inline int32_t KnownAffineValue(const AffineForm& form, const ValueRecord* values) {
    uint32_t value = form.constant;
    if (form.terms >= 1) value += form.factor[0] * uint32_t(values[form.global[0]].integer);
    if (form.terms == 2) value += form.factor[1] * uint32_t(values[form.global[1]].integer);
    return int32_t(value);
}

// Groups of one condition and one action, all affine, from pair on, as RunFastGroup would take
// them, in one loop with what it reads at hand (a copy of the globals that nothing else can
// reach, so that the values it stores need not be read again). kKnown: every global the run
// reads holds an integer, so no value is tested. Runs at most count groups; answers the first
// pair it did not finish, *left set when that pair is one RunFastGroup would leave too.
template <bool kKnown>
[[gnu::always_inline]] inline const uint32_t* RunSingleLoop(PlanContext& context, const uint32_t* pair,
                                                            const PlannedGroup* planned, uint32_t count,
                                                            GroupStarts& starts, bool* left) {
    constexpr uint16_t kNotFast = GroupFlags::kInactive | GroupFlags::kOr | GroupFlags::kGroupObjectList;
    constexpr uint16_t kRunWords = GroupFlags::kOnceWhileTrue | GroupFlags::kRepeat | GroupFlags::kEvery;
    const GlobalsAtHand globals = context.globals;
    ValueRecord* const values = globals.values;
    uint8_t* const groupsBase = context.f->groupsBase;
    const PlanStep* const steps = context.plan->steps.data();
    const PlannedOp* const code = context.plan->code.data(); // unread: the forms are all affine
    EventGroup* last = starts.last;
    uint32_t begun = starts.begun, actionRuns = starts.actionRuns;
    uint16_t failed = starts.failed;
    for (; count > 0; --count, pair += 2, ++planned) {
        auto* group = reinterpret_cast<EventGroup*>(groupsBase + pair[0]);
        const uint16_t flags = group->flags;
        const PlanStep* step = steps + planned->firstStep;
        int held;
        if (kKnown) {
            if (flags & kNotFast) {
                *left = true;
                break;
            }
            const PlanStep& c = step[0];
            const int32_t a = c.kind == PlanStepKind::kCompareGlobal ? values[c.global].integer
                                                                     : KnownAffineValue(c.firstForm, values);
            held = ComparedByAnswers(a, KnownAffineValue(c.secondForm, values), c.answers);
        } else if (planned->globals > globals.count || (flags & kNotFast) ||
                   !PlannedComparison<true>(globals, code, step[0], &held)) {
            *left = true;
            break;
        }
        if (held) {
            // Run words, and an action meeting a value that is not an integer (which changes
            // nothing), leave the group, not yet begun, to RunFastGroup.
            if (flags & kRunWords) break;
            const PlanStep& action = step[1];
            if (!(action.element->flags & (ActionFlags::kSkip | ActionFlags::kSkipThisPass))) {
                if (kKnown) {
                    const int32_t value = KnownAffineValue(action.firstForm, values);
                    ValueRecord* record = values + action.global;
                    const uint32_t before = uint32_t(record->integer);
                    SetIntegerValue(record, action.kind == PlanStepKind::kSetGlobal ? value
                                            : action.kind == PlanStepKind::kAddToGlobal
                                                ? int32_t(before + uint32_t(value))
                                                : int32_t(before - uint32_t(value)));
                } else if (!PlannedGlobalChange<true>(globals, code, action)) {
                    break;
                }
            }
            ++actionRuns;
        }
        last = group;
        ++begun;
        failed = uint16_t(!held);
    }
    starts.last = last;
    starts.begun = begun;
    starts.actionRuns = actionRuns;
    starts.failed = failed;
    return pair;
}

// The groups of a run of single groups from pair on (RunSingleLoop).
[[gnu::noinline]] const uint32_t* RunSingleGroups(PlanContext& context, const uint32_t* pair,
                                                  const PlannedGroup* planned, GroupStarts& starts,
                                                  bool* left) {
    *left = false;
    const EventPlan& plan = *context.plan;
    const SingleRun& run = plan.runs[planned->run];
    const ValueRecord* values = context.globals.values;
    bool known = run.globals <= context.globals.count;
    for (const uint16_t *read = plan.runReads.data() + run.firstRead, *end = read + run.reads;
         known && read != end; ++read)
        known = values[*read].type == ValueType::kInteger;
    return known ? RunSingleLoop<true>(context, pair, planned, planned->runLeft, starts, left)
                 : RunSingleLoop<false>(context, pair, planned, planned->runLeft, starts, left);
}

// Runs the list's groups from pair on while RunFastGroup takes them; answers the first pair it
// left to the caller.
const uint32_t* RunFastGroups(PlanContext& context, const uint32_t* list, const uint32_t* pair) {
    FrameRunState* f = context.f;
    if (uint32_t(f->stackIndex) > uint32_t(kPlannedStackBase) || f->groupEndRoutine) return pair;
    if (context.stale) context.Refresh();
    constexpr uint16_t kNotFast = GroupFlags::kInactive | GroupFlags::kOr | GroupFlags::kGroupObjectList;
    uint8_t* const groupsBase = f->groupsBase; // fast steps call no routine that could change it
    GroupStarts starts;
    for (const PlannedGroup* planned = context.plan->pairs.data() + (pair - list) / 2;
         pair[0] != kEndOfEventList; pair += 2, ++planned) {
        if (planned->single) {
            bool left = false;
            const uint32_t* at = RunSingleGroups(context, pair, planned, starts, &left);
            planned += (at - pair) / 2;
            pair = at;
            if (left || pair[0] == kEndOfEventList) break;
        }
        if (!planned->fast || planned->globals > context.globals.count) break;
        auto* group = reinterpret_cast<EventGroup*>(groupsBase + pair[0]);
        if (group->flags & kNotFast) break;
        FastRun run = planned->single   ? RunFastGroup<true, true>(context, group, *planned, starts)
                      : planned->affine ? RunFastGroup<true, false>(context, group, *planned, starts)
                                        : RunFastGroup<false, false>(context, group, *planned, starts);
        if (run == FastRun::kLeft) break;
        if (run == FastRun::kDoneStepByStep) {
            pair += 2;
            break;
        }
    }
    starts.Flush(f);
    return pair;
}

// A plain group in loop evaluation, from its plan: what EvaluatePart and RunActions do.
void RunPlannedGroup(PlanContext& context, EventGroup* group, const PlannedGroup& planned) {
    FrameRunState* f = context.f;
    if (context.stale) context.Refresh();
    const PlanStep* steps = context.plan->steps.data() + planned.firstStep;
    for (int i = 0; i < planned.conditions; ++i)
        if (!RunPlannedCondition(context, steps[i])) {
            f->failedFlag = 1;
            return;
        }
    if (!planned.actions || f->restrictedActions) return;
    const PlanStep* actions = steps + planned.conditions;
    // Actions on global values read and change none of the action state, so it is neither set
    // nor restored around them, and they ask for no further passes.
    if (planned.globalActionsOnly && !f->groupEndRoutine && !(group->flags & GroupFlags::kGroupObjectList)) {
        if (!GroupRunsNow(f, group)) return;
        ++f->actionRunNumber;
        for (const PlanStep *step = actions, *end = actions + planned.actions; step != end; ++step)
            if (!(step->element->flags & (ActionFlags::kSkip | ActionFlags::kSkipThisPass)))
                RunPlannedAction(context, *step);
        return;
    }
    RunActionsOf(f, PlannedActions{actions, planned.actions, &context});
    context.stale = true; // the group's end routine may have run
}

// Counts one more list under evaluation for as long as it lives.
class EventDepth {
public:
    explicit EventDepth(FrameRunState* f) : f_(f) { ++f_->eventDepth; }
    ~EventDepth() { --f_->eventDepth; }
    EventDepth(const EventDepth&) = delete;
    EventDepth& operator=(const EventDepth&) = delete;

private:
    FrameRunState* f_;
};

// plan: null, or the plan of this list (loop evaluation only).
void EvaluateList(FrameRunState* f, const uint32_t* list, intptr_t trigger, const EventPlan* plan) {
    if (!list || !EventsPrepared(f)) return;
    if (f->eventDepth >= kMaxEventDepth) {
        // Dropped, and still work: an enumeration whose events nest too deep asks for each of them.
        ChargeLoopWork(f, 1);
        return;
    }
    if (!ChargeLoopWork(f, 1) && f->eventDepth > 0) return; // the loop's work is spent: dropped
    EventDepth depth(f);
    PlanContext context{f, plan};
    const uint32_t* pair = list;
    while (pair[0] != kEndOfEventList) {
        if (plan && (pair = RunFastGroups(context, list, pair))[0] == kEndOfEventList) break;
        const uint32_t groupOffset = pair[0];
        EventGroup* group = GroupAt(f, groupOffset);
        auto skipGroupPairs = [&] {
            while (pair[0] != kEndOfEventList && pair[0] == groupOffset) pair += 2;
        };
        if (group->flags & GroupFlags::kInactive) {
            skipGroupPairs();
            continue;
        }
        f->currentGroup = group;
        for (auto& word : f->kindSet) word = 0;
        // Cleared for each group: a collision that restricted one group must not restrict the next.
        f->restrictedActions = 0;
        if (!(group->flags & GroupFlags::kOr)) {
            ++f->selectionStamp;
            f->failedFlag = 0;
            const PlannedGroup* planned = plan ? &plan->pairs[size_t(pair - list) / 2] : nullptr;
            pair += 2;
            if (planned && planned->conditions && uint32_t(f->stackIndex) <= uint32_t(kPlannedStackBase)) {
                RunPlannedGroup(context, group, *planned);
                continue;
            }
            context.stale = true;
            bool held =
                EvaluatePart(f, group, ConditionAt(f, pair[-1]), trigger, false, 0); // a plain group's first
            if (!held) continue;
            EventAction* first = FirstAction(group);
            if (!first) continue;
            if (f->restrictedActions) {
                if (ObjectHeader* object = TriggeredObject(trigger)) RunStopBounceActions(f, first, object);
            } else {
                RunActions(f, first);
            }
            continue;
        }
        // OR groups: each pair of the group in this list is one part.
        context.stale = true;
        bool filtered = !(group->flags & GroupFlags::kLogicalOr);
        ++f->orNumber;
        bool anyHeld = false;
        for (; pair[0] != kEndOfEventList && pair[0] == groupOffset; pair += 2) {
            ++f->selectionStamp;
            f->failedFlag = 0; // every part starts unfailed, a logical OR's parts too
            EventCondition* leading = ConditionAt(f, pair[1]);
            bool held = EvaluatePart(f, group, leading, trigger, filtered, ConditionIndex(group, leading));
            if (filtered) {
                MarkOrSelection(f);
                held = !f->failedFlag;
            } else if (held) {
                MarkOrSelection(f);
            }
            anyHeld |= held;
        }
        if (!anyHeld) continue;
        ++f->selectionStamp;
        ApplyOrSelection(f);
        f->currentGroup = group;
        if (EventAction* first = FirstAction(group)) RunActions(f, first);
    }
    ChargeLoopWork(f, uint32_t(size_t(pair - list) / 2));
}

} // namespace

void EvaluateEventList(FrameRunState* frameRunState, const uint32_t* list, intptr_t trigger) {
    EvaluateList(frameRunState, list, trigger, nullptr);
}

void RunActions(FrameRunState* frameRunState, EventAction* firstAction) {
    FrameRunState* f = frameRunState;
    if (!f->currentGroup) return;
    RunActionsOf(f, StoredActions{firstAction, f->currentGroup->actionCount});
}

void RunStopBounceActions(FrameRunState* frameRunState, EventAction* firstAction, ObjectHeader* object) {
    FrameRunState* f = frameRunState;
    EventGroup* group = f->currentGroup;
    if (!group || !firstAction || !object) return;
    auto restore = RestoreOnExit(f->inActions, f->currentAction);
    ++f->selectionStamp;
    SelectObject(f, object);
    ++f->actionRunNumber;
    f->moreObjects = 0;
    f->repeatPass = 0;
    f->inActions = 1;
    EventAction* action = firstAction;
    for (int i = 0; i < group->actionCount; ++i, action = static_cast<EventAction*>(NextElement(action))) {
        if (!ActionIsStopOrBounce(action)) continue;
        bool named = action->storedNumber == uint16_t(object->definitionNumber) ||
                     ((action->reference & kQualifierReference) && action->reference != kNoReference &&
                      QualifierHolds(f, action->reference, object->definitionNumber));
        if (!named) continue;
        f->currentAction = action;
        CallAction(f, action);
        f->currentGroup = group;
    }
}

const uint32_t* TriggeredList(const FrameRunState* frameRunState, const uint32_t* table,
                              int32_t conditionNumber) {
    if (!table || !frameRunState->eventListsBase || conditionNumber >= 0) return nullptr;
    uint32_t index = uint32_t(-int64_t(conditionNumber));
    if (index > table[0] || table[index] == 0) return nullptr;
    return reinterpret_cast<const uint32_t*>(frameRunState->eventListsBase + table[index]);
}

const uint32_t* SystemEventList(const FrameRunState* frameRunState, EventCode code) {
    int kind = EventCodeKind(code);
    if (kind < ObjectKind::kFirst || kind > -1) return nullptr;
    return TriggeredList(frameRunState, frameRunState->systemEventTables[-1 - kind], EventCodeNumber(code));
}

void TriggerSystemEvent(FrameRunState* frameRunState, EventCode code) {
    if (const uint32_t* list = SystemEventList(frameRunState, code))
        EvaluateEventList(frameRunState, list, 1);
}

void TriggerSystemEventOnce(FrameRunState* frameRunState, EventCode code) {
    frameRunState->currentEventCode = code;
    const uint32_t* list = SystemEventList(frameRunState, code);
    if (list && list[0] != kEndOfEventList) EvaluateEventList(frameRunState, list, 1);
}

void TriggerClickEvent(FrameRunState* frameRunState, EventCode code) {
    frameRunState->currentPlayer = 0;
    TriggerSystemEventOnce(frameRunState, code);
}

void TriggerObjectEvent(FrameRunState* frameRunState, ObjectHeader* object, EventCode code) {
    if (!object) return;
    frameRunState->currentEventCode = code;
    if (const uint32_t* list = TriggeredList(frameRunState, object->ownEventTable, EventCodeNumber(code)))
        EvaluateEventList(frameRunState, list, reinterpret_cast<intptr_t>(object));
}

namespace {

const uint32_t* TakeSystemList(FrameRunState* f, int kind, int32_t number) {
    uint32_t* table = f->systemEventTables[-1 - kind];
    const uint32_t* list = TriggeredList(f, table, number);
    if (list) table[uint32_t(-number)] = 0;
    return list;
}

// Every action of the listed groups that found an object sets or clears its skip flag.
void MarkReplaySkips(FrameRunState* f, const uint32_t* list, bool skip) {
    for (const uint32_t* pair = list; pair[0] != kEndOfEventList; pair += 2) {
        EventGroup* group = GroupAt(f, pair[0]);
        if (!group->actionCount) continue;
        EventElement* action = GetGroupAction(group, 0);
        for (int i = 0; i < group->actionCount; ++i, action = NextElement(action)) {
            if (!skip)
                action->flags &= ~ActionFlags::kSkipThisPass;
            else if (!(action->flags & ActionFlags::kNoObject))
                action->flags |= ActionFlags::kSkipThisPass;
        }
    }
}

} // namespace

void EvaluateLoopEvents(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    if (!EventsPrepared(f)) return;
    if (f->loopFlags & FrameLoopFlags::kWaitingForFadeIn) {
        if (const uint32_t* list =
                TakeSystemList(f, ObjectKind::kStoryboard, StoryboardConditions::kStartOfFrame)) {
            EvaluateEventList(f, list, 0);
            f->startOfFrameReplay = 1;
        }
        return;
    }
    if (f->timerList) EvaluateEventList(f, f->timerList, 1);
    if (const uint32_t* list =
            TakeSystemList(f, ObjectKind::kStoryboard, StoryboardConditions::kStartOfFrame)) {
        bool replay = f->startOfFrameReplay;
        if (replay) MarkReplaySkips(f, list, true);
        EvaluateEventList(f, list, 0);
        if (replay) MarkReplaySkips(f, list, false);
        f->startOfFrameReplay = 0;
    }
    if (const uint32_t* list =
            SystemEventList(f, MakeEventCode(ObjectKind::kTimer, TimerConditions::kTimerAtOrBelow)))
        EvaluateEventList(f, list, 0);
    if (const uint32_t* list =
            SystemEventList(f, MakeEventCode(ObjectKind::kTimer, TimerConditions::kTimerAbove)))
        EvaluateEventList(f, list, 0);
}

void RunLoopEvents(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    EvaluateLoopEvents(f);
    if (!(f->loopFlags & FrameLoopFlags::kWaitingForFadeIn) && f->perLoopList)
        EvaluateList(f, f->perLoopList, 0, f->perLoopPlan);
    if (f->pushedEvents) FlushPushedEvents(f);
}

void ResetEventEngineFrameWords(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    MarkPushQueueEmpty(f);
    f->lastCloseLoop = -1;
    f->lastWheelLoop = -1;
    f->lastResumeLoop = -1;
    f->menuCommand = 0;
    f->menuCommandWord = 0;
    f->restrictedActions = 0;
    f->startOfFrameReplay = 0;
    f->groupEndRoutine = nullptr;
    f->currentAction = nullptr;
    f->currentGroup = nullptr;
    f->loopWork = 0;
}

void ResetLoopWork(FrameRunState* frameRunState) {
    frameRunState->loopWork = 0;
}

bool ChargeLoopWork(FrameRunState* frameRunState, uint32_t units) {
    uint32_t& work = frameRunState->loopWork;
    work = units > UINT32_MAX - work ? UINT32_MAX : work + units;
    return work < kLoopWorkBudget;
}

void ClearLoopInputWords(FrameRunState* frameRunState) {
    ResetLoopWork(frameRunState); // the window input until the next loop step has a budget of its own
    frameRunState->buttonWord = 0xFFFF;
    frameRunState->menuCommandWord = 0;
    frameRunState->menuCommand = 0;
    frameRunState->droppedFilesFlag = 0;
}

// ---- Pushed events ----

void PushEvent(FrameRunState* frameRunState, PushedEventRoutine routine, EventCode code, intptr_t value,
               ObjectHeader* object, uint16_t identifier) {
    FrameRunState* f = frameRunState;
    if (!routine || code == 0) return;
    PushedEvent* entry = nullptr;
    if (!f->pushedEvents) {
        auto* queue =
            reinterpret_cast<PushedEvent*>(TakeEventScratch(f, kPushedEventCapacity * sizeof(PushedEvent)));
        if (!queue) return;
        std::memset(queue, 0, kPushedEventCapacity * sizeof(PushedEvent));
        f->pushedEvents = queue;
        f->pushedEventsLimit = queue + kPushedEventCapacity;
        f->lastPushedEvent = queue;
        entry = queue;
    } else {
        for (PushedEvent* e = f->pushedEvents; e <= f->lastPushedEvent; ++e)
            if (e->code == 0) {
                entry = e;
                break;
            }
        if (!entry) {
            if (f->lastPushedEvent + 1 >= f->pushedEventsLimit) return; // full: the push is lost
            entry = ++f->lastPushedEvent;
        }
    }
    entry->code = code;
    entry->routine = routine;
    entry->value = value;
    entry->identifier = identifier;
    entry->objectNumber = object ? object->number : -1;
    entry->creationId = object ? object->creationId : 0;
    ++f->newPushes;
}

void FlushPushedEvents(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    if (!f->pushedEvents) return;
    for (int pass = 0; pass < kMaxFlushPasses; ++pass) {
        f->newPushes = 0;
        for (PushedEvent* e = f->pushedEvents; f->pushedEvents && e <= f->lastPushedEvent; ++e) {
            if (e->code == 0) continue;
            EventCode code = e->code;
            e->code = 0;
            f->eventValue1 = e->value;
            f->currentPlayer = int16_t(e->identifier);
            ObjectHeader* object =
                e->objectNumber >= 0 ? LiveObject(f, e->objectNumber, e->creationId) : nullptr;
            if (e->objectNumber >= 0 && !object) continue; // its object is gone
            e->routine(f, object, code);
        }
        if (!f->newPushes) break;
    }
    MarkPushQueueEmpty(f);
}

void PushObjectEvent(FrameRunState* frameRunState, ObjectHeader* object, EventCode code, intptr_t value) {
    if (!object || Paused(frameRunState)) return;
    PushEvent(frameRunState, TriggerPushedObjectEvent, code, value, object, 0);
}

void PushObjectEventWithId(FrameRunState* frameRunState, ObjectHeader* object, EventCode code,
                           intptr_t value) {
    if (!object || Paused(frameRunState)) return;
    PushEvent(frameRunState, TriggerPushedObjectEvent, code, value, object,
              uint16_t(object->definitionNumber));
}

// ---- Plug-in events ----

namespace {

// The code of extension event n of an object's kind; false for an n no code can hold.
bool ExtensionEventCode(const ObjectHeader* object, intptr_t n, EventCode* code) {
    if (n < 0 || n > 0x7FFF - (kCommonRange + 1)) return false;
    *code = MakeEventCode(object->kind, int16_t(-(kCommonRange + 1) - int32_t(n)));
    return true;
}

ObjectHeader* LiveCaller(ObjectHeader* object) {
    if (!object || !object->frameRunState) return nullptr;
    FrameRunState* f = object->frameRunState;
    if (Paused(f)) return nullptr;
    ObjectHeader* found = ObjectByNumber(f, object->number);
    return found == object ? found : nullptr;
}

} // namespace

intptr_t TriggerExtensionEventService(ObjectHeader* object, intptr_t n, intptr_t value) {
    ObjectHeader* caller = LiveCaller(object);
    if (!caller) return 0;
    FrameRunState* f = caller->frameRunState;
    // The event runs in the object's application (a sub-application's object may call in while
    // another application is current).
    ScopeGuard restoreApp([previousApp = SetCurrentApp(f->app)] { SetCurrentApp(previousApp); });
    auto restoreValues = RestoreOnExit(f->eventValue1, f->eventValue2);
    if (n & 0x8000) {
        n &= 0x7FFF;
        int32_t values[2] = {0, 0};
        if (value) std::memcpy(values, reinterpret_cast<const void*>(value), sizeof values);
        f->eventValue1 = values[0];
        f->eventValue2 = values[1];
    } else {
        f->eventValue1 = value;
        f->eventValue2 = 0;
    }
    EventCode code;
    if (ExtensionEventCode(caller, n, &code)) TriggerObjectEvent(f, caller, code);
    return 0;
}

intptr_t PushExtensionEventService(ObjectHeader* object, intptr_t n, intptr_t value) {
    ObjectHeader* caller = LiveCaller(object);
    EventCode code;
    if (caller && ExtensionEventCode(caller, n, &code))
        PushObjectEvent(caller->frameRunState, caller, code, value);
    return 0;
}

intptr_t PushExtensionEventWithIdService(ObjectHeader* object, intptr_t n, intptr_t value) {
    ObjectHeader* caller = LiveCaller(object);
    EventCode code;
    if (caller && ExtensionEventCode(caller, n, &code))
        PushObjectEventWithId(caller->frameRunState, caller, code, value);
    return 0;
}

// ---- Window input ----

namespace {
bool AcceptsInput(const FrameRunState* f) {
    return EventsPrepared(f) && !Paused(f);
}
constexpr EventCode kMenuEvent = RaisedEvents::kMenuChosen;
constexpr EventCode kDropEvent = RaisedEvents::kFilesDropped;
constexpr EventCode kCloseEvent = RaisedEvents::kCloseRequested;
constexpr EventCode kResumeEvent = RaisedEvents::kApplicationResumed;
} // namespace

int OnMenuCommand(FrameRunState* frameRunState, uint32_t command) {
    FrameRunState* f = frameRunState;
    if (!AcceptsInput(f)) return 0;
    f->eventValue1 = command & 0xFFFF;
    f->menuCommand = int32_t(command & 0xFFFF);
    f->menuCommandWord = uint16_t(command);
    f->handled = 0;
    TriggerSystemEvent(f, kMenuEvent);
    return f->handled;
}

int OnCloseRequest(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    if (!AcceptsInput(f)) return 0;
    f->lastCloseLoop = f->loopCount;
    f->handled = 0;
    TriggerSystemEvent(f, kCloseEvent);
    return f->handled;
}

void OnMouseWheel(FrameRunState* frameRunState, int32_t delta) {
    FrameRunState* f = frameRunState;
    if (!AcceptsInput(f)) return;
    f->lastWheelLoop = f->loopCount;
    f->wheelDelta = int16_t(delta);
    TriggerSystemEvent(f, f->wheelDelta < 0 ? RaisedEvents::kWheelDown : RaisedEvents::kWheelUp);
}

void OnKeyDown(FrameRunState* frameRunState, int32_t virtualKey) {
    FrameRunState* f = frameRunState;
    if (!EventsPrepared(f)) return;
    if (Paused(f)) {
        auto resume = [&] {
            g_eventHost.resumeFrame(f);
            f->lastResumeLoop = f->loopCount;
            TriggerSystemEvent(f, kResumeEvent);
        };
        if (f->resumeKey == -1)
            resume();
        else if (f->resumeKey != 0 && f->resumeKey == virtualKey)
            resume();
        return;
    }
    f->idleCounter = 0;
    TriggerSystemEvent(f, RaisedEvents::kAnyKeyPressed);
}

void OnDropFiles(FrameRunState* frameRunState, const std::vector<std::string>& names) {
    FrameRunState* f = frameRunState;
    if (!AcceptsInput(f)) return;
    std::free(f->droppedFiles);
    f->droppedFiles = nullptr;
    f->droppedFileCount = 0;
    size_t total = 0;
    for (const auto& name : names) total += name.size() + 1;
    if (names.size() > 0xFFFF) return;
    char* buffer = nullptr;
    if (!AllocWithRetry(total + 1, &buffer)) return;
    char* at = buffer;
    for (const auto& name : names) {
        std::memcpy(at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
    *at = 0;
    f->droppedFiles = buffer;
    f->droppedFileCount = uint16_t(names.size());
    f->droppedFilesFlag = 1;
    TriggerSystemEvent(f, kDropEvent);
}

void OnMouseMove(FrameRunState* frameRunState) {
    if (AcceptsInput(frameRunState)) frameRunState->idleCounter = 0;
}

namespace {
void ClickOn(FrameRunState* f, ObjectHeader* object) {
    f->eventValue2 = object->definitionNumber;
    f->clickedObjectNumber = object->number;
    f->clickedObject = object;
    TriggerClickEvent(f, RaisedEvents::kButtonClickedOnObject);
}
} // namespace

void OnMouseButton(FrameRunState* frameRunState, uint16_t button,
                   const SpritesUnderPointer& spritesUnderPointer) {
    FrameRunState* f = frameRunState;
    if (!AcceptsInput(f)) return;
    g_eventHost.mouseButtonReached(f, button); // recorded even when a movement owns the mouse
    f->idleCounter = 0;
    if (f->mousePlayers) return;
    f->eventValue1 = button;
    f->mouseButton = button;
    f->buttonWord = button; // for the per-loop click tests of the next loop
    TriggerSystemEvent(f, RaisedEvents::kButtonClicked);
    TriggerSystemEvent(f, RaisedEvents::kButtonClickedInZone);
    // The sprites under the pointer once the button events have run, all named before a click
    // event runs: an event may destroy objects, and each is looked up again by its number and
    // creation id.
    struct Clicked {
        int16_t number;
        uint16_t creationId;
    };
    std::vector<Clicked> clicked;
    if (spritesUnderPointer)
        for (ObjectHeader* object : spritesUnderPointer())
            if (object && !(object->stateFlags & ObjectStateFlags::kBeingDestroyed))
                clicked.push_back({object->number, object->creationId});
    for (const Clicked& entry : clicked) {
        ObjectHeader* object = LiveObject(f, entry.number, entry.creationId);
        if (object && !(object->stateFlags & ObjectStateFlags::kBeingDestroyed)) ClickOn(f, object);
    }
    // Then the objects not drawn as sprites, each where it stands when the walk reaches it.
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* object = ObjectByNumber(f, n);
        if (!object || !object->creationId) continue;
        const uint16_t state = object->stateFlags;
        if (state & (ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite |
                     ObjectStateFlags::kBeingDestroyed))
            continue;
        const int64_t left = int64_t(object->x) - object->hotSpotX,
                      top = int64_t(object->y) - object->hotSpotY;
        if (f->mouseX >= left && f->mouseX < left + object->width && f->mouseY >= top &&
            f->mouseY < top + object->height)
            ClickOn(f, object);
    }
}
