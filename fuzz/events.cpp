// The event block of a frame: loaded and validated, then prepared against a frame of a few
// object-info entries (built-in, counter, extension and qualifier members) with live objects,
// then every expression parameter evaluated, then a few frame loops of the program run. A read
// or write outside the buffers is a finding.
#include "fuzz/EventBounds.h"
#include "player/events/Evaluation.h"
#include "player/events/EventProgram.h"
#include "player/events/Expression.h"
#include "player/events/Prepare.h"
#include "player/display/DisplayUpdate.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLoops = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrtest::EventTestFrame frame(64, 8);
    frame.addEntry(1, 2, 0x10, {1});
    frame.addEntry(2, 7, 0x200);
    frame.addEntry(3, 32, 0, {1, 2});
    frame.addEntry(4, 2, 0, {2});
    for (int16_t entry = 1; entry <= 4; ++entry)
        for (int i = 0; i < 3; ++i) frame.addObject(entry, 10 * i, 5 * entry, 8, 8);
    frame.setExtensions({zrtest::TestExtensionRecord()});
    if (frame.load(std::vector<uint8_t>(data, data + size)) != 0) return 0;
    EventProgram& program = frame.program();
    ResetEventGroupsForFrameStart(program);
    ScanEventFrameFlags(program);
    RemapEventFileNames(program, 0, [](intptr_t, char* path) -> intptr_t {
        path[0] = path[0] ? 'X' : 0;
        return 0;
    });
    if (frame.prepare() != 0) return 0;
    FrameRunState* f = frame.state();
    frame.beginLoop();
    for (EventGroup* group = FirstGroup(program); !IsProgramEnd(group); group = NextGroup(group)) {
        f->currentGroup = group;
        EventElement* element = FirstElement(group);
        for (int e = 0; e < group->conditionCount + group->actionCount; ++e, element = NextElement(element)) {
            EventParameter* parameter = FirstParameter(element);
            for (int p = 0; p < ParameterCount(element); ++p, parameter = NextParameter(parameter))
                if (IsExpressionType(parameter->type)) ReadValueParameter(f, parameter);
        }
    }
    frame.endLoop();
    if (zrfuzz::FastLoopsAreBounded(program)) {
        zrtest::TestExtensionJournal().clear();
        frame.runLoops(kLoops);
        // What a playing frame releases at its end and this test frame does not.
        std::free(f->pendingPositionFile);
        f->pendingPositionFile = nullptr;
        ClearDeferredDrawQueue(f);
    }
    zrtest::TestExtensionJournal().clear();
    return 0;
}
