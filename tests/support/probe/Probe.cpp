// The probe plug-in (see Probe.h). Built twice: probe.zrx, and probe_noinfo.zrx without
// GetRunObjectInfos (PROBE_WITHOUT_RUN_INFO).
#include "tests/support/probe/Probe.h"

#include "extension-interface/AceRegistry.h"
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/PluginExports.h"
#include "platform/Messages.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsImageBank.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The format attribute sits on a separate declaration because GCC rejects it on a definition. It
// makes the compiler check the arguments against the format, which is why callers cast intptr_t to
// long for %ld.
void Journal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the file for append and closes it again on each call, so a line has left the program's
// buffers before the caller goes on, and a reader finds it even if the process ends right after.
// The newline is added here, so formats carry none. With the variable unset or empty, or the file
// not openable, the call does nothing.
void Journal(const char* format, ...) {
    const char* path = std::getenv(probe::kJournalVariable);
    if (!path || !*path) return;
    FILE* file = std::fopen(path, "a");
    if (!file) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

// Puts commas around both the list and the word so that whole words match: in
// ",refuse-create,journal-bank," the word "journal-bank" is found, while "refuse" is not. Spaces
// are not trimmed, so "a, b" does not contain "b". The environment is read on each call, so a
// change counts from the next call on.
bool Switched(const char* word) {
    const char* switches = std::getenv(probe::kSwitchesVariable);
    if (!switches) return false;
    const std::string list = std::string(",") + switches + ",";
    return list.find(std::string(",") + word + ",") != std::string::npos;
}

// The switch word of stored data; 0 when the data is too short to hold one.
uint32_t StoredSwitches(const uint8_t* editData) {
    ExtensionEditHeader header;
    // The header is read first with its own size as the limit; its totalSize then bounds the read
    // of the switch word. A totalSize of 20 holds the header alone and gives 0; 24 is the smallest
    // that reaches the word at offset 20.
    if (!ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header)) return 0;
    if (header.totalSize < kExtensionEditHeaderSize + 4) return 0;
    return ByteReader(editData, header.totalSize).from(kExtensionEditHeaderSize).u32();
}

struct ProbeData {
    uint32_t switches;
    // Calls of HandleRunObject so far. CreateRunObject sets the switches alone, so both counters
    // rely on the object's storage arriving zero-filled.
    int32_t handled;
    int32_t reselected; // 1 once its loop routine was chosen again, 2 once handled after that
};

// Gives the probe's data only when it lies wholly inside the object: its offset from the header
// plus sizeof(ProbeData) must not exceed object->size. At an offset of 100, the 12 bytes need a
// size of at least 112. An undersized object, as kTinyObject asks for, therefore gives null, and
// callers must test for it.
ProbeData* DataOf(ObjectHeader* object) {
    void* data = ObjectKindData(object);
    if (!data) return nullptr;
    if (size_t(static_cast<uint8_t*>(data) - reinterpret_cast<uint8_t*>(object)) + sizeof(ProbeData) >
        size_t(object->size))
        return nullptr;
    return static_cast<ProbeData*>(data);
}

// The pointer leads into the object's frame run state, so it is good no longer than that state is.
// Null for an object without one, in which case the callers leave the player alone.
FrameRunServices* ServicesOf(ObjectHeader* object) {
    return object && object->frameRunState ? &object->frameRunState->services : nullptr;
}

// A missing service counts as one that answered 0, which callers then see as the integer 0 or as a
// null pointer, depending on what they asked for.
intptr_t Call(ServiceRoutine routine, ObjectHeader* object, intptr_t a, intptr_t b) {
    return routine ? routine(object, a, b) : 0;
}

// Run-time routines receive an object but no PlayerServices, so they reach the player-wide
// services through this pointer. It is null before Initialize and after Free, and its users test
// it.
PlayerServices* g_services; // from Initialize

// ---- Conditions, actions, expressions.

