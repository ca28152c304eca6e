/*
 * Builds a frame run state by hand and drives the event engine through it loop by loop. The
 * constructor points the state at vectors this class owns, addEntry and addObject fill them, start
 * loads and prepares a program, and runLoop then runs its events in virtual time. Entries must
 * exist before their objects, since addObject looks up the entry and links the object into that
 * entry's chain. The chains use object numbers as links, with a negative number as the end.
 */
#include "tests/support/EventTestFrame.h"

#include "player/app/FrameRun.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/Prepare.h"
#include "player/events/SystemKind.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zrtest {

EventTestFrame::EventTestFrame(int32_t maxObjects, int32_t objectInfoCapacity)
    : infos_(size_t(objectInfoCapacity)), table_(size_t(maxObjects)) {
    state_ = static_cast<FrameRunState*>(std::calloc(1, sizeof(FrameRunState)));
    if (!state_ || !AllocExpressionStack(state_)) throw std::bad_alloc();
    // Each frame its own application, for its global values and strings.
    app_ = NewAppRecord();
    if (!app_) throw std::bad_alloc();
    state_->app = app_;
    state_->maxObjects = maxObjects;
    // The state keeps raw pointers into table_, infos_ and scratch_, so none of these vectors may
    // be resized once the constructor has run.
    state_->objectTable = table_.data();
    for (auto& info : infos_) {
        std::memset(&info, 0xFF, sizeof info);
        info.number = -1;
    }
    state_->objectInfos = infos_.data();
    state_->objectInfoCount = objectInfoCapacity;
    state_->playerCount = 1;
    scratchHalf_ = ScratchBufferSize(maxObjects);
    // One allocation serves both buffers: the first half starts as current, the second as spare,
    // and beginLoop swaps their roles.
    scratch_.assign(scratchHalf_ * 2, 0);
    state_->scratchCurrent = scratch_.data();
    state_->scratchSpare = scratch_.data() + scratchHalf_;
    state_->scratchPosition = state_->scratchCurrent;
    state_->scratchEnd = nullptr;
    state_->scratchSizeKb = int32_t(scratchHalf_ / 1024);
    ResetEventEngineFrameWords(state_);
}

EventTestFrame::~EventTestFrame() {
    // Prepared data goes first, while the program and the state it was made from still exist; the
    // state itself is freed after the helpers that take it.
    ReleasePreparedEvents(state_, program_);
    FreeEventProgram(program_);
    for (auto& entry : table_) std::free(entry.object);
    FreeFastLoops(state_);
    FreeTempStrings(state_);
    FreeExpressionStack(state_);
    std::free(state_->droppedFiles);
    std::free(state_);
    // Ends the record's lifetime by hand before its storage is released; the reverse order would
    // run the destructor on freed memory.
    app_->~AppRecord();
    FreeAndClear(&app_);
}

ObjectInfoEntry& EventTestFrame::addEntry(int16_t number, int16_t kind, uint32_t definitionFlags,
                                          const std::vector<uint16_t>& qualifiers) {
    if (usedEntries_ >= int32_t(infos_.size())) throw std::out_of_range("object-info list is full");
    ObjectInfoEntry& info = infos_[size_t(usedEntries_++)];
    std::memset(&info, 0, sizeof info);
    info.number = number;
    info.kind = kind;
    // 0x8000 is -32768 as an int16_t, so the sign alone tells an empty chain from object number 0.
    info.firstObject = int16_t(0x8000);
    info.firstSelected = -1;
    info.definitionFlags = definitionFlags;
    info.frameItem = -1;
    info.obstacleList = -1;
    info.walkRun = 0xFFFFFFFF;
    info.stamp = 0xFFFFFFFF;
    for (auto& q : info.qualifiers) q = 0xFFFF;
    // Takes at most eight qualifiers: a ninth is dropped, and slots not filled keep 0xFFFF.
    for (size_t i = 0; i < qualifiers.size() && i < 8; ++i) info.qualifiers[i] = qualifiers[i];
    std::snprintf(info.name, sizeof info.name, "Object %d", number);
    return info;
}

ObjectInfoEntry* EventTestFrame::entry(int16_t number) {
    for (int32_t i = 0; i < usedEntries_; ++i)
        if (infos_[size_t(i)].number == number) return &infos_[size_t(i)];
    return nullptr;
}

uint16_t EventTestFrame::indexOf(int16_t number) const {
    for (int32_t i = 0; i < usedEntries_; ++i)
        if (infos_[size_t(i)].number == number) return uint16_t(i);
    return 0xFFFF;
}

ObjectHeader* EventTestFrame::addObject(int16_t entryNumber, int32_t x, int32_t y, int32_t width,
                                        int32_t height) {
    ObjectInfoEntry* info = entry(entryNumber);
    if (!info) throw std::invalid_argument("no such object-info entry");
    // Takes the lowest free slot, so a number given up by removeObject is used again, while
    // creationId goes on counting.
    int32_t number = 0;
    while (number < int32_t(table_.size()) && table_[size_t(number)].object) ++number;
    if (number >= int32_t(table_.size())) throw std::out_of_range("object table is full");
    auto* object = static_cast<ObjectHeader*>(std::calloc(1, sizeof(ObjectHeader)));
    object->number = int16_t(number);
    object->nextSelected = -1;
    object->size = int32_t(sizeof(ObjectHeader));
    object->frameRunState = state_;
    object->self = object;
    object->frameItem = -1;
    object->definitionNumber = entryNumber;
    object->kind = info->kind;
    object->creationId = nextCreationId_++;
    object->nextOfDefinition = int16_t(0x8000);
    object->x = x;
    object->y = y;
    object->width = width;
    object->height = height;
    object->objectInfo = info;
    if (info->firstObject < 0) {
        info->firstObject = int16_t(number);
        // The first object has no predecessor, so it stores its entry's index with the top bit
        // set: index 2 becomes 0x8002.
        object->previousOfDefinition = int16_t(0x8000 | (info - infos_.data()));
    } else {
        ObjectHeader* last = table_[size_t(info->firstObject)].object;
        while (last->nextOfDefinition >= 0) last = table_[size_t(last->nextOfDefinition)].object;
        last->nextOfDefinition = int16_t(number);
        object->previousOfDefinition = last->number;
    }
    ++info->objectCount;
    table_[size_t(number)].object = object;
    ++state_->objectCount;
    // triggeredTable is divided by 4 to turn it into an element offset: 12 moves the pointer by 3
    // elements. Objects added before preparation are not given a table here.
    if (program_.prepared && state_->eventTableBuffer)
        object->ownEventTable = state_->eventTableBuffer + info->triggeredTable / 4;
    return object;
}

