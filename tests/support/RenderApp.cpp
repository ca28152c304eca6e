/*
 * Writes the bodies of backdrops, objects and banks for a test application, then loads it and
 * brings it to its open first frame. The constructor takes the application through load, start,
 * one step of the state machine and the opening of the frame; after that the caller advances it
 * loop by loop in virtual time. Methods that act on the frame do nothing when none is playing.
 */
#include "tests/support/RenderApp.h"

#include "platform/Clock.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameDisplay.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameLoop.h"
#include "player/shell/FrameWindow.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace zrtest {

// The leading 18 is the size of the whole body: 4 + 2 + 2 + 4 + 4 + 2 bytes.
Bytes ImageBackdropBody(uint16_t image, int32_t width, int32_t height, uint16_t obstacle, bool byMask) {
    Bytes b;
    b.u32(18).u16(obstacle).u16(byMask ? 0 : 1).u32(uint32_t(width)).u32(uint32_t(height)).u16(image);
    return b;
}

// The first 16 bytes have the layout of the image body; the shape record adds 22, which makes the
// 38 written first.
Bytes ShapeBackdropBody(uint16_t shape, uint16_t fill, uint32_t value, int32_t width, int32_t height,
                        uint16_t border, uint32_t borderColour, uint16_t obstacle) {
    Bytes b;
    b.u32(38).u16(obstacle).u16(1).u32(uint32_t(width)).u32(uint32_t(height));
    b.u16(border).u32(borderColour).u16(shape).u16(fill).u32(value).u32(0).u32(0);
    return b;
}

Bytes ActiveBody(uint16_t image, uint32_t objectFlags, uint16_t displayFlags) {
    PropertiesSpec p;
    p.objectFlags = objectFlags;
    p.displayFlags = displayFlags;
    p.animations = {Animation{{0, {image}}}};
    return PropertiesBody(p);
}

void AddBankChunks(AppSpec& spec, int type, const std::vector<std::optional<Bytes>>& items, bool compressed) {
    BankChunks chunks = BankBodies(type, items, compressed);
    spec.extraChunks.emplace_back(uint16_t(0x6666 + type), chunks.bank);
    spec.extraChunks.emplace_back(uint16_t(0x5555 + type), chunks.offsets);
    // The flag belongs to the whole application and is not cleared by a later uncompressed call,
    // so the banks of one spec should agree.
    if (compressed) spec.header.flagsA |= 0x8000;
}

RenderedApp::RenderedApp(const AppSpec& spec, const std::function<void()>& beforeLoad) {
    if (beforeLoad) beforeLoad();
    app_ = session.loadMain(WriteApp(spec).file());
    // Each step runs only if the one before succeeded. A failure leaves app_ set, so the
    // application can still be asked for and is still stopped at the end.
    if (app_ && StartApplication(app_) && StepApplication(app_, true)) OpenFrame(app_);
}

RenderedApp::~RenderedApp() {
    // The session is a member and is destroyed after this body, so the application is stopped
    // before it is freed.
    if (app_) StopApplication(app_);
}

FrameRunState* RenderedApp::state() const {
    return app_ && app_->currentFrame ? app_->currentFrame->runState : nullptr;
}

void RenderedApp::Loops(int count) {
    FrameRunState* s = state();
    if (!s) return;
    // Whole milliseconds, rounded down: a rate of 60 gives 16. A rate of 0 counts as 1 and gives
    // 1000 instead of a division by zero.
    const uint32_t period = 1000 / std::max<uint32_t>(app_->header.frameRate, 1);
    for (int i = 0; i < count; ++i) {
        PlSleepMs(period);
        RunLoopStep(s);
    }
}

void RenderedApp::ScrollTo(int32_t x, int32_t y) {
    if (FrameRunState* s = state()) {
        // Only the request is stored; the picture does not move until a loop runs.
        s->scrollX = x, s->scrollY = y;
        s->redrawFlags |= RedrawFlags::kScrollToPending;
    }
}

const ZsSurface* RenderedApp::display() const {
    return ZsWindowGetDisplay(FrameWindowObject(app_));
}

void RenderedApp::RedrawWhole() {
    if (FrameRunState* s = state()) {
        ZsWindowBeginUpdate(s->frameWindowObject);
        RedrawFrame(s, RedrawOption::kNoRefresh | RedrawOption::kApplyScroll);
        FinishScrollDisplay(s);
        ZsWindowRedrawAll(s->frameWindowObject);
    }
}

} // namespace zrtest