intptr_t RaisedCondition(ObjectHeader* object, intptr_t, intptr_t) {
    Journal("Condition %d object=%d", probe::Condition::kRaised, object->number);
    return 1;
}

intptr_t FirstNonZeroCondition(ObjectHeader* object, intptr_t first, intptr_t) {
    Journal("Condition %d object=%d value=%ld", probe::Condition::kFirstNonZero, object->number, long(first));
    return first != 0;
}

intptr_t JournalValuesAction(ObjectHeader* object, intptr_t a, intptr_t b) {
    Journal("Action %d object=%d a=%ld b=%ld", probe::Action::kJournalValues, object->number, long(a),
            long(b));
    return 0;
}

intptr_t ReadParametersAction(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunServices* s = ServicesOf(object);
    if (!s) return 0;
    // The three calls carry no parameter index: they take the parameters in turn, so their order
    // must match the Integer, Float, As is order of action 1 in kActions.
    intptr_t integer = Call(s->ActionParameterService, object, WantedType::kInteger, 0);
    // A float travels inside an intptr_t; ValueToFloat takes it out again, where a plain cast
    // would convert the word's integer value instead.
    float real = ValueToFloat(Call(s->ActionParameterService, object, WantedType::kFloat, 0));
    intptr_t evaluated = Call(s->ActionParameterService, object, WantedType::kAsEvaluated, 0);
    Journal("Action %d object=%d int=%ld float=%g evaluated=%ld", probe::Action::kReadParameters,
            object->number, long(integer), double(real), long(evaluated));
    return 0;
}

intptr_t SetPositionAction(ObjectHeader* object, intptr_t x, intptr_t y) {
    Journal("Action %d object=%d x=%ld y=%ld", probe::Action::kSetPosition, object->number, long(x), long(y));
    if (FrameRunServices* s = ServicesOf(object)) Call(s->SetPositionService, object, x, y);
    return 0;
}

intptr_t RequestRedrawAction(ObjectHeader* object, intptr_t, intptr_t) {
    Journal("Action %d object=%d", probe::Action::kRequestRedraw, object->number);
    if (FrameRunServices* s = ServicesOf(object)) Call(s->RequestRedrawService, object, 0, 0);
    return 0;
}

intptr_t DestroyAction(ObjectHeader* object, intptr_t, intptr_t) {
    // Journalled before the service call, because object->number must be read while the object
    // surely exists; nothing touches the object after the call.
    Journal("Action %d object=%d", probe::Action::kDestroy, object->number);
    if (FrameRunServices* s = ServicesOf(object)) Call(s->DestroyObjectService, object, 0, 0);
    return 0;
}

// The two journal lines bracket the trigger service, so whatever its events journal while the call
// runs lands between "raising" and "raised". That shows a test that the events ran inside the
// call, unlike PushAction, whose events wait for the end of the loop.
intptr_t RaiseAction(ObjectHeader* object, intptr_t, intptr_t) {
    Journal("Action %d object=%d raising", probe::Action::kRaise, object->number);
    if (FrameRunServices* s = ServicesOf(object))
        Call(s->TriggerExtensionEventService, object, probe::Condition::kRaised, 0);
    Journal("Action %d object=%d raised", probe::Action::kRaise, object->number);
    return 0;
}

intptr_t PushAction(ObjectHeader* object, intptr_t, intptr_t) {
    Journal("Action %d object=%d", probe::Action::kPush, object->number);
    if (FrameRunServices* s = ServicesOf(object))
        Call(s->PushExtensionEventService, object, probe::Condition::kRaised, 0);
    return 0;
}

