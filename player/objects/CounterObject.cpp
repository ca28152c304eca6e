/*
 * Keeps, limits, sizes and draws the number of score, lives and counter objects, and answers
 * events about it. The value is an encoded integer or a double in CounterObject, while Definition
 * gives checked access to the display type, format and images. A new value goes through
 * SetCounterValue or FollowPlayerValue, which ask for a redraw. UpdateCounterSize then works out
 * the size and DisplayCounterObject draws from what it left behind, such as c->shown and the kept
 * digit layout, so sizing must come before drawing. Scores and lives copy their value from the
 * player's entry in the application.
 */
#include "player/objects/CounterObject.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/display/FrameDisplay.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/events/NumberText.h"
#include "player/events/Selection.h"
#include "player/objects/DefinitionSize.h"
#include "player/objects/FontCache.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsText.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace CounterProperty;

namespace {

using F = FrameRunState;
using O = ObjectHeader;

// The definition's bytes as the object sees them.
struct Definition {
    // Borrowed from the object, which must outlive this view; a null pointer goes with size 0.
    const uint8_t* p;
    uint32_t size;
    uint32_t display; // offset of the display data; 0: none (absent, or not inside the block)
    uint32_t values;  // offset of the counter values; 0: none

    uint16_t displayType = 0, format = 0; // read once: every display asks for them
    uint32_t images = 0;

