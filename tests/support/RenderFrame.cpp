/*
 * Sets up by hand a frame run state that the player's object and display code can work on, without
 * loading an application. The tables the state points to are vectors owned by the class and sized
 * once in the constructor, since a later resize would leave those pointers dangling. A test adds
 * images and definitions first, creates objects from the definitions, and then runs loops or the
 * object pass alone. Objects, window, surface and bank are released in that order at the end.
 */
#include "tests/support/RenderFrame.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "platform/Window.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/ObjectImage.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/BankWriter.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsWindow.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zrtest {

// Writes a fixed part of 64 bytes and then the optional blocks one after another. Each block's
// offset from the start is patched into the fixed part just before the block is written, when the
// current size is where it begins. An empty list writes no block and leaves its offset at 0.
// Offsets are 16 bits wide, so a block has to start below 65536.
Bytes ObjectSpecBody(const ObjectSpec& spec) {
    constexpr uint32_t kFixed = 64;
    Bytes p;
    p.u32(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0); // sizes and offsets patched below
    p.u32(spec.objectFlags);
    for (int i = 0; i < 8; ++i) p.u16(0xFFFF);
    p.u16(0).zeros(4).u16(spec.displayFlags).u16(0).u32(spec.definitionValue).u32(spec.inkParameter);
    p.u32(spec.appearTransition).u32(0);
    // The fields so far take 62 bytes, so this adds 2. Further fields must fit within the 64, as
    // the subtraction is unsigned and would wrap.
    p.zeros(kFixed - p.size());
    if (!spec.images.empty()) {
        p.patchU16(AnimationLayout::kBlockAt, uint16_t(p.size()));
        // One animation with one direction: 32 offsets, the first to the direction record.
        p.u16(0).u16(1).i16(6);
        // The direction record follows the table of 2-byte offsets directly, so its offset is the
        // table's own length.
        p.i16(2 * AnimationLayout::kDirections);
        for (int d = 1; d < AnimationLayout::kDirections; ++d) p.i16(0);
        p.zeros(6).i16(int16_t(spec.images.size()));
        for (uint16_t image : spec.images) p.u16(image);
    }
    if (!spec.alterableValues.empty()) {
        p.patchU16(ObjectProperty::kAlterableValues, uint16_t(p.size()));
        p.u16(uint16_t(spec.alterableValues.size()));
        for (int32_t v : spec.alterableValues) p.i32(v);
    }
    if (!spec.alterableStrings.empty()) {
        p.patchU16(ObjectProperty::kAlterableStrings, uint16_t(p.size()));
        p.u16(uint16_t(spec.alterableStrings.size()));
        for (const std::string& s : spec.alterableStrings) p.cstr(s);
    }
    if (!spec.editData.empty()) {
        p.patchU16(ObjectProperty::kEditData, uint16_t(p.size()));
        p.put(spec.editData.data(), spec.editData.size());
    }
    // The total size goes in last, when no more blocks follow.
    p.patchU32(0, uint32_t(p.size()));
    return p;
}

namespace {

constexpr const char* kWindowClass = "RenderFrameWindow";
constexpr int32_t kPlayMarginX = 480, kPlayMarginY = 300;

} // namespace