intptr_t ReportServicesAction(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunServices* s = ServicesOf(object);
    if (!s || !g_services) return 0;
    // Starting at -1 makes an output that the service left unwritten visible in the journal.
    int32_t effect = -1, parameter = -1;
    // The service takes plain intptr_t arguments, so the name and the addresses of the two int32_t
    // outputs are cast. The outputs are locals and valid for this call only. A missing service is
    // journalled as effect=-1,-1,-1.
    intptr_t known = g_services->GeneralService
                         ? g_services->GeneralService(g_services, GeneralServiceCode::kParseEffectName,
                                                      reinterpret_cast<intptr_t>("xor"),
                                                      reinterpret_cast<intptr_t>(&effect),
                                                      reinterpret_cast<intptr_t>(&parameter))
                         : -1;
    // The four window digits are 1 for a pointer that is set and 0 for null: windows=1011 means
    // that frameWindowObject alone is null.
    Journal("Action %d object=%d windows=%d%d%d%d effect=%ld,%d,%d", probe::Action::kReportServices,
            object->number, g_services->mainWindowObject != nullptr, g_services->frameWindowObject != nullptr,
            g_services->mainWindow != nullptr, g_services->frameWindow != nullptr, long(known), int(effect),
            int(parameter));
    Call(s->ObjectChangedService, object, 0, 0);
    // Marked before the loop routine is selected again, so that the next HandleRunObject finds the
    // 1 and journals "again". Only 0 moves to 1: running the action a second time does not restart
    // the sequence.
    if (ProbeData* data = DataOf(object); data && data->reselected == 0) data->reselected = 1;
    Call(s->SelectLoopRoutine, object, 0, 0);
    return 0;
}

intptr_t OpenDataFileAction(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunServices* s = ServicesOf(object);
    if (!s || !g_services || !g_services->OpenDataFileService) return 0;
    const char* name =
        reinterpret_cast<const char*>(Call(s->ActionParameterService, object, WantedType::kString, 0));
    uint32_t size = 0;
    intptr_t handle = g_services->OpenDataFileService(name ? name : "", &size, 0);
    // Only -1 means refused; any other handle, 0 included, counts as open and is handed back to
    // CloseDataFileService below.
    if (handle == -1) {
        Journal("Action %d %s refused", probe::Action::kOpenDataFile, name ? name : "");
        return 0;
    }
    Journal("Action %d %s size=%u", probe::Action::kOpenDataFile, name, size);
    if (g_services->CloseDataFileService) g_services->CloseDataFileService(handle);
    return 0;
}

// Takes its parameter as an object and reads through it, as a plug-in that moves or attaches
// objects does: whatever the player hands over must be an object of the frame, or null.
intptr_t JournalObjectAction(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunServices* s = ServicesOf(object);
    if (!s) return 0;
    auto* target =
        reinterpret_cast<ObjectHeader*>(Call(s->ActionParameterService, object, WantedType::kAsEvaluated, 0));
    if (target)
        Journal("Action %d object=%d target=%d kind=%d", probe::Action::kJournalObject, object->number,
                target->number, target->kind);
    else
        Journal("Action %d object=%d target=none", probe::Action::kJournalObject, object->number);
    return 0;
}

intptr_t LayoutDockedWindowsAction(ObjectHeader* object, intptr_t, intptr_t) {
    // An answer of -1 also stands for a general service that was not there to ask.
    const intptr_t answer =
        g_services && g_services->GeneralService
            ? g_services->GeneralService(g_services, GeneralServiceCode::kLayoutDockedWindows, 0, 0, 0)
            : -1;
    Journal("Action %d object=%d answer=%ld", probe::Action::kLayoutDockedWindows, object->number,
            long(answer));
    return 0;
}

// Reads its first parameter as a condition on an object reads it: the parameter's own record.
intptr_t ObjectRecordCondition(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunServices* s = ServicesOf(object);
    if (!s) return 0;
    // The request is the same as in JournalObjectAction, but in a condition the answer is the
    // parameter's record, not the object. Reading it as an ObjectHeader would take the record's
    // bytes for object fields.
    auto* record = reinterpret_cast<const ObjectParameter*>(
        Call(s->ActionParameterService, object, WantedType::kAsEvaluated, 0));
    if (record)
        Journal("Condition %d object=%d record type=%d size=%d", probe::Condition::kObjectRecord,
                object->number, record->head.type, record->head.size);
    else
        Journal("Condition %d object=%d record=none", probe::Condition::kObjectRecord, object->number);
    return record != nullptr;
}

