/*
 * Turns a loaded event program into the tables the run uses. PrepareEvents runs PrepareFromStart,
 * which frees any earlier result and then walks the groups in a fixed order: references become
 * entry indexes or list offsets, needs become flags on groups and entries, leading conditions are
 * counted, and pairs of offsets fill the lists those counts sized. A Preparation object carries
 * the state, and later walks read what earlier ones wrote. At the end the pointers are published
 * in the run state and the frame's objects receive their tables and flags. A failure on the way
 * releases what was built.
 */
#include "player/events/Prepare.h"

#include "extension-interface/ObjectLayout.h"
#include "player/events/Evaluation.h"
#include "player/events/EventPlan.h"
#include "player/events/EventServices.h"
#include "player/events/KindCounts.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/Alloc.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Entry = ObjectInfoEntry;

constexpr uint16_t kClearMask = 0x081F; // group bits rebuilt by preparation
constexpr size_t kListsLead = alignof(QualifierListHead);

// Used entries: the list up to its first empty entry.
int32_t UsedEntries(const FrameRunState* f) {
    // An entry numbered -1 ends the list, even if filled entries follow it.
    int32_t n = 0;
    while (n < f->objectInfoCount && f->objectInfos[n].number != -1) ++n;
    return n;
}

EventParameter* FirstParameterOrNull(EventElement* element) {
    return ParameterCount(element) > 0 ? FirstParameter(element) : nullptr;
}
EventParameter* SecondParameterOrNull(EventElement* element) {
    return ParameterCount(element) > 1 ? NextParameter(FirstParameter(element)) : nullptr;
}

// The reference and kind an object parameter names; kNoReference when it is no object parameter.
uint16_t ObjectParameterReference(const EventParameter* parameter) {
    // Bytes 0 and 1 hold the result RelocateElement writes, so this is meaningful only after the
    // first walk; the stored number stays at byte 2 and the kind at byte 4.
    return parameter && parameter->type == ParameterType::kObject ? ParameterU16(parameter, 0) : kNoReference;
}
int16_t ObjectParameterKind(const EventParameter* parameter) {
    return parameter && parameter->type == ParameterType::kObject ? int16_t(ParameterU16(parameter, 4)) : -1;
}

// Carries the state of one preparation from walk to walk. used must be set before the first method
// runs, because it bounds each entry index taken from a reference; starts and lengths are filled
// by LayOutTables, and the counting and writing of places depend on them.
struct Preparation {
    Preparation(FrameRunState* frameRunState, EventProgram& eventProgram)
        : f(frameRunState), program(eventProgram) {}
    FrameRunState* f;
    EventProgram& program;
    int32_t used = 0;
    int32_t searchCount = 0; // entries a stored number is looked for among
    // The first number is an entry's; the second is an obstacle's number or, with 0x8000 set,
    // event flags for the first entry.
    std::vector<std::pair<uint16_t, uint16_t>> obstaclePairs;
    // Where each table starts (in words) and how many conditions it covers; its entry 0 holds
    // that number.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> lengths;
    uint32_t systemStarts[7] = {};
    uint32_t systemLengths[7] = {};
    uint32_t totalWords = 0;
    std::vector<uint32_t> counts;
    uint32_t perLoopCount = 0;
    int32_t highestOwnCondition[128] = {}; // per object kind, the highest own number used (as a count)

    Entry& EntryAtIndex(uint32_t index) { return f->objectInfos[index]; }

    // Every entry index a reference names, in list order.
    template <class Visit> void ForEachIndex(uint16_t reference, Visit&& visit) {
        if (reference == kNoReference) return;
        if (reference & kQualifierReference) {
            size_t count;
            const QualifierPair* pairs =
                QualifierMembers(program.qualifierLists, program.qualifierListsSize, reference, &count);
            for (size_t i = 0; i < count; ++i)
                if (pairs[i].index < uint32_t(used)) visit(uint32_t(pairs[i].index));
        } else if (reference < uint32_t(used)) {
            visit(uint32_t(reference));
        }
    }
    template <class Visit> void ForEachEntryOf(uint16_t reference, Visit&& visit) {
        ForEachIndex(reference, [&](uint32_t index) { visit(EntryAtIndex(index)); });
    }

    uint16_t Relocate(uint16_t number, int16_t kind) const {
        return RelocateObjectInfo(program, f, number, kind);
    }

