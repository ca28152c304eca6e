#pragma once
// The frame display: layer 0's backdrops painted into the frame window's background, higher
// layers' backdrops shown as sprites so that objects move between and behind them, each layer
// with its offset, scroll coefficients and wrapping; the background collision map and the
// ladder zones written on the way; and scrolling, which moves the window's contents and redraws
// only the strips it uncovers.
#include "extension-interface/FrameRunState.h"

#include <cstdint>

struct ZsSprite;
struct ZsSurface;

// Options of RedrawFrame.
namespace RedrawOption {
inline constexpr uint32_t kNoRefresh = 0x02;
inline constexpr uint32_t kApplyScroll = 0x04;
inline constexpr uint32_t kHiddenRepaint = 0x08;
inline constexpr uint32_t kKeepCollisionMap = 0x10;
inline constexpr uint32_t kClearCollisionMap = 0x20;
inline constexpr uint32_t kKeepLayer0 = 0x40;
inline constexpr uint32_t kChangedLayersOnly = 0x80;
inline constexpr uint32_t kApplyShowHide = 0x100;
} // namespace RedrawOption

void RedrawFrame(FrameRunState* frameRunState, uint32_t options);
// The view follows the pending scroll position: the window's contents move and only the strips
// uncovered are drawn again, unless too little of the view stays.
void ScrollFrame(FrameRunState* frameRunState);
// A run-time backdrop of a layer above the first placed at once: its sprites (and its wrapped
// copies') made or moved, a ladder's zones added. Nothing for a layer not shown.
void PlaceRunTimeBackdrop(FrameRunState* frameRunState, int32_t layer, size_t entryIndex);
// The frame's drawn and first-layer positions become the pending scroll position.
void RememberScrollPosition(FrameRunState* frameRunState);

// A shape backdrop (or a counter's shape) drawn into a surface: a line, rectangle or ellipse,
// unfilled, solid, gradient or motif, with the flags of the definition's ink word (bit 28 the
// source's transparency, bit 29 smoothing) and its ink effect.
void DrawShapeBackdrop(ZsSurface* surface, ZsInstance* bank, const uint8_t* shape, uint32_t shapeSize,
                       int32_t x, int32_t y, int32_t width, int32_t height, int flag28, int effect,
                       int parameter, int flag29);

// Owner-drawn routines of the sprites of shape backdrops and of backdrops an object draws.
intptr_t ShapeBackdropSpriteRoutine(ZsSprite* sprite, int code, intptr_t parameter);
intptr_t ObjectBackdropSpriteRoutine(ZsSprite* sprite, int code, intptr_t parameter);