void EventTestFrame::removeObject(ObjectHeader* object) {
    ObjectInfoEntry* info = object->objectInfo;
    // link points at the field that holds the number, so head and middle are unlinked alike: with
    // 3, 5, 7 in the chain, removing 5 writes 7 into object 3's nextOfDefinition.
    int16_t* link = &info->firstObject;
    while (*link >= 0 && *link != object->number) link = &table_[size_t(*link)].object->nextOfDefinition;
    if (*link == object->number) *link = object->nextOfDefinition;
    --info->objectCount;
    --state_->objectCount;
    table_[size_t(object->number)].object = nullptr;
    std::free(object);
}

std::vector<ObjectHeader*> EventTestFrame::objectsOf(int16_t entryNumber) const {
    std::vector<ObjectHeader*> objects;
    for (int32_t i = 0; i < usedEntries_; ++i) {
        const ObjectInfoEntry& info = infos_[size_t(i)];
        if (info.number != entryNumber) continue;
        for (int16_t n = info.firstObject; n >= 0; n = table_[size_t(n)].object->nextOfDefinition)
            objects.push_back(table_[size_t(n)].object);
    }
    return objects;
}

int EventTestFrame::load(const EventProgramWriter& writer) {
    return load(writer.bytes());
}

int EventTestFrame::load(const std::vector<uint8_t>& body) {
    ReleasePreparedEvents(state_, program_);
    return LoadEventBlockFromBytes(program_, body.data(), body.size());
}

uint16_t EventTestFrame::prepare() {
    return PrepareEvents(state_, program_);
}

// Stops at the first failure: a nonzero loader code is returned as it is, and a nonzero result of
// prepare becomes kPrepareFailed. Groups and frame words are reset between the two steps.
int EventTestFrame::start(const EventProgramWriter& writer) {
    if (int error = load(writer)) return error;
    ResetEventGroupsForFrameStart(program_);
    ResetEventEngineFrameWords(state_);
    // Caps the count at four, so a program for 6 players runs with 4.
    state_->playerCount = uint8_t(program_.playerCount > 4 ? 4 : program_.playerCount);
    return prepare() == 0 ? 0 : kPrepareFailed;
}

void EventTestFrame::beginLoop(int32_t milliseconds) {
    SwapScratchBuffers(state_);
    state_->frameMilliseconds += milliseconds;
    state_->lastLoopDuration = milliseconds;
    ++state_->loopCount;
    // Moves each live object's list back by one loop: previousLoopList holds the last loop's list
    // while currentLoopList starts the new loop at null.
    for (auto& entry : table_) {
        if (!entry.object) continue;
        entry.object->previousLoopList = entry.object->currentLoopList;
        entry.object->currentLoopList = nullptr;
    }
}

void EventTestFrame::endLoop() {
    FreeTempStrings(state_);
    ClearLoopInputWords(state_);
}

void EventTestFrame::runLoop(int32_t milliseconds) {
    beginLoop(milliseconds);
    RunLoopEvents(state_);
    endLoop();
}

void EventTestFrame::runLoops(int count, int32_t milliseconds) {
    for (int i = 0; i < count; ++i) runLoop(milliseconds);
}

void EventTestFrame::setExtensions(std::vector<ExtensionRunRecord> records) {
    // The state gets a pointer into extensions_, so the records must be in the member before their
    // address is taken; a second call replaces the earlier set.
    extensions_ = std::move(records);
    state_->extensionRunRecords = extensions_.data();
    state_->extensionSlotCount = int32_t(extensions_.size());
}

ValueRecord EventTestFrame::global(int32_t index) {
    return GetGlobalValue(app_, index);
}
int32_t EventTestFrame::globalInt(int32_t index) {
    ValueRecord value = global(index);
    // INT32_MIN stands for a global of another type: one holding the double 3.0 gives INT32_MIN,
    // not 3.
    return value.type == ValueType::kInteger ? value.integer : INT32_MIN;
}
double EventTestFrame::globalDouble(int32_t index) {
    ValueRecord value = global(index);
    return value.type == ValueType::kDouble ? value.number : -1e308;
}
std::string EventTestFrame::globalString(int32_t index) {
    return GetGlobalString(app_, index);
}
void EventTestFrame::setGlobal(int32_t index, int32_t value) {
    SetGlobalValue(app_, index, IntegerValue(value));
}
void EventTestFrame::setGlobal(int32_t index, double value) {
    SetGlobalValue(app_, index, DoubleValue(value));
}
void EventTestFrame::setGlobalString(int32_t index, const char* text) {
    SetGlobalString(app_, index, text);
}

std::string EventTestFrame::listing() const {
    return program_.groups ? DisassembleEventGroups(program_.groups, program_.groupsSize) : "<no program>";
}

} // namespace zrtest