    // ---- Qualifier lists ----
    bool BuildQualifierLists() {
        // Works in two passes: the first collects members and adds up the sizes, the second fills
        // one block. Both advance by QualifierListSize, and a difference between them would write
        // past the block.
        size_t bytes = 0;
        std::vector<std::vector<uint32_t>> members(program.qualifierCount);
        for (uint16_t q = 0; q < program.qualifierCount; ++q) {
            QualifierEntry& qualifier = program.qualifiers[q];
            qualifier.listOffset = 0;
            uint16_t wanted = qualifier.id & ~kQualifierReference;
            for (int32_t i = 0; i < used; ++i) {
                const Entry& entry = f->objectInfos[i];
                if (uint16_t(entry.kind) != qualifier.kind) continue;
                for (int k = 0; k < kObjectInfoQualifierCount; ++k) {
                    uint16_t listed = entry.qualifiers[k];
                    if (listed == 0xFFFF) break;
                    if (listed == wanted) {
                        members[q].push_back(uint32_t(i));
                        // One hit is enough: an entry that lists the qualifier twice still becomes
                        // a member once.
                        break;
                    }
                }
            }
            bytes += QualifierListSize(members[q].size());
        }
        if (!bytes) return true;
        // No list starts at offset 0, which stands for a qualifier without members.
        bytes += kListsLead;
        if (!AllocZeroedWithRetry(bytes, &program.qualifierLists)) return false;
        program.qualifierListsSize = uint32_t(bytes);
        size_t at = kListsLead;
        for (uint16_t q = 0; q < program.qualifierCount; ++q) {
            auto* head = reinterpret_cast<QualifierListHead*>(program.qualifierLists + at);
            head->walkRun = 0xFFFFFFFF;
            head->currentObject = -1;
            head->nextObject = -1;
            auto* pairs =
                reinterpret_cast<QualifierPair*>(program.qualifierLists + at + sizeof(QualifierListHead));
            size_t n = members[q].size();
            for (size_t i = 0; i < n; ++i) {
                uint32_t index = members[q][i];
                pairs[i] = {uint16_t(f->objectInfos[index].number), uint16_t(index)};
            }
            // Every list ends with its end pair; only a list with members that a reference can
            // reach (15 bits of offset) gets its offset.
            pairs[n] = {kEndOfQualifierList, kEndOfQualifierList};
            // The others keep listOffset 0, which RelocateObjectInfo answers with kNoReference.
            if (n && at <= 0x7FFF) program.qualifiers[q].listOffset = uint16_t(at);
            at += QualifierListSize(n);
        }
        return true;
    }

    // ---- First walk: references ----
    void RelocateTokens(EventParameter* parameter) {
        // The number stays in the first word after the token head and the relocated reference goes
        // into the second, so a repeated preparation finds the same number again. A token whose
        // word is 0 ends the expression.
        uint8_t* token = const_cast<uint8_t*>(ExpressionTokens(parameter));
        while (TokenWord(token) != 0) {
            int16_t kind = TokenKind(token);
            if (kind > 0)
                StoreU16(token + kTokenHeadSize + 2, Relocate(LoadU16(token + kTokenHeadSize), kind));
            token += TokenSize(token);
        }
    }