    // An offset is kept only when the whole part it points to fits in the block. Otherwise it
    // stays 0, and u16 and u32 then answer 0 for any field.
    explicit Definition(const O* o)
        : p(o->properties), size(o->properties ? PropertiesSizeOf(o->properties) : 0), display(0), values(0) {
        const uint32_t d = PropertyU16(p, size, kDisplay);
        if (d != 0 && uint64_t(d) + kHeaderSize <= size) display = d;
        const uint32_t v = PropertyU16(p, size, kValues);
        if (v != 0 && uint64_t(v) + kValuesSize <= size) values = v;
        // Read after the display offset is settled, since u16 depends on it.
        displayType = u16(kType);
        format = u16(kFormat);
        // Images listed, never more than the block holds.
        if (display && uint64_t(display) + kImages <= size)
            images = std::min<uint32_t>(u16(kImageCount), (size - display - kImages) / 2);
    }
    uint16_t u16(uint32_t field) const { return display ? PropertyU16(p, size, display + field) : 0; }
    uint32_t u32(uint32_t field) const { return display ? PropertyU32(p, size, display + field) : 0; }
    // Has no test of its own, so call it only when values is not 0.
    int32_t valueAt(uint32_t field) const { return int32_t(PropertyU32(p, size, values + field)); }
    uint16_t type() const { return displayType; }
    uint32_t imageCount() const { return images; }
    // The list holds 16-bit numbers, so image 3 lies 6 bytes into it. An index past the list gives
    // 0, which ImageHeader takes as no image.
    int image(uint32_t i) const { return i < images ? u16(kImages + 2 * i) : 0; }
};

// The size and hot spot of a bank image; false for no such image.
bool ImageHeader(const O* o, int image, ZsImageHeader* header) {
    const ZsImageHeader* h = image > 0 && BankOf(o) ? ZsImageGetHeader(BankOf(o), image) : nullptr;
    if (!h) return false;
    *header = *h;
    return true;
}

// Any kind but score gets the lives, so call it for score and lives objects only. The result
// points into the application record, not at a copy.
int32_t* PlayerValues(const O* o) {
    const AppRecord* app = o->frameRunState ? o->frameRunState->app : nullptr;
    if (!app) return nullptr;
    return o->kind == ObjectKind::kScore ? app->scores : app->lives;
}

// The player's stored value, or null for a player number outside 1 to 4.
int32_t* PlayerValue(const O* o, uint16_t player) {
    // Players count from 1 and the array from 0: player 3 reads values[2].
    int32_t* values = PlayerValues(o);
    if (!values || player < 1 || player > kPlayers) return nullptr;
    return &values[player - 1];
}

// The number as text with the display's format word.
void NumberText(const CounterObject& c, uint32_t format, char (&text)[kNumberTextSize]) {
    if (c.valueType == ValueType::kDouble)
        FormatDouble(text, c.doubleValue, format);
    else
        FormatInteger(text, CounterIntValue(c), format);
}

// The digit image of a character: 0 to 9, minus, plus, decimal point, exponent; -1 for none.
int DigitImageIndex(char c) {
    // The result indexes both the definition's image list and CounterDigits::images, so this order
    // has to match the order of the listed images.
    if (c >= '0' && c <= '9') return c - '0';
    switch (c) {
        case '-': return 10;
        case '+': return 11;
        case '.': return 12;
        case 'e':
        case 'E': return 13;
        default: return -1;
    }
}

// Walks the digit images of the shown number: visit(image, header) for each one drawn.
template <class Visit>
void ForEachDigitImage(O* o, const CounterObject& c, const Definition& d, Visit&& visit) {
    // The slow path for numbers too long to keep: it formats the text and looks up the images
    // again on each call.
    char text[kNumberTextSize];
    NumberText(c, d.format, text);
    for (const char* t = text; *t; ++t) {
        const int index = DigitImageIndex(*t);
        ZsImageHeader header;
        // A character without a picture is left out and takes up no width.
        if (index < 0 || !ImageHeader(o, d.image(uint32_t(index)), &header)) continue;
        visit(d.image(uint32_t(index)), header);
    }
}

bool SameValue(const CounterDigits& k, const CounterObject& c) {
    if (k.valueType != c.valueType) return false;
    if (c.valueType != ValueType::kDouble) return k.storedValue == c.storedValue;
    // Compares the bits, so a NaN equals the same NaN and is not laid out again each time, while
    // 0.0 and -0.0 count as different.
    return std::memcmp(&k.doubleValue, &c.doubleValue, sizeof(double)) == 0;
}

// The shown value laid out with the pictures found; null when the number has more digits than
// are kept.
const CounterDigits* LayOutValue(O* o, CounterObject& c, uint16_t format) {
    // The pictures in k.images must have been looked up already; DigitLayout does that and
    // KeptDigitLayout checks it.
    CounterDigits& k = c.digits;
    // Cleared first, so that giving up midway does not leave a half-written layout marked as
    // valid.
    k.valid = false;
    char text[kNumberTextSize];
    NumberText(c, format, text);
    int count = 0;
    int32_t width = 0, height = 0;
    for (const char* t = text; *t; ++t) {
        const int index = DigitImageIndex(*t);
        const ZsSurface* picture = index >= 0 ? k.images[index] : nullptr;
        if (!picture) continue;
        // Tested before the write, so the array can be filled but not overrun. On null, the sizing
        // and drawing code turns to ForEachDigitImage.
        if (count == CounterDigits::kMaxDigits) return nullptr;
        k.shown[count++] = uint8_t(index);
        // Widths add up and the tallest picture sets the height: 8 by 12, 8 by 12 and 4 by 10 give
        // 20 by 12.
        width += picture->width;
        height = std::max(height, picture->height);
    }
    k.count = uint8_t(count);
    k.width = width, k.height = height;
    k.format = format;
    // Ties the layout to this definition; KeptDigitLayout compares the pointer before it trusts
    // the format kept here.
    k.properties = o->properties;
    k.valueType = c.valueType, k.storedValue = c.storedValue, k.doubleValue = c.doubleValue;
    k.valid = true;
    return &k;
}

// The digit pictures of the shown value, laid out again only when the value, the format or the
// bank's images changed; null when the number has more digits than are kept.
const CounterDigits* DigitLayout(O* o, CounterObject& c, const Definition& d) {
    CounterDigits& k = c.digits;
    ZsInstance* bank = BankOf(o);
    // Read before the pictures are fetched. Should it move during the lookups, the older number is
    // stored and the next call looks them up again.
    const uint64_t generation = ZsImageGeneration();
    // The kept surface pointers belong to the bank, so they are used only while the bank and its
    // image generation are the same.
    if (!k.found || k.generation != generation || k.bank != bank) {
        // Each digit's picture looked up once while the bank's images stay as they are.
        k.found = k.valid = false;
        for (int i = 0; i < kDigitImages; ++i) {
            const int image = d.image(uint32_t(i));
            k.images[i] = image > 0 && bank ? ZsImageGetSurface(bank, image) : nullptr;
        }
        k.bank = bank, k.generation = generation;
        k.found = true;
    }
    if (k.valid && k.format == d.format && SameValue(k, c)) return &k;
    return LayOutValue(o, c, d.format);
}

// The layout of the shown value without reading the definition, while the pictures found for it
// stand (the definition, the bank and its images as they were): a counter is sized twice and
// drawn once for each change of its value. Null when the definition is to be read.
const CounterDigits* KeptDigitLayout(O* o, CounterObject& c) {
    const CounterDigits& k = c.digits;
    // Set by a layout only, so that the definition is one of digits, of the format kept.
    if (k.properties != o->properties || !k.found || k.generation != ZsImageGeneration() ||
        k.bank != BankOf(o))
        return nullptr;
    // Can still be null for a number with too many digits; the caller then reads the definition.
    return k.valid && SameValue(k, c) ? &k : LayOutValue(o, c, k.format);
}

void DrawDigits(const CounterDigits& layout, ZsSurface* surface, const ZsRect& r, uint32_t effect,
                int parameter) {
    // LayOutValue holds count at kMaxDigits or less, so this array is long enough. The whole
    // number goes out as one row.
    const ZsSurface* pictures[CounterDigits::kMaxDigits];
    for (int i = 0; i < layout.count; ++i) pictures[i] = layout.images[layout.shown[i]];
    if (surface) ZsSurfaceBlitRow(pictures, layout.count, surface, r.left, r.top, 1, int(effect), parameter);
}

int64_t Range(const CounterObject& c) {
    // Widened before subtracting: from -2147483648 to 2147483647 the range is 4294967295, too much
    // for 32 bits.
    return int64_t(c.maximum) - c.minimum;
}

// (v - minimum) * length / (maximum - minimum), wide enough for any range; 0 for an empty range.
// Doubles are placed with their own limits.
int64_t Proportion(const CounterObject& c, int64_t length) {
    if (c.valueType == ValueType::kDouble) {
        const double range = c.maximumDouble - c.minimumDouble;
        // Written this way round so that a NaN range is refused along with an empty or reversed
        // one.
        if (!(range > 0)) return 0;
        const double at = (c.doubleValue - c.minimumDouble) * double(length) / range;
        // A NaN fails the test and gives 0. The upper bound is applied before the cast, because
        // converting a double outside the integer's range is undefined.
        return at > 0 ? int64_t(std::min(at, double(length))) : 0;
    }
    if (Range(c) <= 0) return 0;
    // Multiplied before dividing to keep precision: limits 0 to 200, value 50 and length 80 give
    // 50 * 80 / 200 = 20. Unlike the double branch this result is not bounded, so callers clamp
    // it.
    return (int64_t(CounterIntValue(c)) - c.minimum) * length / Range(c);
}

// With limits 0 to 100 and a full length of 40, a value of 150 gives 60, cut to 40. The inner max
// keeps the upper bound from falling below 0, which std::clamp requires.
int32_t BarLength(const CounterObject& c, int32_t full) {
    // An initial value outside the limits (it is not clamped) draws an empty or a full bar.
    return int32_t(std::clamp<int64_t>(Proportion(c, full), 0, std::max(full, 0)));
}

bool Reversed(const Definition& d) {
    // One bit of the format word. UpdateCounterSize shifts the hot spot by it and DrawBar swaps
    // the colours.
    return d.format & 0x0100;
}

ZsTextFont* TextFontOf(O* o, const CounterObject& c, const Definition& d) {
    // A font set at run time wins over the definition's; 0 in ownFont means that none was set.
    return GetObjectFont(c.ownFont ? c.ownFont : d.u16(kFont), InkEffectOf(o) & kInkNonAntialiasedText);
}

constexpr uint32_t kCounterTextFlags = kZsTextSingleLine | kZsTextRight | kZsTextVCentre;

void SetSize(O* o, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
    o->width = width, o->height = height, o->hotSpotX = hotX, o->hotSpotY = hotY;
}

// ---- kind routines

uint32_t CounterDataSize(const uint8_t* properties, uint32_t size) {
    return PlaceObjectBlocks(PropertyU32(properties, size, ObjectProperty::kObjectFlags),
                             sizeof(CounterObject))
        .totalSize;
}

// Declared ahead because creation ends by sizing the new object.
intptr_t UpdateCounterSize(O* o);

// Returns 1 when there is no kind data to fill and 0 when the object is ready. Assigning a fresh
// CounterObject also resets the digit layout, so nothing from an earlier use of the memory is
// taken as kept.
intptr_t CreateCounterObject(O* o, const uint8_t*, ObjectCreateInfo*) {
    auto* c = static_cast<CounterObject*>(KindDataOf(o, sizeof(CounterObject)));
    if (!c) return 1;
    *c = CounterObject{};
    const Definition d(o);
    // A definition without display data leaves the object 1 by 1.
    c->fullWidth = c->fullHeight = 1;
    if (d.display) {
        c->fullWidth = DefinitionSide(int32_t(d.u32(kWidth)));
        c->fullHeight = DefinitionSide(int32_t(d.u32(kHeight)));
        const uint16_t type = d.type();
        if (type == CounterDisplay::kVerticalBar || type == CounterDisplay::kHorizontalBar) {
            c->colour1 = d.u32(kColour1);
            c->colour2 = d.u32(kColour2);
        } else if (type == CounterDisplay::kText) {
            c->colour1 = d.u32(kColour1);
        }
    }
    if (o->kind == ObjectKind::kCounter) {
        if (d.values) {
            c->minimum = d.valueAt(6);
            c->maximum = d.valueAt(10);
            c->storedValue = StoredInt::Encode(d.valueAt(2)); // the initial value is not clamped
        } else {
            c->storedValue = StoredInt::Encode(0);
        }
        // The double limits start as copies, so a counter that turns to doubles later keeps its
        // range.
        c->minimumDouble = c->minimum, c->maximumDouble = c->maximum;
    } else {
        // A player number outside 1 to 4 follows no player and shows 0.
        const uint16_t player = d.u16(kPlayer);
        const int32_t* value = PlayerValue(o, player);
        c->player = value ? player : 0;
        c->minimum = o->kind == ObjectKind::kScore ? -kScoreLimit : 0;
        c->maximum = kScoreLimit;
        // The player's entry is already in encoded form and is copied as it is; a plain 0 has to
        // be encoded.
        c->storedValue = value ? *value : StoredInt::Encode(0);
    }
    c->valueType = ValueType::kInteger;
    // No picture chosen yet: DisplayCounterObject draws one only from 0 up.
    c->shown = -1;
    SetSize(o, c->fullWidth, c->fullHeight, 0, 0);
    UpdateCounterSize(o);
    return 0;
}

void DestroyCounterObject(O* o, int) {
    CounterObject* c = CounterOf(o);
    if (!c) return;
    // Only the font made for this object is given up; the definition's font is not touched.
    ReleaseBankFont(BankOf(o), c->ownFont);
    c->ownFont = 0;
}

// Sets size and hot spot from the value and, for bars and counter pictures, c->shown for the
// drawing. Digits and text put the hot spot at the lower right corner, so a number grows to the
// left as it gains digits. The result is 1 on every path.
intptr_t UpdateCounterSize(O* o) {
    CounterObject* c = CounterOf(o);
    if (!c) return 1;
    // A kept layout exists only for a digit display, so the type need not be checked here.
    if (const CounterDigits* kept = KeptDigitLayout(o, *c)) {
        SetSize(o, kept->width, kept->height, kept->width, kept->height);
        return 1;
    }
    const Definition d(o);
    switch (d.type()) {
        case CounterDisplay::kDigits: {
            int32_t width = 0, height = 0;
            if (const CounterDigits* layout = DigitLayout(o, *c, d)) {
                width = layout->width, height = layout->height;
            } else {
                // Too many digits to keep: the same sums are taken straight from the image
                // headers.
                ForEachDigitImage(o, *c, d, [&](int, const ZsImageHeader& h) {
                    width += h.width;
                    height = std::max(height, h.height);
                });
            }
            SetSize(o, width, height, width, height);
            break;
        }
        case CounterDisplay::kHorizontalBar: {
            // The length is kept in c->shown, from which DrawBar works out the gradient.
            const int32_t length = c->shown = BarLength(*c, c->fullWidth);
            // Reversed, a bar of 30 out of 100 gets the hot spot -70, so its right edge stays in
            // place while the left one moves. The vertical bar does the same with its height.
            SetSize(o, length, c->fullHeight, Reversed(d) ? length - c->fullWidth : 0, 0);
            break;
        }
        case CounterDisplay::kVerticalBar: {
            const int32_t length = c->shown = BarLength(*c, c->fullHeight);
            SetSize(o, c->fullWidth, length, 0, Reversed(d) ? length - c->fullHeight : 0);
            break;
        }
        case CounterDisplay::kImages: {
            const uint32_t count = d.imageCount();
            SetSize(o, c->fullWidth, c->fullHeight, 0, 0);
            ZsImageHeader h;
            if (o->kind == ObjectKind::kLives) {
                // Only the low 16 bits count, so 65537 shows as 1. The drawing code masks in the
                // same way, which keeps size and picture count in step.
                const uint32_t n = uint32_t(CounterIntValue(*c)) & 0xFFFF;
                if (n == 0 || !ImageHeader(o, d.image(0), &h)) break;
                const int64_t w = h.width, rowWidth = int64_t(n) * w;
                if (rowWidth <= c->fullWidth) {
                    SetSize(o, int32_t(rowWidth), h.height, 0, 0);
                } else {
                    // Rows are rounded up: at full width 100 and picture width 30, 3 fit in a row
                    // and 7 lives need (7 + 3 - 1) / 3 = 3 rows. The two max calls keep both
                    // divisors at 1 or more.
                    const int64_t perRow = std::max<int64_t>(1, c->fullWidth / std::max<int64_t>(w, 1));
                    const int64_t rows = (n + perRow - 1) / perRow;
                    SetSize(o, c->fullWidth, int32_t(std::min<int64_t>(rows * h.height, INT32_MAX)), 0, 0);
                }
                break;
            }
            // No images: nothing to show. Else the index stays within the images listed.
            if (count == 0) break;
            // The length is count - 1, so the minimum shows the first picture and the maximum the
            // last: 5 pictures over 0 to 100 at value 50 give 50 * 4 / 100 = 2, the third. A count
            // of 0 must be turned away first, because count - 1 is unsigned.
            const int64_t index = std::clamp<int64_t>(Proportion(*c, int64_t(count) - 1), 0, count - 1);
            c->shown = int32_t(index);
            if (!ImageHeader(o, d.image(uint32_t(index)), &h)) break;
            // The full size follows the picture, so if a later one cannot be read the object keeps
            // the size of the last one shown.
            c->fullWidth = h.width, c->fullHeight = h.height;
            SetSize(o, h.width, h.height, h.hotX, h.hotY);
            break;
        }
        case CounterDisplay::kText: {
            SetSize(o, c->fullWidth, c->fullHeight, 0, 0);
            // Without a surface the text is not measured and the full size stands.
            if (!ZsWindowGetSurface(WindowOf(o))) break;
            char text[kNumberTextSize];
            NumberText(*c, d.format, text);
            ZsRect r{o->rectangle.left, o->rectangle.top, o->rectangle.left + c->fullWidth,
                     o->rectangle.top + c->fullHeight};
            // Measures only: there is no target surface, and the rectangle comes back fitted to
            // the text. The height then never drops below the full height, while the width is
            // taken as measured.
            ZsSurfaceDrawText(nullptr, text, -1, &r, kCounterTextFlags | kZsTextMeasure, 0,
                              TextFontOf(o, *c, d), 0, 0);
            const int32_t width = r.right - r.left, height = std::max(c->fullHeight, r.bottom - r.top);
            SetSize(o, width, height, width, height);
            break;
        }
        // A type not handled above still gets a size, 1 by 1.
        default: SetSize(o, 1, 1, 0, 0); break;
    }
    return 1;
}

// A byte of the gradient's end colour: c1 + (c2 - c1) * length / full, per byte.
uint32_t GradientEnd(uint32_t c1, uint32_t c2, int32_t length, int32_t full) {
    // Avoids a division by zero for a bar without length.
    if (full == 0) return c1;
    uint32_t end = 0;
    // Goes through the three low bytes and leaves the top byte 0. Bytes 0 and 200 with length 25
    // of 100 give 0 + 200 * 25 / 100 = 50.
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t a = c1 >> shift & 0xFF, b = c2 >> shift & 0xFF;
        end |= uint32_t(std::clamp<int64_t>(a + (b - a) * length / full, 0, 255)) << shift;
    }
    return end;
}

