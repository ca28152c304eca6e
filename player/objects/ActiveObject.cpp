/*
 * Carries out the actions, conditions and expressions that belong to the active kind alone. Rows
 * pairing a code with a routine are laid out at compile time into arrays, which kActiveOwnRoutines
 * hands to the event engine. Actions read their parameters and change the object's motion part,
 * its sprite state bits or its images. Scale and angle go through SetObjectScale and
 * SetObjectAngle, which measure the object again and mark it changed. Expressions take their
 * object from the current token and leave the answer in the current value.
 */
#include "player/objects/ActiveObject.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/events/Selection.h"
#include "player/movement/Animation.h"
#include "player/objects/ActiveEdits.h"
#include "player/objects/KindShared.h"
#include "zrvs2/ZsImageBank.h"

#include <cstring>
#include <string>
#include "zrvs2/ZsSprite.h"

#include <array>
#include <cmath>

namespace {

using F = FrameRunState;
using A = EventAction;
using O = ObjectHeader;


SpriteBlock* Sprite(O* o) {
    return SpriteBlockOf(o);
}
bool StateBit(O* o, uint16_t bit) {
    SpriteBlock* s = Sprite(o);
    return s && (s->spriteState & bit);
}
// Does nothing without a sprite block, and StateBit then answers false.
void SetStateBit(O* o, uint16_t bit, bool on) {
    if (SpriteBlock* s = Sprite(o)) s->spriteState = uint16_t(on ? s->spriteState | bit : s->spriteState & ~bit);
}

// The size and hot spot of the image as drawn now, unless the object is going.
void RefreshTransformedSize(O* o, MotionPart* m) {
    if (o->stateFlags & ObjectStateFlags::kBeingDestroyed) return;
    ZsTransformInfo info;
    F* f = o->frameRunState;
    // When the image cannot be measured, the last size and hot spot stay.
    if (!f || !ZsImageGetTransformedInfo(f->bank, m->image, m->angle, m->scaleX, m->scaleY, &info)) return;
    o->width = info.width;
    o->height = info.height;
    o->hotSpotX = info.hotX;
    o->hotSpotY = info.hotY;
}

ZsSprite* SpriteOf(O* o) {
    MotionPart* m = MotionPartOf(o);
    return m && (o->flags & ObjectFlags::kSprite) ? m->sprite : nullptr;
}

// ---- actions ----

void PasteIntoBackground(F*, A* a, O* o) {
    // The animation is brought up to date first, so that the image pasted is the current one.
    UpdateAnimationNow(o);
    if (o->layer == 0)
        if (ZsSprite* s = SpriteOf(o)) ZsSpriteRedraw(WindowOf(o), s, 1);
    // The obstacle type is read as 16 bits and made signed, so a stored 0xFFFF arrives as -1. The
    // last argument chooses pasting here and a backdrop in AddBackdrop.
    PasteObjectIntoBackground(o, int16_t(ParameterU16(ParameterAt(a, 0), 0)), 0);
}
void AddBackdrop(F*, A* a, O* o) {
    UpdateAnimationNow(o);
    PasteObjectIntoBackground(o, int16_t(ParameterU16(ParameterAt(a, 0), 0)), 1);
}
void ReplaceColour(F* f, A* a, O* o) {
    UpdateAnimationNow(o);
    const uint32_t from = ColourParameter(f, ParameterAt(a, 0));
    const uint32_t to = ColourParameter(f, ParameterAt(a, 1));
    ReplaceColorInObjectImages(o, from, to);
    MarkObjectChanged(o);
}
// A scale kept as the 32-bit float the object holds.
float ScaleAt(F* f, A* a, int index) {
    return float(ReadDoubleParameter(f, ParameterAt(a, index)));
}
void SetScale(F* f, A* a, O* o) {
    const float s = ScaleAt(f, a, 0);
    SetObjectScale(o, s, s, IntParameterAt(f, a, 1));
}
// Both parameters are evaluated even if the object has no motion part. The other axis is passed
// back as it is, so SetObjectScale sees a change in one factor only.
void SetXScale(F* f, A* a, O* o) {
    const float s = ScaleAt(f, a, 0);
    const int q = IntParameterAt(f, a, 1);
    if (MotionPart* m = MotionPartOf(o)) SetObjectScale(o, s, m->scaleY, q);
}
void SetYScale(F* f, A* a, O* o) {
    const float s = ScaleAt(f, a, 0);
    const int q = IntParameterAt(f, a, 1);
    if (MotionPart* m = MotionPartOf(o)) SetObjectScale(o, m->scaleX, s, q);
}
void SetAngle(F* f, A* a, O* o) {
    const int32_t angle = IntParameterAt(f, a, 0);
    SetObjectAngle(o, angle, IntParameterAt(f, a, 1));
}
void LoadImage(F* f, A* a, O* o) {
    EventParameter* name = ParameterAt(a, 0);
    AnimationImageLoad load{};
    // Copied: an evaluated name lives in the evaluator's records, which the next parameters reuse.
    std::string fileName;
    if (name && name->type == ParameterType::kFileName) {
        // A stored name that runs to the parameter's end has no text.
        if (memchr(ParameterData(name), 0, ParameterDataSize(name)))
            fileName = reinterpret_cast<const char*>(ParameterData(name));
    } else if (const char* text = ReadStringParameter(f, name)) {
        // With no text the name stays empty, and LoadImageIntoAnimation turns it away.
        fileName = text;
    }
    // The pointer is good until fileName is changed or destroyed, which is after the load has
    // returned.
    load.fileName = fileName.c_str();
    load.animation =
        ReadNumberOrExpression(f, ParameterAt(a, 1), NumberWhenType(ParameterType::kAnimation), 0);
    EventParameter* direction = ParameterAt(a, 2);
    // A mask has one of its directions picked at random; a plain number is wrapped into 0 to 31,
    // so 33 becomes 1 and -1 becomes 31.
    load.direction = direction && direction->type == ParameterType::kDirectionMask
                         ? RandomDirectionFromMask(f, ParameterU32(direction, 0))
                         : ReadIntParameter(f, direction) & 31; // Euclidean modulo 32
    load.frame = IntParameterAt(f, a, 3);
    load.hotX = IntParameterAt(f, a, 4);
    load.hotY = IntParameterAt(f, a, 5);
    load.actionX = IntParameterAt(f, a, 6);
    load.actionY = IntParameterAt(f, a, 7);
    load.transparent = ColourParameter(f, ParameterAt(a, 8));
    LoadImageIntoAnimation(o, load);
    // Marked whether or not the load succeeded.
    MarkObjectChanged(o);
}

// Actions 81 and 82 are the common display-order actions.
void ToFront(F* f, A* a) {
    // The common routine gets the action itself and finds its own objects, so this row is not
    // wrapped in OnActionObject.
    kCommonObjectRoutines.actions[57](f, a);
}
void ToBack(F* f, A* a) {
    kCommonObjectRoutines.actions[58](f, a);
}

// ---- expressions ----

O* TokenObject(F* f) {
    // Reads the token pointer, so it has to be called before StepPastToken moves on.
    return GetConditionObject(f, TokenReference(f->tokenPointer));
}
void Answer(F* f, int32_t value) {
    *CurrentValue(f) = IntegerValue(value);
}

// The colour of a pixel of the current image; 0 outside it, without an image or an object. The
// arguments are read in every case, so what follows them in the expression stays in step.
void PixelColour(F* f) {
    O* o = TokenObject(f);
    StepPastToken(f);
    const int32_t x = ReadNextInt(f);
    StepPastToken(f); // the separator
    const int32_t y = ReadNextInt(f);
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    const ZsImageHeader* header = m ? ZsImageGetHeader(f->bank, m->image) : nullptr;
    // The limits are those of the bank image, so scale and angle play no part: in an image 32
    // wide, x runs from 0 to 31.
    if (!header || x < 0 || y < 0 || x >= header->width || y >= header->height) return Answer(f, 0);
    ZsSurface surface;
    ZsSurfaceInit(&surface);
    if (!ZsImageLock(f->bank, m->image, &surface, 0)) return Answer(f, 0);
    const uint32_t colour = ZsSurfaceGetPixel(&surface, x, y);
    ZsImageUnlock(f->bank, m->image, &surface);
    Answer(f, int32_t(colour));
}
// The member pointer chooses scaleX or scaleY at compile time. Without a motion part the answer is
// an integer 0, not a double.
template <float MotionPart::*Scale> void ScaleOf(F* f) {
    O* o = TokenObject(f);
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    if (!m) return Answer(f, 0);
    *CurrentValue(f) = DoubleValue(double(m->*Scale));
}
void AngleOf(F* f) {
    O* o = TokenObject(f);
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    Answer(f, m ? m->angle : 0);
}

// This condition has a cell, but both of its routines answer zero.
constexpr CodeRow<ConditionRow> kConditionRows[] = {{ActiveConditions::kNever81, {ReturnZero, ReturnZero}}};
// The counts table starts at kind 2, hence the - 2. Condition codes run downward, so cell 0 is -81
// and cell 1 is -82.
constexpr auto kConditions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kActive - 2].conditions>(kConditionRows, Descending(-81));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {ActiveActions::kPasteIntoBackground, OnActionObject<PasteIntoBackground>},
    {ActiveActions::kToFront, ToFront},
    {ActiveActions::kToBack, ToBack},
    {ActiveActions::kAddBackdrop, OnActionObject<AddBackdrop>},
    {ActiveActions::kReplaceColour, OnActionObject<ReplaceColour>},
    {ActiveActions::kSetScale, OnActionObject<SetScale>},
    {ActiveActions::kSetXScale, OnActionObject<SetXScale>},
    {ActiveActions::kSetYScale, OnActionObject<SetYScale>},
    {ActiveActions::kSetAngle, OnActionObject<SetAngle>},
    {ActiveActions::kLoadImage, OnActionObject<LoadImage>},
};
// Action codes run upward from 80, so code 83 lands in cell 3. Expressions are laid out the same
// way.
constexpr auto kActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kActive - 2].actions>(kActionRows, Ascending(80));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {ActiveExpressions::kPixelColour, PixelColour},
    {ActiveExpressions::kXScale, ScaleOf<&MotionPart::scaleX>},
    {ActiveExpressions::kYScale, ScaleOf<&MotionPart::scaleY>},
    {ActiveExpressions::kAngle, AngleOf},
};
constexpr auto kExpressions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kActive - 2].expressions>(kExpressionRows, Ascending(80));
constexpr KindRoutineCounts kCounts = kBuiltInOwnCounts[ObjectKind::kActive - 2];

} // namespace