    void RelocateElement(EventElement* element) {
        element->flags &= ~ConditionFlags::kRunTime80; // 0x80 of either kind of element
        if (element->kind >= 0) element->reference = Relocate(element->storedNumber, element->kind);
        if (IsCondition(element) && IsObjectKind(element->kind)) {
            // The first own number, -(kCommonRange + 1), gives 1 and the next lower one 2. Common
            // conditions give 0 or less and never raise the highest count.
            int32_t own = -(kCommonRange + 1) - element->number + 1; // own numbers as a count
            int32_t& highest = highestOwnCondition[element->kind];
            if (own > highest) highest = own;
        }
        EventParameter* parameter = FirstParameter(element);
        for (int p = 0; p < ParameterCount(element); ++p, parameter = NextParameter(parameter)) {
            uint8_t* data = ParameterData(parameter);
            switch (parameter->type) {
                case ParameterType::kObject:
                    StoreU16(data, Relocate(LoadU16(data + 2), LoadI16(data + 4)));
                    break;
                case ParameterType::kCreateFromItem:
                    // The item comes from the object the element names. A qualifier names no
                    // single object, so the word becomes 0xFFFF; if no item is found, it is left
                    // as it was. The rest of the data has the position layout, hence the fall
                    // through.
                    if (element->storedNumber & kQualifierReference) {
                        StoreU16(data + 22, 0xFFFF);
                    } else {
                        int32_t item = FirstFrameItemOf(f, element->storedNumber);
                        if (item >= 0) StoreU16(data + 22, uint16_t(item));
                    }
                    [[fallthrough]];
                case ParameterType::kCreate:
                case ParameterType::kPosition:
                case ParameterType::kShoot:
                    // 0xFFFF means no object is named. Otherwise the number at byte 0 and the kind
                    // at byte 16 give the reference kept at byte 18.
                    if (LoadU16(data) != 0xFFFF)
                        StoreU16(data + 18, Relocate(LoadU16(data), LoadI16(data + 16)));
                    break;
                case ParameterType::kRunTimeWord: StoreU32(data, 0); break;
                default:
                    if (IsExpressionType(parameter->type)) RelocateTokens(parameter);
                    break;
            }
        }
    }

    // ---- Second walk: group flags, event flags, obstacle pairs ----
    void AddPair(uint16_t n, uint16_t m) {
        // A group is scanned again for each stop or bounce it holds, so the same pair can turn up
        // several times; it is kept once.
        for (auto& pair : obstaclePairs)
            if (pair.first == n && pair.second == m) return;
        obstaclePairs.emplace_back(n, m);
    }

    bool ReferenceNames(uint16_t reference, uint16_t number) {
        bool found = false;
        ForEachEntryOf(reference, [&](Entry& entry) { found |= uint16_t(entry.number) == number; });
        return found;
    }