// The first argument comes from the First service and the second from the Next service, so the two
// calls must keep this order. passThrough goes to both just as the player gave it.
intptr_t SumExpression(ObjectHeader* object, intptr_t passThrough) {
    FrameRunServices* s = ServicesOf(object);
    if (!s) return 0;
    intptr_t a = Call(s->FirstExpressionParameterService, object, WantedType::kInteger, passThrough);
    intptr_t b = Call(s->NextExpressionParameterService, object, WantedType::kInteger, passThrough);
    Journal("Expression %d object=%d a=%ld b=%ld", probe::Expression::kSum, object->number, long(a), long(b));
    // Both values are cut to 32 bits before the addition, and the sum is widened with its sign: -5
    // and 3 give -2.
    return intptr_t(int32_t(a) + int32_t(b));
}

intptr_t HalfExpression(ObjectHeader* object, intptr_t passThrough) {
    FrameRunServices* s = ServicesOf(object);
    if (!s) return 0;
    float value =
        ValueToFloat(Call(s->FirstExpressionParameterService, object, WantedType::kFloat, passThrough));
    // Marks the returned word as a float, which FloatToValue packs into the intptr_t: an argument
    // of 5 returns 2.5. The OR keeps the other state bits of the object.
    object->stateFlags |= ObjectStateFlags::kFloatResult;
    return FloatToValue(value / 2);
}

intptr_t NameExpression(ObjectHeader* object, intptr_t) {
    object->stateFlags |= ObjectStateFlags::kStringResult;
    // Points at a string literal, which lives as long as the module is loaded, so the caller can
    // read it after the return but must not write to it or free it.
    return reinterpret_cast<intptr_t>("probe");
}

constexpr int16_t kNumber = ParameterType::kExpression;

// The leading number of each entry in these three tables is its code. It must agree with the
// constants in Probe.h, which the routines use when they journal themselves.
constexpr AceDeclaration<ConditionRoutine> kConditions[] = {
    Ace(0, "%o: Raised", RaisedCondition, {}, AceFlags::kTriggeredCondition),
    Ace(1, "%o: %0 is not 0", FirstNonZeroCondition, {{kNumber, "Value"}}, AceFlags::kTestCondition),
    Ace(2, "%o: reads %0", ObjectRecordCondition, {{ParameterType::kObject, "Object"}},
        AceFlags::kTestCondition),
};
constexpr AceDeclaration<ActionRoutine> kActions[] = {
    Ace(0, "Journal %0 and %1", JournalValuesAction, {{kNumber, "A"}, {kNumber, "B"}}),
    Ace(1, "Read %0, %1, %2", ReadParametersAction,
        {{kNumber, "Integer"}, {kNumber, "Float"}, {kNumber, "As is"}}),
    Ace(2, "Set position to (%0,%1)", SetPositionAction, {{kNumber, "X"}, {kNumber, "Y"}}),
    Ace(3, "Request redraw", RequestRedrawAction),
    Ace(4, "Destroy", DestroyAction),
    Ace(5, "Raise", RaiseAction),
    Ace(6, "Push", PushAction),
    Ace(7, "Report the services", ReportServicesAction),
    Ace(8, "Open data file %0", OpenDataFileAction, {{ParameterType::kStringExpression, "Name"}}),
    Ace(9, "Journal %0", JournalObjectAction, {{ParameterType::kObject, "Object"}}),
    Ace(10, "Lay out the docked windows", LayoutDockedWindowsAction),
};
constexpr AceDeclaration<ExpressionRoutine> kExpressions[] = {
    Ace(0, "Sum(", SumExpression, {{ParameterType::kObject, "A"}, {ParameterType::kObject, "B"}}),
    Ace(1, "Half(", HalfExpression, {{ParameterType::kObject, "Value"}}, AceFlags::kFloatExpression),
    Ace(2, "Name$(", NameExpression),
};
// These checks run at compile time against the counts that GetRunObjectInfos reports, so a new
// entry needs its count in Probe.h raised too.
static_assert(AceTableIsSound(kConditions, probe::kConditionCount));
static_assert(AceTableIsSound(kActions, probe::kActionCount));
static_assert(AceTableIsSound(kExpressions, probe::kExpressionCount));
// The routine tables have static storage, so the pointers that GetRunObjectInfos hands out stay
// valid until the module is unloaded.
constexpr auto kConditionRoutines = AceRoutineTable(kConditions);
constexpr auto kActionRoutines = AceRoutineTable(kActions);
constexpr auto kExpressionRoutines = AceRoutineTable(kExpressions);

} // namespace

