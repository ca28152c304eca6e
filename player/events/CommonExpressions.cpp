// Expressions 1 to 31 of every object kind; 0 and 32 to 79 are empty cells (integer 0). Each
// finds the token's object; without one the answer is 0, or the empty text for texts.
#include "extension-interface/AlterableData.h"
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/movement/Movement.h"
#include "player/runtime/ObjectList.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

using F = FrameRunState;
using O = ObjectHeader;

// Reads the reference from the token under f->tokenPointer, so a routine with an argument has to
// call this before StepPastToken moves the pointer on.
O* TokenObject(F* f) {
    return GetConditionObject(f, TokenReference(f->tokenPointer));
}
void Answer(F* f, int32_t value) {
    *CurrentValue(f) = IntegerValue(value);
}
void AnswerText(F* f, const char* text) {
    // A copy: the object's own text may change before the expression is done with it.
    *CurrentValue(f) = StringValue(TempStringCopy(f, text ? text : "", text ? std::strlen(text) : 0));
}
// The token's stored index (data + 4), -1 when the token is too short to hold one.
int32_t StoredIndex(const uint8_t* token) {
    // The index fills data bytes 4 and 5, so the token needs its head plus six bytes. The -1 then
    // fails the range test in AnswerValue, which answers 0.
    if (TokenSize(token) < int16_t(kTokenHeadSize + 6)) return -1;
    return int16_t(LoadU16(TokenData(token) + 4));
}

// An integer read from the object.
template <int32_t (*Read)(O*)> void IntOf(F* f) {
    O* o = TokenObject(f);
    // The null test sits here, so the Read functions can use their object without one.
    Answer(f, o ? Read(o) : 0);
}

int32_t Y(O* o) {
    return o->y;
}
int32_t X(O* o) {
    return o->x;
}
int32_t Left(O* o) {
    // Unsigned, because signed overflow is undefined; extreme coordinates wrap instead. With x 100
    // and hotSpotX 16 the left edge is 84, and a width of 32 puts Right at 116.
    return int32_t(uint32_t(o->x) - uint32_t(o->hotSpotX));
}
int32_t Right(O* o) {
    return int32_t(uint32_t(Left(o)) + uint32_t(o->width));
}
int32_t Top(O* o) {
    return int32_t(uint32_t(o->y) - uint32_t(o->hotSpotY));
}
int32_t Bottom(O* o) {
    return int32_t(uint32_t(Top(o)) + uint32_t(o->height));
}
int32_t Fixed(O* o) {
    return FixedValueOf(o);
}
int32_t EffectParameter(O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    return s ? s->effectParameter : 0;
}
int32_t MovementIndex(O* o) {
    MovementBlock* m = MovementBlockOf(o);
    return m ? m->movementIndex : 0;
}
int32_t FontSize(O* o) {
    // Converts pixels to points, 72 to the inch. A font height may be negative, hence the absolute
    // value; 64 bits keep the product from overflowing. At 96 pixels per inch, -16 gives 16 * 72 /
    // 96 = 12; fractions are cut off, so 15 gives 11.
    const int64_t height = std::llabs(int64_t(ObjectFont(o).height));
    return int32_t(height * 72 / ScreenPixelsPerInch());
}
int32_t TextColour(O* o) {
    return int32_t(ObjectTextColour(o));
}
int32_t Layer(O* o) {
    // Stored layers count from 0, the answer from 1.
    return int32_t(uint32_t(o->layer) + 1u);
}
// The action point: the hot spot for objects that show no image.
int32_t ActionPointX(O* o) {
    int32_t dx, dy;
    // dx and dy need no start value: ActionPointOffset sets both to 0 before it can fail, so its
    // result can be ignored.
    ActionPointOffset(o, &dx, &dy);
    return int32_t(uint32_t(o->x) + uint32_t(dx));
}
int32_t ActionPointY(O* o) {
    int32_t dx, dy;
    ActionPointOffset(o, &dx, &dy);
    return int32_t(uint32_t(o->y) + uint32_t(dy));
}
int32_t BlendCoefficient(O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s || (s->inkEffect & 0xFFF) != 1) return 0;
    // Doubling turns 64 into 128 and 127 into 254; 128 would give 256, so it is answered as 255.
    return s->effectParameter == 128 ? 255 : int32_t(uint32_t(s->effectParameter) * 2u);
}

void AlterableFlag(F* f) {
    // The argument is read even without an object, so the tokens after it stay in step.
    O* o = TokenObject(f);
    StepPastToken(f);
    // The mask keeps the shift below 32, since a longer one is undefined. Numbers wrap round: 33
    // reads flag 1, -1 reads flag 31.
    const uint32_t n = uint32_t(ReadNextInt(f)) & 31;
    if (!o) return Answer(f, 0);
    AlterableData* d = AlterableDataOf(o);
    Answer(f, d ? int32_t(d->alterableFlags >> n & 1) : 0);
}