    // Finds out what the object numbered n can run into in this group. n is an entry number, not
    // an index. The conditions tell the obstacles: the opposite side of a collision, whichever
    // side names n, or the backdrop or a play-area border, which are recorded as flag words.
    void CollectObstaclePairs(EventGroup* group, uint16_t n) {
        EventElement* element = FirstElement(group);
        for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element)) {
            if (!IsObjectKind(element->kind)) continue;
            EventParameter* first = FirstParameterOrNull(element);
            if (element->number == CommonConditions::kCollision) {
                uint16_t other = ObjectParameterReference(first);
                if (ReferenceNames(element->reference, n))
                    ForEachEntryOf(other, [&](Entry& m) { AddPair(n, uint16_t(m.number)); });
                else if (ReferenceNames(other, n))
                    ForEachEntryOf(element->reference, [&](Entry& m) { AddPair(n, uint16_t(m.number)); });
            } else if (element->number == CommonConditions::kOverlapsBackdrop) {
                if (ReferenceNames(element->reference, n)) AddPair(n, 0x8010);
            } else if (element->number == CommonConditions::kLeftPlayArea) {
                // 0x8000 marks flags: a border word of 4 is stored as 0x8004 and later merged into
                // the entry's event flags.
                if (ReferenceNames(element->reference, n))
                    AddPair(n, uint16_t(0x8000 + (first ? ParameterU16(first, 0) : 0)));
            }
        }
    }

    void FlagEntries(uint16_t reference, uint16_t flags) {
        ForEachEntryOf(reference, [&](Entry& entry) { entry.eventFlags |= flags; });
    }

    // Sets the group's flags from what its elements do (stops and bounces, group lists, once) and
    // flags the object entries with the tests their conditions need (overlaps, backdrops, play area).
    void MarkGroupNeeds(EventGroup* group) {
        // The mask names the bits to rebuild and setBits those that come back, which gives the
        // same flags when preparation runs again.
        uint16_t clearMask = kClearMask, setBits = 0;
        EventElement* element = FirstElement(group);
        for (int i = 0; i < group->conditionCount + group->actionCount; ++i, element = NextElement(element)) {
            bool condition = IsCondition(element);
            if (element->kind >= ObjectKind::kActive) {
                if (!condition &&
                    (element->number == CommonActions::kStop || element->number == CommonActions::kBounce)) {
                    setBits |= GroupFlags::kStopOrBounce;
                    // Obstacle lists belong to single entries, so a stop aimed at a qualifier is
                    // worked out for each member.
                    if (element->storedNumber & kQualifierReference)
                        ForEachEntryOf(element->reference, [&](Entry& entry) {
                            CollectObstaclePairs(group, uint16_t(entry.number));
                        });
                    else
                        CollectObstaclePairs(group, element->storedNumber);
                } else if (!condition && element->number == CommonActions::kSwapPosition) {
                    setBits |= GroupFlags::kGroupObjectList;
                } else if (condition && (element->number == CommonConditions::kOverlapping ||
                                         element->number == CommonConditions::kCollision)) {
                    EventParameter* first = FirstParameterOrNull(element);
                    uint16_t other = ObjectParameterReference(first);
                    // Each side is flagged by the kind of its partner: if only the second object's
                    // kind lacks sprite collisions, the first gets kNonSpriteOverlaps and the
                    // second does not.
                    uint16_t own = ObjectInfoEventFlags::kOverlapTests;
                    uint16_t theirs = ObjectInfoEventFlags::kOverlapTests;
                    if (!KindUsesSpriteCollisions(f, ObjectParameterKind(first)))
                        own |= ObjectInfoEventFlags::kNonSpriteOverlaps;
                    if (!KindUsesSpriteCollisions(f, element->kind))
                        theirs |= ObjectInfoEventFlags::kNonSpriteOverlaps;
                    FlagEntries(element->reference, own);
                    FlagEntries(other, theirs);
                } else if (condition && element->number == CommonConditions::kOverlapsBackdrop) {
                    FlagEntries(element->reference, ObjectInfoEventFlags::kBackdropCollisions);
                } else if (condition && (element->number == CommonConditions::kEnteredPlayArea ||
                                         element->number == CommonConditions::kLeftPlayArea)) {
                    FlagEntries(element->reference, ObjectInfoEventFlags::kPlayAreaTests);
                }
            } else if (condition) {
                EventCode code = ElementCode(element);
                if (code == MakeEventCode(ObjectKind::kSystem, SystemConditions::kRunOnce6)) {
                    // Leaving the bit out of the mask keeps kOnceFired as it was, so preparing
                    // again does not forget it.
                    clearMask &= ~GroupFlags::kOnceFired;
                } else if (code ==
                           MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kPointerOverObject)) {
                    FlagEntries(ObjectParameterReference(FirstParameterOrNull(element)),
                                ObjectInfoEventFlags::kOverlapTests);
                } else if (code ==
                           MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kButtonClickedOnObject)) {
                    FlagEntries(ObjectParameterReference(SecondParameterOrNull(element)),
                                ObjectInfoEventFlags::kOverlapTests);
                }
            }
        }
        group->flags = uint16_t((group->flags & ~clearMask) | setBits);
    }

    // ---- Tables ----
    uint32_t OwnConditionCount(const Entry& entry) {
        // Takes the largest of what the program's header, the built-in kind itself and the
        // conditions in use call for: 3, 5 and 7 give 7. Without that last figure a higher number
        // would have no word in the table.
        int kind = entry.kind;
        uint32_t count = 0;
        if (IsBuiltInObjectKind(kind)) {
            count = std::max<uint32_t>(program.conditionCounts[HeaderCountIndex(kind)],
                                       kBuiltInOwnCounts[kind - 2].conditions);
        } else if (IsExtensionKind(kind)) {
            if (const ExtensionRunInfo* info = ExtensionInfoOf(f, kind)) count = info->conditionCount;
        }
        if (kind >= 0 && kind < 128) count = std::max<uint32_t>(count, uint32_t(highestOwnCondition[kind]));
        return count;
    }

    // Tables lie end to end in one array, each with a length word and one word per condition: a
    // first table of length 3 fills words 0 to 3 and the next starts at word 4. It must follow the
    // first walk, which finds the highest own numbers.
    void LayOutTables() {
        uint32_t t = 0;
        for (int kind = -7; kind <= -1; ++kind) {
            uint32_t length = std::max<uint32_t>(program.conditionCounts[HeaderCountIndex(kind)],
                                                 SystemKindCounts(kind).conditions);
            systemStarts[-1 - kind] = t;
            systemLengths[-1 - kind] = length;
            t += length + 1;
        }
        starts.resize(size_t(used));
        lengths.resize(size_t(used));
        for (int32_t i = 0; i < used; ++i) {
            uint32_t length = uint32_t(kCommonRange) + OwnConditionCount(f->objectInfos[i]);
            starts[size_t(i)] = t;
            lengths[size_t(i)] = length;
            t += length + 1;
        }
        totalWords = t;
        counts.assign(t, 0);
    }

    // Calls place(word index) for every (table, condition) a leading condition enters.
    template <class Place> void ForEachPlace(EventElement* leading, Place&& place) {
        // Runs once to count and once to write, and must yield the same places both times: the
        // list sizes come from the count, so another place in the second run would overwrite a
        // neighbouring list. Condition -5 goes 5 words into its table.
        int number = leading->number;
        uint32_t index = uint32_t(-number);
        if (IsSystemKind(leading->kind)) {
            place(systemStarts[-1 - leading->kind] + index);
        } else if (IsObjectKind(leading->kind)) {
            std::vector<uint32_t> remembered;
            // An entry's table covers its own kind's conditions; a reference that names an entry
            // of another kind cannot put a condition beyond it.
            ForEachIndex(leading->reference, [&](uint32_t v) {
                remembered.push_back(v);
                if (index <= lengths[v]) place(starts[v] + index);
            });
            // A collision enters the tables of both sides, so it is found from either object. An
            // entry named on both sides is taken once, or its list would hold the pair twice.
            if (number == CommonConditions::kCollision) {
                ForEachIndex(ObjectParameterReference(FirstParameterOrNull(leading)), [&](uint32_t v) {
                    if (index <= lengths[v] &&
                        std::find(remembered.begin(), remembered.end(), v) == remembered.end())
                        place(starts[v] + index);
                });
            }
        }
    }

    // Leading conditions: the first, and each that follows an OR condition.
    template <class Visit> void ForEachLeading(EventGroup* group, Visit&& visit) {
        // With conditions A, B, OR, C the leading ones are A and C.
        EventElement* element = FirstElement(group);
        bool leading = true;
        for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element)) {
            if (leading) visit(element);
            leading = IsOrCondition(element);
        }
    }

    // Gives every OR condition of the group its first one's code and counts the table places of
    // its leading conditions.
    void MergeOrsAndCountPlaces(EventGroup* group) {
        group->flags &= ~(GroupFlags::kOr | GroupFlags::kLogicalOr);
        int16_t orCode = 0;
        EventElement* element = FirstElement(group);
        for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element)) {
            if (!IsOrCondition(element)) continue;
            group->flags |= GroupFlags::kOr;
            if (!orCode) orCode = element->number;
            element->number = orCode; // every OR condition of a group takes its first one's code
            if (orCode == SystemConditions::kOrLogical) group->flags |= GroupFlags::kLogicalOr;
        }
        // Counting waits until the OR codes are final, because a place depends on the condition's
        // number. A leading condition with kEveryLoop is counted for the per-loop list as well as
        // for its table.
        ForEachLeading(group, [&](EventElement* leading) {
            if (leading->flags & ConditionFlags::kEveryLoop) ++perLoopCount;
            ForEachPlace(leading, [&](uint32_t word) { ++counts[word]; });
        });
    }
};