// ---- Load time.

intptr_t Initialize(PlayerServices* services, intptr_t zero) {
    // Kept even when the answer below is a refusal; Free is what clears it.
    g_services = services;
    intptr_t version = services && services->PlayerVersionService ? services->PlayerVersionService() : 0;
    Journal("Initialize zero=%ld version=0x%lX", long(zero), long(version));
    return Switched(probe::kRefuseInitialize) ? 1 : 0;
}

intptr_t Free(PlayerServices*) {
    Journal("Free");
    g_services = nullptr;
    return 0;
}

#ifndef PROBE_WITHOUT_RUN_INFO
intptr_t GetRunObjectInfos(PlayerServices* services, ExtensionRunInfo* info) {
    const char* subName = services && services->extensionSubName ? services->extensionSubName : "";
    Journal("GetRunObjectInfos sub=%s", subName);
    *info = ExtensionRunInfo{};
    info->conditions = kConditionRoutines.data();
    info->actions = kActionRoutines.data();
    info->expressions = kExpressionRoutines.data();
    info->conditionCount = probe::kConditionCount;
    info->actionCount = probe::kActionCount;
    info->expressionCount = probe::kExpressionCount;
    info->editDataSize = probe::kEditDataSize;
    info->identifier = probe::kIdentifier;
    info->editDataVersion = probe::kEditDataVersion;
    if (const char* priority = std::getenv(probe::kHookPriorityVariable); priority && *priority) {
        info->flags |= ExtensionRunInfoFlags::kWantsFrameMessages;
        // Narrowed to eight bits: 255 is kept, while 256 would become 0. Text that is not a number
        // also gives 0.
        info->hookPriority = uint8_t(std::atoi(priority));
    }
    // The record is filled in even when refusing. 0x10000 is not zero as a whole, but its low 16
    // bits are, so a test of the full word and a test of a 16-bit part read it differently.
    return Switched(probe::kRefuseRunInfo) ? 0x10000 : 1;
}
#endif

intptr_t StartApp(PlayerServices* services, AppRecord* app) {
    // The user word of this plug-in's slot: set and read back through the services.
    intptr_t previous = -1, now = -1;
    if (services && services->SetExtensionUserData && services->GetExtensionUserData) {
        // The word is set with the address of one function and read back with that of another.
        // user=42 therefore shows that the services find the slot by the module an address lies
        // in, not by the exact address. Both values stay -1 when either service is missing.
        previous = services->SetExtensionUserData(app, reinterpret_cast<const void*>(&StartApp), 42);
        now = services->GetExtensionUserData(app, reinterpret_cast<const void*>(&Journal));
    }
    Journal("StartApp previous=%ld user=%ld", long(previous), long(now));
    return 0;
}

intptr_t EndApp(PlayerServices*, AppRecord*) {
    Journal("EndApp");
    return 0;
}

intptr_t StartFrame(PlayerServices*, AppRecord*, intptr_t frameNumber) {
    Journal("StartFrame %ld", long(frameNumber));
    return 0;
}

