#pragma once
// The device the rich-text object draws through: fonts are the services library's text fonts
// (the faces the text object draws with), drawing goes onto a surface within its clip.
#include "player/richtext/RichDevice.h"

struct ZsSurface;
struct ZsTextFont;

class RichSurfaceDevice : public RichDevice {
public:
    // A null surface measures only.
    explicit RichSurfaceDevice(ZsSurface* surface);
    ~RichSurfaceDevice() override;
    RichSurfaceDevice(const RichSurfaceDevice&) = delete;
    RichSurfaceDevice& operator=(const RichSurfaceDevice&) = delete;

    std::unique_ptr<RichFont> CreateFont(const RichLogFont& face) override;
    bool Metrics(RichFont* font, RichFontMetrics& out) override;
    void SelectFont(RichFont* font) override;
    RichDcState GetState() override { return state_; }
    void SetState(const RichDcState& state) override { state_ = state; }

    void SetClip(const RichRect* clip) override;
    void FillRect(const RichRect& r, uint32_t colour) override;
    void HatchRect(const RichRect& r, uint32_t colour) override;
    void FillPolygon(const RichDevicePoint* points, int count, uint32_t colour) override;
    void TextOut(int32_t x, int32_t y, const char* text, int count, uint32_t colour) override;
    void DottedLine(int32_t x0, int32_t x1, int32_t y, uint32_t colour) override;
    void FocusRect(const RichRect& r) override;

private:
    ZsTextFont* Selected() const;

    ZsSurface* surface_;
    RichDcState state_;
    bool clipped_ = false;
    int32_t savedClip_[4] = {};
};