void ObjectCount(F* f) {
    Answer(f, ReferenceObjectCount(f, TokenReference(f->tokenPointer)));
}

void AnswerValue(F* f, O* o, int32_t n) {
    AlterableData* d = o ? AlterableDataOf(o) : nullptr;
    // A null object, a missing value table and an index out of range all end here, so both callers
    // pass on what they have untested.
    if (!d || !d->values || n < 0 || n >= kAlterableValueCount) return Answer(f, 0);
    const ValueRecord& v = d->values[n];
    // Texts go through AnswerText to be copied; other values keep their type, so a double is not
    // cut to an integer.
    if (v.type == ValueType::kString) return AnswerText(f, v.string);
    *CurrentValue(f) = v;
}
void AlterableValue(F* f) {
    AnswerValue(f, TokenObject(f), StoredIndex(f->tokenPointer));
}
void AlterableValueByArgument(F* f) {
    O* o = TokenObject(f);
    StepPastToken(f);
    const int32_t n = ReadNextInt(f);
    AnswerValue(f, o, n);
}
void AnswerString(F* f, O* o, int32_t n) {
    AnswerText(f, o ? GetAlterableString(o, n) : "");
}
void AlterableString(F* f) {
    AnswerString(f, TokenObject(f), StoredIndex(f->tokenPointer));
}
void AlterableStringByArgument(F* f) {
    O* o = TokenObject(f);
    StepPastToken(f);
    const int32_t n = ReadNextInt(f);
    AnswerString(f, o, n);
}
void FontName(F* f) {
    O* o = TokenObject(f);
    // Kept in a local so that faceName stays valid until AnswerText has copied it; without an
    // object the zeroed record gives the empty text.
    const ObjectFontRecord font = o ? ObjectFont(o) : ObjectFontRecord{};
    AnswerText(f, font.faceName);
}
void White(F* f) {
    Answer(f, 0xFFFFFF);
}
void SkipOwnToken(F* f) {
    StepPastToken(f);
    Answer(f, 0);
}

constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {CommonExpressions::kZero0, ExpressionZero},
    {CommonExpressions::kY, IntOf<Y>},
    {CommonExpressions::kFrameIndex, IntOf<ObjectFrameIndex>},
    {CommonExpressions::kSpeed, IntOf<ObjectSpeed>},
    {CommonExpressions::kAcceleration, IntOf<ObjectAcceleration>},
    {CommonExpressions::kDeceleration, IntOf<ObjectDeceleration>},
    {CommonExpressions::kDirection, IntOf<ObjectDirection>},
    {CommonExpressions::kLeft, IntOf<Left>},
    {CommonExpressions::kRight, IntOf<Right>},
    {CommonExpressions::kTop, IntOf<Top>},
    {CommonExpressions::kBottom, IntOf<Bottom>},
    {CommonExpressions::kX, IntOf<X>},
    {CommonExpressions::kFixedValue, IntOf<Fixed>},
    {CommonExpressions::kFlag, AlterableFlag},
    {CommonExpressions::kAnimation, IntOf<ObjectAnimation>},
    {CommonExpressions::kCount, ObjectCount},
    {CommonExpressions::kAlterableValue, AlterableValue},
    {CommonExpressions::kEffectParameter, IntOf<EffectParameter>},
    {CommonExpressions::kMovementIndex, IntOf<MovementIndex>},
    {CommonExpressions::kAlterableString, AlterableString},
    {CommonExpressions::kFontName, FontName},
    {CommonExpressions::kFontSize, IntOf<FontSize>},
    {CommonExpressions::kTextColour, IntOf<TextColour>},
    {CommonExpressions::kLayer, IntOf<Layer>},
    {CommonExpressions::kGravity, IntOf<GetMovementGravity>},
    {CommonExpressions::kActionPointX, IntOf<ActionPointX>},
    {CommonExpressions::kActionPointY, IntOf<ActionPointY>},
    {CommonExpressions::kBlendCoefficient, IntOf<BlendCoefficient>},
    {CommonExpressions::kWhite, White},
    {CommonExpressions::kNoArgument, SkipOwnToken},
    {CommonExpressions::kAlterableValueAt, AlterableValueByArgument},
    {CommonExpressions::kAlterableStringAt, AlterableStringByArgument},
};
// Codes without a row get ExpressionZero, so their cells can be called like the others.
constexpr auto kExpressions =
    CellsFromRows<kCommonRange, kCommonExpressionCount>(kExpressionRows, Ascending(0), &ExpressionZero);

} // namespace

// A namespace-scope const is private to its file unless declared extern; other files reach the
// table through this pointer.
extern const EventExpressionRoutine* const kCommonExpressions = kExpressions.data();