intptr_t EndFrame(PlayerServices*, AppRecord*, intptr_t frameNumber) {
    Journal("EndFrame %ld", long(frameNumber));
    return 0;
}

// Upgrades to a 24-byte version-2 block, allocated through the player's general service.
void* UpdateEditStructure(PlayerServices* services, const uint8_t* editData) {
    ExtensionEditHeader header;
    if (!ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header)) return nullptr;
    const uint32_t switches = StoredSwitches(editData);
    Journal("UpdateEditStructure version=%u size=%u", header.version, header.totalSize);
    if (!services || !services->GeneralService) return nullptr;
    // The block comes from the player's allocator and is returned to the player, which then holds
    // it; the old data is left as it was. Null is returned when the header cannot be read, the
    // service is missing or the allocation fails.
    auto* block = reinterpret_cast<uint8_t*>(
        services->GeneralService(services, GeneralServiceCode::kAllocateZeroed, probe::kEditDataSize, 0, 0));
    if (!block) return nullptr;
    // The header is the old one with a new size and version, so its other fields carry over.
    header.totalSize = probe::kEditDataSize;
    // These two change the size field alone; the block stays at 24 bytes, and just those are
    // written. With both bits set the later line wins and the field says 8.
    if (switches & probe::Switch::kLyingUpgrade) header.totalSize = 4096;
    if (switches & probe::Switch::kShortUpgrade) header.totalSize = 8;
    header.version = probe::kEditDataVersion;
    WriteExtensionEditHeader(header, block, probe::kEditDataSize);
    byte_order::StoreU32(block + kExtensionEditHeaderSize, switches);
    return block;
}

intptr_t LoadObject(PlayerServices*, ObjectDefinition*, uint8_t* editData, intptr_t one) {
    // Zeroed because the result of the read is not tested: the journal line then has defined
    // values even for data without a readable header.
    ExtensionEditHeader header{};
    ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header);
    Journal("LoadObject version=%u size=%u one=%ld", header.version, header.totalSize, long(one));
    return 0;
}

intptr_t UnloadObject(PlayerServices* services, uint8_t*, intptr_t one) {
    if (Switched(probe::kJournalBank) && services && services->library)
        Journal("UnloadObject one=%ld images=%d", long(one), ZsImageCount(services->library));
    else
        Journal("UnloadObject one=%ld", long(one));
    return 0;
}

// Shows how the player rewrites a path under its build folder.
intptr_t UpdateFileNames(PlayerServices*, intptr_t, uint8_t*, PathRewriteRoutine rewrite) {
    // The routine rewrites the path in place, so the buffer has the full kPathBufferSize rather
    // than the length of this text. Without a routine the path is journalled unchanged.
    char path[kPathBufferSize] = "C:\\Build\\data.txt";
    if (rewrite) rewrite(0, path);
    Journal("UpdateFileNames %s", path);
    return 0;
}

intptr_t WindowProc(FrameRunState* frameRunState, PlWindow*, uint32_t message, intptr_t wParam, intptr_t) {
    // Filtering comes before journalling, so the window's other traffic leaves no lines.
    if (message != kPlMsgCommand && message != kPlMsgVScroll && message != kPlMsgHScroll) return 0;
    const char* answerText = std::getenv(probe::kHookAnswerVariable);
    const int16_t answer = int16_t(answerText ? std::atoi(answerText) : 0);
    Journal("WindowProc message=0x%X wparam=%ld", message, long(wParam));
    if ((answer & WindowHookResult::kStoredResult) && frameRunState)
        frameRunState->hookResult = probe::kHookResult;
    return answer;
}

intptr_t EnumElts(PlayerServices*, uint8_t*, ResourceEnumRoutine, intptr_t, intptr_t, intptr_t) {
    Journal("EnumElts");
    return 0;
}

// ---- Run time.

