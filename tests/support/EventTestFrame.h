#pragma once
// A playing frame for driving the event engine in-process: a frame run state with an
// object-info list, an object table, the two per-loop scratch buffers and the expression stack,
// a program loaded through the event block loader and prepared, and a loop step that runs the
// events of one loop in virtual time.
#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/events/EventProgram.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

class EventTestFrame {
public:
    explicit EventTestFrame(int32_t maxObjects = 300, int32_t objectInfoCapacity = 32);
    ~EventTestFrame();
    EventTestFrame(const EventTestFrame&) = delete;
    EventTestFrame& operator=(const EventTestFrame&) = delete;

    FrameRunState* state() { return state_; }
    EventProgram& program() { return program_; }

    // An object-info entry (definition number, kind, definition flags, qualifier numbers).
    ObjectInfoEntry& addEntry(int16_t number, int16_t kind, uint32_t definitionFlags = 0,
                              const std::vector<uint16_t>& qualifiers = {});
    ObjectInfoEntry* entry(int16_t number);
    uint16_t indexOf(int16_t number) const;
    // A live object of an entry, last in its definition's chain.
    ObjectHeader* addObject(int16_t entryNumber, int32_t x = 0, int32_t y = 0, int32_t width = 0,
                            int32_t height = 0);
    void removeObject(ObjectHeader* object);
    std::vector<ObjectHeader*> objectsOf(int16_t entryNumber) const;

    // Loads the writer's block; answers the loader's code.
    int load(const EventProgramWriter& writer);
    int load(const std::vector<uint8_t>& body);
    uint16_t prepare();
    // Load, the frame-start reset of the groups, and preparation; answers the first failure.
    int start(const EventProgramWriter& writer);

    // One loop: the scratch buffers change roles, the timers advance by milliseconds, the
    // objects' occurrence lists move on; then the loop's events, run by the routine the
    // player's loop step runs them with; then the loop's end.
    void beginLoop(int32_t milliseconds = 20);
    void endLoop();
    void runLoop(int32_t milliseconds = 20);
    void runLoops(int count, int32_t milliseconds = 20);

    // Plug-in kinds 32 and up, served by these run records.
    void setExtensions(std::vector<ExtensionRunRecord> records);

    ValueRecord global(int32_t index);
    int32_t globalInt(int32_t index);
    double globalDouble(int32_t index);
    std::string globalString(int32_t index);
    void setGlobal(int32_t index, int32_t value);
    void setGlobal(int32_t index, double value);
    void setGlobalString(int32_t index, const char* text);

    std::string listing() const;

private:
    FrameRunState* state_;
    EventProgram program_{};
    std::vector<ObjectInfoEntry> infos_;
    std::vector<ObjectTableEntry> table_;
    std::vector<uint8_t> scratch_;
    size_t scratchHalf_;
    std::vector<ExtensionRunRecord> extensions_;
    uint16_t nextCreationId_ = 1;
    int32_t usedEntries_ = 0;
    AppRecord* app_;
};

} // namespace zrtest
