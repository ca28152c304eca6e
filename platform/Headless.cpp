// The headless backend: no display, a virtual clock that moves only while the program waits.
#include "platform/Internal.h"

namespace pl {
namespace {

// Keeps no state of its own: time lives in the shared virtual clock, and the window calls do
// nothing.
class HeadlessBackend final : public Backend {
public:
    bool Headless() const override { return true; }
    uint64_t NowMs() override { return VirtualNow(); }
    void PollEvents() override {}
    // The clock is moved straight to until instead of sleeping here. With kNever there is no
    // moment to move to, so the clock stays; the wait is noted in either case.
    void WaitEvents(uint64_t until) override {
        if (until != kNever) AdvanceVirtualTo(until);
        NoteWait();
    }
    int Metric(int index) override {
        // Fixed values, so that placement arithmetic comes out the same on every machine.
        switch (index) {
            case kPlMetricScreenWidth: return 1024;
            case kPlMetricScreenHeight: return 768;
            case kPlMetricVScrollWidth: return 16;
            case kPlMetricHScrollHeight: return 16;
            case kPlMetricCaptionHeight: return 19;
            case kPlMetricBorderWidth: return 1;
            case kPlMetricBorderHeight: return 1;
            case kPlMetricDialogFrameWidth: return 3;
            case kPlMetricDialogFrameHeight: return 3;
            case kPlMetricMenuHeight: return 19;
            case kPlMetricFrameWidth: return 4;
            case kPlMetricFrameHeight: return 4;
            case kPlMetricDoubleClickWidth: return 4;
            case kPlMetricDoubleClickHeight: return 4;
            // An index not listed reads as 0 rather than as an error.
            default: return 0;
        }
    }
    bool ManagesMaximize() const override { return false; }
    // The object itself serves as the handle, so every window gets the same non-null value; the
    // calls that take a handle ignore it.
    void* CreateTopLevel(PlWindow*, const PlRect&, uint32_t, const std::string&) override {
        return this; // nothing to make; the window system keeps the pixels
    }
    void DestroyTopLevel(void*) override {}
    void SetTitle(void*, const std::string&) override {}
    void SetStyle(void*, uint32_t) override {}
    void SetVisible(void*, bool) override {}
    void SetState(void*, unsigned) override {}
    void SetClientRect(void*, const PlRect&) override {}
    void Present(void*, const uint32_t*, int, int, const PlRect&) override {}
    // Returns 0 at once, without looking at the buttons, as no one can press one here.
    int ShowMessageBox(PlWindow*, const std::string&, const std::string&, unsigned, const int*, int,
                       int) override {
        return 0;
    }
};

} // namespace

// The class is local to this file, so callers hold it through Backend and own it.
std::unique_ptr<Backend> CreateHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

} // namespace pl