// Low byte first whatever the machine's own order, as the shape record is read as stored bytes.
void StoreU16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8);
}
void StoreU32(uint8_t* at, uint32_t v) {
    StoreU16(at, uint16_t(v)), StoreU16(at + 2, uint16_t(v >> 16));
}

void DrawBar(O* o, const CounterObject& c, const Definition& d, ZsSurface* surface, const ObjectRect& r,
             bool horizontal) {
    // The bar's fill record keeps the fill type at its start; the shape drawn is a rectangle of
    // that fill in the counter's colours.
    const uint16_t fill = d.u16(kFillType);
    uint32_t first = c.colour1, second = c.colour2;
    // The end colour is the one the full bar has at the present length, so a half bar stops
    // halfway between the colours and the shades stay put as the value moves. Reversed, the two
    // ends trade places.
    if (fill == 2) {
        const int32_t full = horizontal ? c.fullWidth : c.fullHeight;
        const uint32_t end = GradientEnd(c.colour1, c.colour2, c.shown, full);
        first = Reversed(d) ? end : c.colour1;
        second = Reversed(d) ? c.colour1 : end;
    }
    // A shape record built on the stack. The offsets below must match what DrawShapeBackdrop
    // reads, and bytes not written stay 0.
    uint8_t shape[22] = {};
    StoreU16(shape + 6, 2);
    StoreU16(shape + 8, fill);
    StoreU32(shape + 10, first);
    StoreU32(shape + 14, second);
    StoreU32(shape + 18, d.u32(kFillDirection));
    const uint32_t ink = InkEffectOf(o);
    // The ink word is taken apart here: the low 16 bits are the effect, and bits 28 and 29 are
    // passed as separate switches.
    DrawShapeBackdrop(surface, BankOf(o), shape, sizeof shape, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, (ink >> 28) & 1, int(ink & 0xFFFF), InkParameterOf(o),
                      (ink >> 29) & 1);
}

