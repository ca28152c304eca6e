#pragma once
// A playing frame set up in-process for the object and display tests: a headless frame window
// with its background surface, a frame run state with its object table, object-info list and
// destroy bitmap, definitions given by their properties, and a loop that runs the objects, the
// destruction of marked ones and the display update as a frame loop does.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/display/CreateObject.h"
#include "tests/support/Bytes.h"
#include "zrvs2/ZsSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zrtest {

// The properties block of an object definition.
struct ObjectSpec {
    uint32_t objectFlags = 0x0220; // an animation block and a sprite
    uint16_t displayFlags = 0x08;  // visible at start
    std::vector<uint16_t> images;  // of the stopped animation's first direction
    std::vector<int32_t> alterableValues;
    std::vector<std::string> alterableStrings;
    uint32_t definitionValue = 0;
    uint32_t inkParameter = 0;
    uint32_t appearTransition = 0; // offset of a transition record, 0 = none
    std::vector<uint8_t> editData; // an extension's stored data
};
Bytes ObjectSpecBody(const ObjectSpec& spec);

class RenderFrame {
public:
    RenderFrame(int width = 64, int height = 48, int32_t maxObjects = 64, uint32_t paper = 0x000000);
    ~RenderFrame();
    RenderFrame(const RenderFrame&) = delete;
    RenderFrame& operator=(const RenderFrame&) = delete;

    FrameRunState* state() { return state_; }
    ZsWindow* window() { return window_; }
    ZsInstance* bank() { return bank_; }
    ZsSurface* background() { return &background_; }
    // The display as last made (background and sprites).
    const ZsSurface* display() const;
    uint32_t ShownColour(int x, int y) const;

    // A bank image from rows of letters (colours of PictureColour, '.' see-through).
    int AddImage(const std::string& rows, int hotX = 0, int hotY = 0);

    // A definition of the frame (an object-info entry) with its properties.
    ObjectInfoEntry& AddDefinition(int16_t number, int16_t kind, const ObjectSpec& properties,
                                   uint32_t inkEffect = 0, uint32_t effectParameter = 0,
                                   uint16_t eventFlags = 0);
    // CreateObjectFromSource with the definition's properties; from a frame item when item >= 0.
    int32_t Create(int16_t definition, int32_t x, int32_t y, uint16_t flags = 0, int32_t layer = 0,
                   int32_t slot = -1, int32_t item = -1);
    ObjectHeader* Object(int32_t number) const;

    // One frame loop: every object's loop routine (objects made in later slots during the pass
    // too), the marked objects destroyed, then the display update.
    void Loop(int32_t milliseconds = 20);
    void RunObjects();
    // Every object destroyed as at the frame's end.
    void DestroyAll();

private:
    FrameRunState* state_ = nullptr;
    ZsInstance* bank_ = nullptr;
    ZsWindow* window_ = nullptr;
    ZsSurface background_{};
    std::vector<ObjectTableEntry> table_;
    std::vector<ObjectInfoEntry> infos_;
    std::vector<uint32_t> bitmap_;
    std::vector<std::unique_ptr<Bytes>> properties_; // by definition number
    std::vector<int16_t> kinds_;
};

} // namespace zrtest