void SetObjectScale(O* o, float scaleX, float scaleY, int quality) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    const bool smooth = quality != 0;
    // The comparison is exact, so the smallest difference in a factor counts as a change, and so
    // does the smoothing bit alone.
    if (scaleX == m->scaleX && scaleY == m->scaleY && smooth == StateBit(o, SpriteState::kSmoothScaling)) return;
    SetStateBit(o, SpriteState::kSmoothScaling, smooth);
    m->scaleX = scaleX;
    m->scaleY = scaleY;
    // Comes after the factors are stored, because the measuring reads them from the motion part.
    RefreshTransformedSize(o, m);
    m->changed = 1;
}

void SetObjectAngle(O* o, int32_t angle, int quality) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    // The remainder keeps the sign of the angle: -450 gives -90, and adding 360 makes it 270. An
    // angle of 725 gives 5.
    int32_t a = angle % 360;
    if (a < 0) a += 360;
    const bool smooth = quality != 0;
    if (a == m->angle && smooth == StateBit(o, SpriteState::kSmoothRotation)) return;
    SetStateBit(o, SpriteState::kSmoothRotation, smooth);
    m->angle = a;
    RefreshTransformedSize(o, m);
    m->changed = 1;
}

// The arrays are constants with static storage, so these pointers hold for the whole run. The null
// says that this kind has no plug-in-form record, unlike rich text.
const BuiltInKindRoutines kActiveOwnRoutines = {
    {kConditions.data(), kActions.data(), kExpressions.data(), kCounts},
    nullptr,
};