// A digit or picture drawn onto the surface being drawn (the display while sprites are drawn,
// the background when the counter is drawn with the frame), as text and bars are. Pasting into
// the background instead left the old digits or lives behind whenever the counter got
// narrower, and damaged the display again while it was being made, so that it was made twice.
void DrawImage(O* o, ZsWindow* window, int image, int x, int y, uint32_t effect, int parameter) {
    // A missing surface, bank or picture means that nothing is drawn, without an error.
    ZsSurface* surface = ZsWindowGetSurface(window);
    const ZsSurface* picture = image > 0 && BankOf(o) ? ZsImageGetSurface(BankOf(o), image) : nullptr;
    if (surface && picture) ZsSurfaceBlit(picture, surface, x, y, 1, int(effect), parameter, 0);
}

// Its sprite is marked as drawing only through the library's clipped drawing and changing no
// sprite (player/display/ObjectDisplay.cpp): what this draws must keep to that.
intptr_t DisplayCounterObject(O* o) {
    // Draws inside the rectangle that sizing led to and does not work out the size again.
    CounterObject* c = CounterOf(o);
    ZsWindow* window = WindowOf(o);
    if (!c || !window) return 0;
    ZsRect r{o->rectangle.left, o->rectangle.top, o->rectangle.right, o->rectangle.bottom};
    const uint32_t ink = InkEffectOf(o);
    const uint32_t effect = ink & 0xFFFF;
    const int parameter = InkParameterOf(o);
    if (const CounterDigits* kept = KeptDigitLayout(o, *c)) {
        DrawDigits(*kept, ZsWindowGetSurface(window), r, effect, parameter);
        // This path returns early, so it has to invalidate the rectangle itself.
        ZsWindowInvalidate(window, &r);
        return 0;
    }
    const Definition d(o);
    switch (d.type()) {
        case CounterDisplay::kDigits: {
            if (const CounterDigits* layout = DigitLayout(o, *c, d)) {
                DrawDigits(*layout, ZsWindowGetSurface(window), r, effect, parameter);
                break;
            }
            // The number did not fit a kept layout, so its pictures are drawn one by one, each
            // starting where the last ended.
            int32_t x = r.left;
            ForEachDigitImage(o, *c, d, [&](int image, const ZsImageHeader& h) {
                DrawImage(o, window, image, x, r.top, effect, parameter);
                x += h.width;
            });
            break;
        }
        case CounterDisplay::kImages: {
            if (d.imageCount() == 0) break;
            if (o->kind != ObjectKind::kLives) {
                if (c->shown >= 0)
                    DrawImage(o, window, d.image(uint32_t(c->shown)), r.left, r.top, effect, parameter);
                break;
            }
            ZsImageHeader h;
            const int image = d.image(0);
            // A picture without width or height is refused, since the loops below could then fail
            // to advance.
            if (!ImageHeader(o, image, &h) || h.width <= 0 || h.height <= 0) break;
            uint32_t left = uint32_t(CounterIntValue(*c)) & 0xFFFF;
            // Whole pictures only, row by row from the top left, until the lives run out or the
            // rectangle is full. The 64-bit positions keep the additions from overflowing.
            for (int64_t y = r.top; left > 0 && y + h.height <= r.bottom; y += h.height)
                for (int64_t x = r.left; left > 0 && x + h.width <= r.right; x += h.width, --left)
                    DrawImage(o, window, image, int(x), int(y), effect, parameter);
            break;
        }
        case CounterDisplay::kText: {
            ZsSurface* surface = ZsWindowGetSurface(window);
            if (!surface || r.bottom <= r.top) break;
            char text[kNumberTextSize];
            NumberText(*c, d.format, text);
            const int drawn = ZsSurfaceDrawText(surface, text, -1, &r, kCounterTextFlags, c->colour1,
                                                TextFontOf(o, *c, d), int(effect), parameter);
            // The area to invalidate is fitted to the height of the text drawn.
            if (drawn) r.bottom = r.top + drawn;
            break;
        }
        case CounterDisplay::kHorizontalBar:
        case CounterDisplay::kVerticalBar:
            if (ZsSurface* surface = ZsWindowGetSurface(window);
                surface && r.right > r.left && r.bottom > r.top)
                DrawBar(o, *c, d, surface, o->rectangle, d.type() == CounterDisplay::kHorizontalBar);
            break;
        default: break;
    }
    ZsWindowInvalidate(window, &r);
    return 0;
}