bool ElementNamesKind(const EventElement* element, int kind, int16_t number) {
    return element->kind == kind && element->number == number;
}

} // namespace

// Turns a stored number into the form the run uses. A plain number becomes the index of the first
// entry that carries it: with entries numbered 4, 9 and 12, number 9 gives 1. A qualifier is
// matched by id and kind and becomes kQualifierReference with its list offset; one without an
// offset, like a number not found, gives kNoReference.
uint16_t RelocateObjectInfo(const EventProgram& program, const FrameRunState* frameRunState, uint16_t number,
                            int16_t kind) {
    if (number & kQualifierReference) {
        for (uint16_t q = 0; q < program.qualifierCount; ++q) {
            const QualifierEntry& qualifier = program.qualifiers[q];
            if (qualifier.id == number && qualifier.kind == uint16_t(kind))
                return qualifier.listOffset ? uint16_t(kQualifierReference | qualifier.listOffset)
                                            : kNoReference;
        }
        return kNoReference;
    }
    int32_t count = std::min<int32_t>(program.objectInfoCount, frameRunState->objectInfoCount);
    for (int32_t i = 0; i < count; ++i) {
        int16_t entryNumber = frameRunState->objectInfos[i].number;
        if (entryNumber == -1) break;
        if (uint16_t(entryNumber) == number) return uint16_t(i);
    }
    return kNoReference;
}