RenderFrame::RenderFrame(int width, int height, int32_t maxObjects, uint32_t paper) {
    // A static, so the class is registered once per process however many frames are made. The
    // result is not kept: a failure would show when the window cannot be created.
    static const bool registered = PlRegisterClass({kWindowClass, ZsWindowDefProc, 0, 0, 0}) || true;
    (void)registered;
    bank_ = ZsInstanceCreate(nullptr, 0);
    ZsWindowDescriptor d;
    d.className = kWindowClass;
    d.style = kPlStylePopup | kPlStyleVisible;
    d.width = width, d.height = height;
    window_ = ZsWindowCreate(bank_, &d);
    if (ZsHandleFailed(window_)) throw std::runtime_error("no window");
    ZsSurfaceInit(&background_);
    ZsSurfaceCreate(&background_, width, height, nullptr);
    ZsSurfaceFill(&background_, paper);
    ZsWindowSetSurface(window_, &background_);

    // Cleared memory, so fields not set below start at zero or null. It comes from calloc and has
    // to go back through free.
    state_ = static_cast<FrameRunState*>(std::calloc(1, sizeof(FrameRunState)));
    table_.assign(size_t(maxObjects), ObjectTableEntry{nullptr, nullptr});
    infos_.resize(32);
    // Filling with 0xFF bytes makes each entry's number -1, which is how AddDefinition recognises
    // a free one.
    std::memset(infos_.data(), 0xFF, infos_.size() * sizeof(ObjectInfoEntry));
    // One bit per object slot, rounded up to whole 32-bit words: 64 objects need 2 words, 65 need
    // 3.
    bitmap_.assign((size_t(maxObjects) + 31) / 32, 0);
    FrameRunState* s = state_;
    s->frameWindowObject = window_;
    s->frameWindow = ZsWindowGetHwnd(window_);
    s->bank = bank_;
    s->maxObjects = maxObjects;
    s->objectTable = table_.data();
    s->objectInfos = infos_.data();
    s->objectInfoCount = int32_t(infos_.size());
    s->destroyBitmap = bitmap_.data();
    // This value, not zero, marks the empty chain, because 0 is a valid object number.
    s->displayChainHead = s->displayChainTail = int16_t(0x8000);
    s->viewRight = width, s->viewBottom = height;
    s->virtualRight = width, s->virtualBottom = height;
    // Both areas reach past the view on every side: a 64 by 48 frame gets -480 to 544 across and
    // -300 to 348 down.
    s->playArea = {-kPlayMarginX, -kPlayMarginY, width + kPlayMarginX, height + kPlayMarginY};
    s->activityArea = {-kPlayMarginX, -kPlayMarginY, width + kPlayMarginX, height + kPlayMarginY};
    s->lastLoopDuration = 20;
    properties_.resize(256);
    kinds_.assign(256, 0);
}

RenderFrame::~RenderFrame() {
    // Objects go while the state, the window, the bank and their property blocks still exist.
    DestroyAll();
    ClearDeferredDrawQueue(state_);
    std::free(state_);
    ZsWindowDestroy(window_);
    ZsSurfaceFree(&background_);
    ZsInstanceFree(bank_);
}

const ZsSurface* RenderFrame::display() const {
    return ZsWindowGetDisplay(window_);
}

uint32_t RenderFrame::ShownColour(int x, int y) const {
    return ZsSurfaceGetPixel(display(), x, y);
}

int RenderFrame::AddImage(const std::string& rows, int hotX, int hotY) {
    const ImageSpec spec = Picture(rows, int16_t(hotX), int16_t(hotY));
    std::vector<uint32_t> pixels;
    for (uint32_t c : spec.colours) pixels.push_back(ZsColourToPixel(c));
    // The size passed is in bytes, at 4 for each pixel.
    return ZsImageAdd(bank_, spec.width, spec.height, hotX, hotY, 0, 0, spec.transparent, 0, pixels.data(),
                      pixels.size() * 4, nullptr);
}

// Takes the first free entry and throws when all 32 are in use or the number is outside 0 to 255.
// The reference stays valid as long as the frame, so a test may adjust the entry before it creates
// objects.
ObjectInfoEntry& RenderFrame::AddDefinition(int16_t number, int16_t kind, const ObjectSpec& properties,
                                            uint32_t inkEffect, uint32_t effectParameter,
                                            uint16_t eventFlags) {
    size_t i = 0;
    while (i < infos_.size() && infos_[i].number != -1) ++i;
    if (i == infos_.size() || number < 0 || size_t(number) >= properties_.size())
        throw std::out_of_range("definition");
    ObjectInfoEntry& e = infos_[i];
    std::memset(&e, 0, sizeof e);
    e.number = number;
    e.kind = kind;
    // The entry was just zeroed, but 0 would be a real index in these fields, so the ones that
    // mean none are set explicitly.
    e.firstObject = int16_t(0x8000);
    e.firstSelected = -1;
    e.frameItem = -1;
    e.obstacleList = -1;
    e.definitionFlags = properties.objectFlags;
    e.displayFlags = properties.displayFlags;
    e.eventFlags = eventFlags;
    e.inkEffect = inkEffect;
    e.effectParameter = effectParameter;
    e.inkParameter = properties.inkParameter;
    properties_[size_t(number)] = std::make_unique<Bytes>(ObjectSpecBody(properties));
    kinds_[size_t(number)] = kind;
    return e;
}