// A score or lives object takes its player's stored value; false when it held it already.
bool FollowPlayerValue(O* o, CounterObject* c, int32_t stored) {
    // The type is compared as well, so an object that had turned to doubles goes back to the
    // player's integer even if the old integer matches.
    if (c->valueType == ValueType::kInteger && c->storedValue == stored) return false;
    c->valueType = ValueType::kInteger;
    c->storedValue = stored;
    RedrawObject(o);
    return true;
}

// Scores and lives follow their player's value: a change made outside the player actions is
// shown at once too.
intptr_t HandlePlayerCounter(O* o) {
    // Polls the player's entry: 2 when the object took a new value, 0 when nothing changed or it
    // follows no player.
    CounterObject* c = CounterOf(o);
    if (!c || c->player == 0) return 0;
    const int32_t* value = PlayerValue(o, c->player);
    return value && FollowPlayerValue(o, c, *value) ? 2 : 0;
}

// A plain counter follows no player, so it has a null where score and lives have
// HandlePlayerCounter.
constexpr ObjectKindRoutines kCounterRow = {CounterDataSize, CreateCounterObject, DestroyCounterObject,
                                            nullptr,         UpdateCounterSize,   DisplayCounterObject};
constexpr ObjectKindRoutines kPlayerCounterRow = {CounterDataSize,      CreateCounterObject,
                                                  DestroyCounterObject, HandlePlayerCounter,
                                                  UpdateCounterSize,    DisplayCounterObject};