// The first entry of the kind answers for the whole kind; sprite collisions need kSprite without
// kDisplayChain. A kind that no entry has counts as using them.
int KindUsesSpriteCollisions(const FrameRunState* frameRunState, int kind) {
    for (int32_t i = 0; i < frameRunState->objectInfoCount; ++i) {
        const Entry& entry = frameRunState->objectInfos[i];
        if (entry.number == -1) break;
        if (entry.kind != kind) continue;
        return (entry.definitionFlags & ObjectFlags::kSprite) &&
               !(entry.definitionFlags & ObjectFlags::kDisplayChain);
    }
    return 1;
}

// The run state's pointers lead into memory of the program, so they are cleared together with it.
// Without a run state only the program is released. The flag is set at the very end of a
// preparation, so memory of one that broke off needs a separate FreePreparedEvents.
void ReleasePreparedEvents(FrameRunState* frameRunState, EventProgram& program) {
    if (program.prepared) FreePreparedEvents(program);
    program.prepared = 0;
    if (!frameRunState) return;
    FrameRunState* f = frameRunState;
    f->qualifierLists = nullptr;
    f->qualifierListsSize = 0;
    f->obstacleBuffer = nullptr;
    f->eventTableBuffer = nullptr;
    f->eventListsBase = nullptr;
    f->groupsBase = nullptr;
    f->perLoopList = nullptr;
    f->perLoopPlan = nullptr;
    f->timerList = nullptr;
    for (auto& table : f->systemEventTables) table = nullptr;
}