intptr_t GetRunObjectDataSize(FrameRunState*, const uint8_t* editData) {
    const uint32_t switches = StoredSwitches(editData);
    Journal("GetRunObjectDataSize");
    // Tested before kTinyObject, so with both bits set the answer is 0.
    if (switches & probe::Switch::kNoObject) return 0;
    if (switches & probe::Switch::kTinyObject) return 16;
    return ExtensionObjectSize(sizeof(ProbeData));
}

intptr_t CreateRunObject(ObjectHeader* object, const uint8_t* editData, ObjectCreateInfo*) {
    const uint32_t switches = StoredSwitches(editData);
    Journal("CreateRunObject object=%d x=%d y=%d", object->number, object->x, object->y);
    ProbeData* data = DataOf(object);
    // Creation fails in three ways: no room for the data, the definition's own switch bit, or the
    // environment word, which hits all definitions at once. The journal line above is already
    // written, so a failed creation shows up too.
    if (!data || (switches & probe::Switch::kCreateFails) || Switched(probe::kRefuseCreate)) return 1;
    data->switches = switches;
    if (switches & probe::Switch::kSized) object->width = object->height = 8;
    return 0;
}

intptr_t DestroyRunObject(ObjectHeader* object, intptr_t fast) {
    Journal("DestroyRunObject object=%d fast=%ld", object->number, long(fast));
    return 0;
}

intptr_t HandleRunObject(ObjectHeader* object) {
    ProbeData* data = DataOf(object);
    if (!data) return 1;
    // The post-increment compares the old count, so only the first call is journalled and not one
    // line per loop. An object restored by LoadRunObject with handled at 5 goes on to 6 without a
    // "first" line.
    if (data->handled++ == 0) Journal("HandleRunObject object=%d first", object->number);
    // Moving from 1 to 2 makes the "again" line appear once, however often the object is handled
    // afterwards.
    if (data->reselected == 1) {
        data->reselected = 2;
        Journal("HandleRunObject object=%d again", object->number);
    }
    return (data->switches & probe::Switch::kStopHandling) ? 1 : 0;
}

intptr_t DisplayRunObject(ObjectHeader* object) {
    Journal("DisplayRunObject object=%d", object->number);
    return 0;
}

// Its state in a saved position: a tag, then the counters of its loop routine.
constexpr uint32_t kSavedStateTag = 0x31425250; // "PRB1"

// Writes three u32 words, 12 bytes, in the order LoadRunObject reads them; a change to one must be
// made in both. ZsFileWrite answers 0 on success, which is turned into 1 here.
intptr_t SaveRunObject(ObjectHeader* object, intptr_t file) {
    ProbeData* data = DataOf(object);
    if (!data) return 0;
    const uint32_t words[3] = {kSavedStateTag, uint32_t(data->handled), uint32_t(data->reselected)};
    Journal("SaveRunObject object=%d handled=%d", object->number, data->handled);
    return ZsFileWrite(ZsInputFile(file), words, sizeof(words)) == 0 ? 1 : 0;
}

intptr_t LoadRunObject(ObjectHeader* object, intptr_t file) {
    ProbeData* data = DataOf(object);
    uint32_t words[3] = {};
    // Everything is read into a local array and the tag checked before the object is touched, so a
    // short read or foreign data answers 0 and leaves the counters as they were.
    if (!data || ZsFileRead(ZsInputFile(file), words, sizeof(words)) != 0 || words[0] != kSavedStateTag) return 0;
    data->handled = int32_t(words[1]);
    data->reselected = int32_t(words[2]);
    Journal("LoadRunObject object=%d handled=%d", object->number, data->handled);
    return 1;
}

intptr_t PauseRunObject(ObjectHeader* object) {
    Journal("PauseRunObject object=%d", object->number);
    return 0;
}

intptr_t ContinueRunObject(ObjectHeader* object) {
    Journal("ContinueRunObject object=%d", object->number);
    return 0;
}