int32_t RenderFrame::Create(int16_t definition, int32_t x, int32_t y, uint16_t flags, int32_t layer,
                            int32_t slot, int32_t item) {
    // A number out of range, negative ones included, throws in at(); one within range but never
    // defined has a null block and throws on the next line.
    const Bytes* p = properties_.at(size_t(definition)).get();
    if (!p) throw std::out_of_range("no such definition");
    ObjectSource source;
    source.definitionNumber = definition;
    source.kind = kinds_[size_t(definition)];
    // Points into the block owned by properties_, so defining the same number again would free
    // memory that this source refers to.
    source.properties = p->vector().data();
    source.propertiesSize = uint32_t(p->size());
    if (item >= 0) {
        // A frame item stands for itself: only its place matters here.
        source.frameItemIndex = uint16_t(item);
        source.frameItem = reinterpret_cast<FrameItem*>(this);
        source.itemX = x, source.itemY = y, source.itemLayer = layer;
    }
    return CreateObjectFromSource(state_, source, x, y, -1, flags, layer, slot);
}

ObjectHeader* RenderFrame::Object(int32_t number) const {
    return ObjectByNumber(state_, number);
}

// Walks the slots in order until the objects counted at the start are used up, so empty slots cost
// only a look. Objects made during the pass are added to the count: with 2 objects, if the first
// makes one, 1 remaining becomes 2 and the walk goes on far enough to reach it in a later slot.
void RenderFrame::RunObjects() {
    FrameRunState* s = state_;
    int32_t remaining = s->objectCount;
    s->createdDuringPass = 0;
    for (int32_t n = 0; n < s->maxObjects && remaining > 0; ++n) {
        ObjectTableEntry& entry = s->objectTable[n];
        if (!entry.object) continue;
        --remaining;
        if (entry.loopRoutine) {
            s->passPosition = &entry;
            const uint32_t answer = entry.loopRoutine(entry.object);
            // Bit 0 of the answer ends the calls to this routine; bit 1 asks for the update
            // routine at once. The object is looked up again in its slot because its own routine
            // may have emptied it.
            if (answer & 1) entry.loopRoutine = nullptr;
            if ((answer & 2) && entry.object && entry.object->updateRoutine)
                entry.object->updateRoutine(entry.object);
        }
        remaining += s->createdDuringPass;
        s->createdDuringPass = 0;
    }
    s->passPosition = nullptr;
}

void RenderFrame::Loop(int32_t milliseconds) {
    // Set before the pass, so the loop routines find this loop's duration in the state.
    state_->lastLoopDuration = milliseconds;
    RunObjects();
    RedisplayChangedObjects(state_, SpritesLeftToDisplayUpdate(state_));
    // Marked objects stay in the table until the pass and the redisplay are over, and are gone
    // before the display is updated.
    DestroyMarkedObjects(state_);
    UpdateDisplay(state_);
}

void RenderFrame::DestroyAll() {
    // Ends early once no object is left, so an empty frame makes no calls.
    for (int32_t n = 0; n < state_->maxObjects && state_->objectCount > 0; ++n)
        DestroyFrameObject(state_, n, true);
    state_->displayChainHead = state_->displayChainTail = int16_t(0x8000);
}

} // namespace zrtest