namespace {

uint16_t FailPreparation(FrameRunState* f, EventProgram& program) {
    ReleasePreparedEvents(f, program);
    FreePreparedEvents(program);
    f->keepSprites = 1;
    return kPrepareFailed;
}

// One whole preparation from nothing prepared: it releases what an earlier run left, and each walk
// sets afresh what it writes into the program, so it may run again when memory ran short.
uint16_t PrepareFromStart(FrameRunState* f, EventProgram& program) {
    ReleasePreparedEvents(f, program);
    FreePreparedEvents(program);
    if (!program.loaded || !FirstGroup(program)) return kPrepareFailed;
    auto fail = [&] { return FailPreparation(f, program); };
    Preparation prep{f, program};
    f->actionRunNumber = 0;
    prep.used = f->objectInfos ? UsedEntries(f) : 0;
    // Later steps add to eventFlags and set obstacleList only for entries with obstacles, so both
    // need their start values here.
    for (int32_t i = 0; i < prep.used; ++i) {
        Entry& entry = f->objectInfos[i];
        entry.walkRun = 0xFFFFFFFF;
        entry.eventFlags = 0;
        entry.obstacleList = -1;
    }
    // Comes before the walks because relocating a qualifier needs its list offset.
    if (!prep.BuildQualifierLists()) return fail();

    EventGroup* first = FirstGroup(program);
    auto forEachGroup = [&](auto&& visit) {
        for (EventGroup* group = first; !IsProgramEnd(group); group = NextGroup(group)) visit(group);
    };
    forEachGroup([&](EventGroup* group) {
        EventElement* element = FirstElement(group);
        for (int i = 0; i < group->conditionCount + group->actionCount; ++i, element = NextElement(element))
            prep.RelocateElement(element);
    });
    // The needs are found through the references the first walk wrote, and the counting needs the
    // tables laid out, so these steps cannot change places.
    forEachGroup([&](EventGroup* group) { prep.MarkGroupNeeds(group); });
    prep.LayOutTables();
    forEachGroup([&](EventGroup* group) { prep.MergeOrsAndCountPlaces(group); });

    // Offsets of the lists: the per-loop list first, then one list per counted place.
    if (!AllocZeroedWithRetry(size_t(prep.totalWords) * 4, &program.tables)) return fail();
    program.tableEntries = prep.totalWords;
    // A list takes 8 bytes for each pair and 4 for its end mark: two per-loop pairs put the next
    // list at offset 20. Even an empty per-loop list takes 4 bytes, so no table's list lies at
    // offset 0 and a 0 in a table means no list.
    uint64_t position = uint64_t(prep.perLoopCount) * 8 + 4;
    std::vector<uint32_t> cursors(prep.totalWords, 0);
    for (uint32_t word = 0; word < prep.totalWords; ++word) {
        if (!prep.counts[word]) continue;
        program.tables[word] = uint32_t(position);
        cursors[word] = uint32_t(position);
        position += uint64_t(prep.counts[word]) * 8 + 4;
    }
    // position is 64 bits wide, so sums too large for the 32-bit offsets show up here; the cut
    // offsets already stored are released with the rest.
    if (position > 0xFFFFFFF0u) return fail();
    for (int k = 0; k < 7; ++k) program.tables[prep.systemStarts[k]] = prep.systemLengths[k];
    for (size_t i = 0; i < prep.starts.size(); ++i) program.tables[prep.starts[i]] = prep.lengths[i];
    if (!AllocWithRetry(size_t(position), &program.eventLists)) return fail();
    // Presets the end marks: after the pairs are written, the last 4 bytes of each list are still
    // 0xFFFFFFFF.
    std::memset(program.eventLists, 0xFF, size_t(position));
    program.eventListsSize = uint32_t(position);
    for (int k = 0; k < 7; ++k) program.systemTables[k] = prep.systemStarts[k];

    // Fourth walk: the pairs.
    uint32_t perLoopCursor = 0;
    // Pairs hold byte offsets from program.groups, the group first and then the leading condition.
    auto append = [&](uint32_t at, EventGroup* group, EventElement* condition) {
        StoreU32(program.eventLists + at, uint32_t(GroupBytes(group) - program.groups));
        StoreU32(program.eventLists + at + 4,
                 uint32_t(reinterpret_cast<uint8_t*>(condition) - program.groups));
    };
    forEachGroup([&](EventGroup* group) {
        prep.ForEachLeading(group, [&](EventElement* leading) {
            if (leading->flags & ConditionFlags::kEveryLoop) {
                append(perLoopCursor, group, leading);
                perLoopCursor += 8;
            }
            prep.ForEachPlace(leading, [&](uint32_t word) {
                append(cursors[word], group, leading);
                cursors[word] += 8;
            });
        });
    });

    // Entries: their tables, wrap borders and obstacle lists.
    std::vector<uint16_t> obstacles;
    for (int32_t i = 0; i < prep.used; ++i) {
        Entry& entry = f->objectInfos[i];
        entry.triggeredTable = prep.starts[size_t(i)] * 4;
        if (entry.definitionFlags & ObjectFlags::kMovement) {
            uint32_t* table = program.tables + prep.starts[size_t(i)];
            uint32_t borders = 0;
            constexpr int kLeft = -CommonConditions::kLeftPlayArea;
            // The length is checked before the word is read; a 0 there means that this entry has
            // no list for the condition.
            if (table[0] >= kLeft && table[kLeft]) {
                auto* list = reinterpret_cast<const uint32_t*>(program.eventLists + table[kLeft]);
                for (; list[0] != kEndOfEventList; list += 2) {
                    auto* group = reinterpret_cast<EventGroup*>(program.groups + list[0]);
                    auto* condition = reinterpret_cast<EventElement*>(program.groups + list[1]);
                    // One wrap action of the entry's kind in the group is enough; the borders of
                    // its condition are then merged, so 1 and 4 from two groups give 5.
                    bool wraps = false;
                    EventElement* action = group->actionCount ? GetGroupAction(group, 0) : nullptr;
                    for (int a = 0; a < group->actionCount; ++a, action = NextElement(action))
                        wraps |= ElementNamesKind(action, entry.kind, CommonActions::kWrap);
                    if (wraps && ParameterCount(condition) > 0)
                        borders |= ParameterU16(FirstParameter(condition), 0);
                }
            }
            entry.wrapBorders = uint8_t(borders);
        }
        // Duplicates are looked for from here on only, as another entry's list may rightly hold
        // the same number.
        size_t listStart = obstacles.size();
        for (auto& pair : prep.obstaclePairs) {
            if (pair.first != uint16_t(entry.number)) continue;
            if (pair.second & 0x8000) {
                entry.eventFlags |= pair.second;
            } else if (std::find(obstacles.begin() + long(listStart), obstacles.end(), pair.second) ==
                       obstacles.end()) {
                obstacles.push_back(pair.second);
            }
        }
        if (obstacles.size() > listStart) {
            if (listStart > 0x7FFF) { // a word offset beyond 15 bits cannot be kept
                obstacles.resize(listStart);
            } else {
                // The lists share one array: with two obstacles and the closing 0xFFFF the first
                // fills words 0 to 2, and the next starts at 3.
                entry.obstacleList = int16_t(listStart);
                obstacles.push_back(0xFFFF);
            }
        }
    }
    if (!obstacles.empty()) {
        if (!AllocWithRetry(obstacles.size() * 2, &program.obstacles)) return fail();
        std::memcpy(program.obstacles, obstacles.data(), obstacles.size() * 2);
        program.obstacleCount = uint32_t(obstacles.size());
    }

    // Publish.
    f->qualifierLists = program.qualifierLists;
    f->qualifierListsSize = program.qualifierListsSize;
    f->obstacleBuffer = program.obstacles;
    f->eventTableBuffer = program.tables;
    f->eventListsBase = program.eventLists;
    f->groupsBase = program.groups;
    for (int k = 0; k < 7; ++k) f->systemEventTables[k] = program.tables + prep.systemStarts[k];
    // Null stands for no leading condition with kEveryLoop, although the end mark at offset 0
    // exists even then.
    f->perLoopList = prep.perLoopCount ? reinterpret_cast<uint32_t*>(program.eventLists) : nullptr;
    program.plan = BuildEventPlan(f->perLoopList, program.groups);
    f->perLoopPlan = program.plan;
    f->timerList = const_cast<uint32_t*>(
        TriggeredList(f, f->systemEventTables[-1 - ObjectKind::kTimer], TimerConditions::kTimerReached));

    // The frame's objects.
    for (int32_t i = 0; i < prep.used; ++i) {
        Entry& entry = f->objectInfos[i];
        int32_t count = 0, steps = f->maxObjects;
        // The chain ends at a negative number or a missing object, and maxObjects stops one that
        // loops back.
        for (int32_t n = entry.firstObject; n >= 0 && steps-- > 0;) {
            ObjectHeader* object = ObjectByNumber(f, n);
            if (!object) break;
            object->objectInfo = &entry;
            object->ownEventTable = program.tables + prep.starts[size_t(i)];
            // The object takes the flags as they stand, so those of the entry, the ones from the
            // obstacle pairs included, must be complete by now.
            object->infoFlags = entry.eventFlags;
            // The wrap borders stay in the entry; the collision pass reads them there.
            if (MotionPart* motion = MotionPartOf(object))
                if ((object->flags & ObjectFlags::kSprite) && motion->sprite &&
                    !(entry.eventFlags & ObjectInfoEventFlags::kOverlapTests))
                    ZsSpriteSetOption(f->frameWindowObject, motion->sprite, 0);
            // An object with kKeepNeverCulled keeps its own setting; for others the flag is worked
            // out anew. Overlap and play-area tests set it by themselves, backdrop collisions only
            // when bit 0x0020 of frameFlags is set too.
            if (!(object->flags & ObjectFlags::kKeepNeverCulled)) {
                object->flags &= ~ObjectFlags::kNeverCulled;
                bool tested = ((entry.eventFlags & ObjectInfoEventFlags::kBackdropCollisions) &&
                               (program.frameFlags & 0x0020)) ||
                              (entry.eventFlags &
                               (ObjectInfoEventFlags::kOverlapTests | ObjectInfoEventFlags::kPlayAreaTests));
                if (tested) object->flags |= ObjectFlags::kNeverCulled;
            }
            ++count;
            n = object->nextOfDefinition;
        }
        entry.objectCount = count;
    }
    program.prepared = 1;
    return 0;
}

} // namespace

// The vectors report a lack of memory by throwing rather than by a return value, so the whole
// attempt runs inside TryWithRetry and may run more than once. A kPrepareFailed that
// PrepareFromStart returns goes straight to the caller; if the attempt itself gives up,
// FailPreparation clears what is left.
uint16_t PrepareEvents(FrameRunState* frameRunState, EventProgram& program) {
    uint16_t result = kPrepareFailed;
    if (!TryWithRetry([&] { result = PrepareFromStart(frameRunState, program); }))
        return FailPreparation(frameRunState, program);
    return result;
}