// ---- event routines

ValueRecord PromotedParameter(O* o, CounterObject* c, ValueRecord value) {
    // Brings parameter and counter to one type before they are used together. Adding 0.5 to an
    // integer counter of 7 first makes it 7.0, and the sum is 7.5. An integer parameter does not
    // turn a double counter back.
    if (c->valueType == ValueType::kDouble && value.type == ValueType::kInteger)
        return DoubleValue(value.integer);
    if (c->valueType == ValueType::kInteger && value.type == ValueType::kDouble) {
        // The counter holds doubles from now on.
        c->doubleValue = double(StoredInt::Decode(c->storedValue));
        c->valueType = ValueType::kDouble;
        RedrawObject(o);
    }
    return value;
}

ValueRecord ValueParameter(F* f, EventAction* a) {
    return LoadValue(ReadValueParameter(f, ActionParameter(a, 0)));
}

// Wraps a Body so that it gets a non-null object and counter. Without either the action does
// nothing, and its parameter is not evaluated.
template <void (*Body)(F*, EventAction*, O*, CounterObject*)> void OnCounter(F* f, EventAction* a) {
    O* o = GetActionObject(f, a);
    if (CounterObject* c = o ? CounterOf(o) : nullptr) Body(f, a, o, c);
}

void SetValueAction(F* f, EventAction* a, O* o, CounterObject* c) {
    // The argument is complete before the call begins, so SetCounterValue already sees the type
    // left by a promotion.
    SetCounterValue(o, PromotedParameter(o, c, ValueParameter(f, a)));
}

