#pragma once
// Applications written with banks, backdrops and objects, loaded and run in-process to their first
// frame, for the tests and benchmarks that look at what a frame shows.
#include "extension-interface/FrameRunState.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/PlayerSession.h"

#include <functional>
#include <optional>
#include <vector>

struct ZsSurface;

namespace zrtest {

// Backdrop properties of a given size: an image backdrop (kind 1) and a shape backdrop (kind 0)
// with its shape record (border size, border colour, shape, fill, value, second colour, direction).
Bytes ImageBackdropBody(uint16_t image, int32_t width, int32_t height, uint16_t obstacle = 0,
                        bool byMask = false);
Bytes ShapeBackdropBody(uint16_t shape, uint16_t fill, uint32_t value, int32_t width, int32_t height,
                        uint16_t border = 0, uint32_t borderColour = 0, uint16_t obstacle = 0);
// An active object's properties showing one image, with its object and display flags.
Bytes ActiveBody(uint16_t image, uint32_t objectFlags = 0x0220, uint16_t displayFlags = 0x08);

// The bank chunks of a type, written before the frames.
void AddBankChunks(AppSpec& spec, int type, const std::vector<std::optional<Bytes>>& items,
                   bool compressed = false);

// The application loaded, started, and its first frame open.
class RenderedApp {
public:
    // beforeLoad runs in the session before the application loads.
    explicit RenderedApp(const AppSpec& spec, const std::function<void()>& beforeLoad = {});
    ~RenderedApp();
    RenderedApp(const RenderedApp&) = delete;
    RenderedApp& operator=(const RenderedApp&) = delete;

    AppRecord* app() const { return app_; }
    FrameRunState* state() const;
    // Frame loops in virtual time (each one frame period).
    void Loops(int count);
    // The view scrolls to (x, y) at the next loop, as scroll actions ask for it.
    void ScrollTo(int32_t x, int32_t y);
    // What the frame window shows.
    const ZsSurface* display() const;
    // The frame drawn again from nothing at the current position (for comparing with a scroll).
    void RedrawWhole();

    PlayerSession session;

private:
    AppRecord* app_ = nullptr;
};

} // namespace zrtest