// Sum or difference; a double on either side makes both doubles, integers wrap.
ValueRecord Combined(const ValueRecord& a, const ValueRecord& b, bool subtract) {
    if (a.type == ValueType::kInteger && b.type == ValueType::kInteger) {
        // Done unsigned, because signed overflow is undefined: 2147483647 + 1 becomes -2147483648,
        // which SetCounterValue then brings within the limits.
        const uint32_t x = uint32_t(a.integer), y = uint32_t(b.integer);
        return IntegerValue(int32_t(subtract ? x - y : x + y));
    }
    const double x = ValueToDouble(a), y = ValueToDouble(b);
    return DoubleValue(subtract ? x - y : x + y);
}

template <bool Subtract> void AddAction(F* f, EventAction* a, O* o, CounterObject* c) {
    // Must come before CounterValue reads the counter, since it may turn the counter to doubles.
    const ValueRecord change = PromotedParameter(o, c, ValueParameter(f, a));
    SetCounterValue(o, Combined(CounterValue(*c), change, Subtract));
}

template <bool Maximum> void SetLimitAction(F* f, EventAction* a, O* o, CounterObject* c) {
    // The limit is stored for both types and does not promote the counter: 2.5 holds in full for
    // doubles, while the integer limit gets its conversion.
    const ValueRecord limit = ValueParameter(f, a);
    (Maximum ? c->maximum : c->minimum) = ValueToInt(limit);
    (Maximum ? c->maximumDouble : c->minimumDouble) = ValueToDouble(limit);
    // Setting the present value again clamps it to the new limit: a value of 80 becomes 50 when
    // the maximum is set to 50.
    SetCounterValue(o, CounterValue(*c));
}

template <bool Second> void SetColourAction(F* f, EventAction* a, O* o, CounterObject* c) {
    (Second ? c->colour2 : c->colour1) = ColourParameter(f, ActionParameter(a, 0));
    RedrawObject(o);
}

int CompareCounter(F* f, EventCondition* condition, intptr_t) {
    if (ParameterCount(condition) < 1) return 0;
    EventParameter* p = FirstParameter(condition);
    // The first word of the parameter is the comparison code. The value to compare with is
    // evaluated inside the filter, anew for each counter tested.
    const int code = ParameterU16(p, 0);
    return FilterSelection(f, condition, Negation::kIgnored, [&](O* o) {
        CounterObject* c = CounterOf(o);
        if (!c) return false;
        const ValueRecord value = CounterValue(*c);
        return CompareValueRecords(value, LoadValue(ReadValueParameter(f, p)), code) != 0;
    });
}

O* TokenObject(F* f) {
    return GetConditionObject(f, TokenReference(f->tokenPointer));
}

// Read is fixed at compile time, so one body serves all the counter expressions. An object that is
// missing or is no counter answers integer 0.
template <ValueRecord (*Read)(const CounterObject&)> void CounterExpression(F* f) {
    O* o = TokenObject(f);
    CounterObject* c = o ? CounterOf(o) : nullptr;
    *CurrentValue(f) = c ? Read(*c) : IntegerValue(0);
}
ValueRecord MinimumOf(const CounterObject& c) {
    // Answers in the type the counter holds now, so value and limits can be compared like with
    // like.
    return c.valueType == ValueType::kDouble ? DoubleValue(c.minimumDouble) : IntegerValue(c.minimum);
}
ValueRecord MaximumOf(const CounterObject& c) {
    return c.valueType == ValueType::kDouble ? DoubleValue(c.maximumDouble) : IntegerValue(c.maximum);
}
ValueRecord Colour1Of(const CounterObject& c) {
    return IntegerValue(int32_t(c.colour1));
}
ValueRecord Colour2Of(const CounterObject& c) {
    return IntegerValue(int32_t(c.colour2));
}

constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {CounterConditions::kCompareValue, {CompareCounter, CompareCounter}}};
// Sized by the counter kind's counts. Score and lives point at these same arrays, so their own
// counts must not be larger. Cell 0 is code -81 and later cells go downward.
constexpr auto kConditions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kCounter - 2].conditions>(kConditionRows, Descending(-81));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {CounterActions::kSet, OnCounter<SetValueAction>},
    {CounterActions::kAdd, OnCounter<AddAction<false>>},
    {CounterActions::kSubtract, OnCounter<AddAction<true>>},
    {CounterActions::kSetMinimum, OnCounter<SetLimitAction<false>>},
    {CounterActions::kSetMaximum, OnCounter<SetLimitAction<true>>},
    {CounterActions::kSetColour1, OnCounter<SetColourAction<false>>},
    {CounterActions::kSetColour2, OnCounter<SetColourAction<true>>},
};
// Cell 0 is code 80. A new action needs a row above and a count that covers its code.
constexpr auto kActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kCounter - 2].actions>(kActionRows, Ascending(80));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {CounterExpressions::kValue, CounterExpression<CounterValue>},
    {CounterExpressions::kMinimum, CounterExpression<MinimumOf>},
    {CounterExpressions::kMaximum, CounterExpression<MaximumOf>},
    {CounterExpressions::kColour1, CounterExpression<Colour1Of>},
    {CounterExpressions::kColour2, CounterExpression<Colour2Of>},
};
constexpr auto kExpressions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kCounter - 2].expressions>(kExpressionRows, Ascending(80));

} // namespace

// Here player counts from 0, while c->player counts from 1 and keeps 0 for none: player 2 matches
// objects that hold 3. The value must be in encoded form, as it is stored unchanged. A null frame
// or table ends the loop at once.
void UpdatePlayerCounters(FrameRunState* f, int player, int16_t kind, int32_t stored) {
    for (int32_t n = 0; f && f->objectTable && n < f->maxObjects; ++n) {
        O* o = f->objectTable[n].object;
        CounterObject* c = o && o->creationId && o->kind == kind ? CounterOf(o) : nullptr;
        if (c && c->player == player + 1) FollowPlayerValue(o, c, stored);
    }
}

int32_t CounterIntValue(const CounterObject& c) {
    return c.valueType == ValueType::kDouble ? DoubleToInt32(c.doubleValue)
                                             : StoredInt::Decode(c.storedValue);
}

ValueRecord CounterValue(const CounterObject& c) {
    return c.valueType == ValueType::kDouble ? DoubleValue(c.doubleValue) : IntegerValue(CounterIntValue(c));
}

// Converts the value to the type the counter holds and never changes that type, so a caller that
// wants to keep a fraction promotes the counter first, as PromotedParameter does.
void SetCounterValue(ObjectHeader* o, const ValueRecord& value) {
    CounterObject* c = CounterOf(o);
    if (!c) return;
    if (c->valueType == ValueType::kDouble) {
        // The minimum is applied first, so with crossed limits the maximum wins: minimum 10 and
        // maximum 5 give 5. std::clamp would be undefined there.
        const double v = std::min(std::max(ValueToDouble(value), c->minimumDouble), c->maximumDouble);
        if (v == c->doubleValue) return;
        c->doubleValue = v;
    } else {
        const int32_t v = std::min(std::max(ValueToInt(value), c->minimum), c->maximum);
        // Compared in encoded form, and an unchanged value causes no redraw.
        if (StoredInt::Encode(v) == c->storedValue) return;
        c->storedValue = StoredInt::Encode(v);
    }
    RedrawObject(o);
}

void GetCounterFont(ObjectHeader* o, ObjectFontRecord* font) {
    CounterObject* c = CounterOf(o);
    // The object's own font comes first, then the definition's; an object that is no counter asks
    // for font 0.
    const int32_t number = c ? (c->ownFont ? c->ownFont : Definition(o).u16(kFont)) : 0;
    BankFontRecord(number, font);
}

void SetCounterFont(ObjectHeader* o, const ObjectFontRecord& font, const ObjectRect* newSize) {
    CounterObject* c = CounterOf(o);
    // Digits, bars and pictures use no font, so the call is ignored for them.
    if (!c || Definition(o).type() != CounterDisplay::kText) return;
    // Passed by address, so that the own font number and the full size can be updated in place.
    SetOwnFont(o, font, newSize, &c->ownFont, &c->fullWidth, &c->fullHeight);
}

// Null means that the kind is not one of the three handled here.
const ObjectKindRoutines* CounterKindRow(int32_t kind) {
    if (kind == ObjectKind::kCounter) return &kCounterRow;
    if (kind == ObjectKind::kScore || kind == ObjectKind::kLives) return &kPlayerCounterRow;
    return nullptr;
}

// A const at namespace scope has internal linkage by default; extern makes these three visible to
// other files. They share the routine arrays and differ only in their counts.
extern const BuiltInKindRoutines kScoreObjectRoutines = {
    {kConditions.data(), kActions.data(), kExpressions.data(), kBuiltInOwnCounts[ObjectKind::kScore - 2]},
    nullptr};
extern const BuiltInKindRoutines kLivesObjectRoutines = {
    {kConditions.data(), kActions.data(), kExpressions.data(), kBuiltInOwnCounts[ObjectKind::kLives - 2]},
    nullptr};
extern const BuiltInKindRoutines kCounterObjectRoutines = {
    {kConditions.data(), kActions.data(), kExpressions.data(), kBuiltInOwnCounts[ObjectKind::kCounter - 2]},
    nullptr};
