#pragma once
// Definitions and events of the counter, score, lives and text objects, for the application
// writer and the event assembler:
//
//   CounterSpec c{.display = 3, .width = 200, .height = 10, .initial = 25, .maximum = 100};
//   DefinitionSpec d{.number = 1, .kind = 7, .properties = CounterBody(c)};
//   Group().action(CounterDoes(1, CounterActions::kAdd).param(Expr("5")))
//   CounterExpr(1) is the counter's value in an expression.
#include "player/runtime/EventCodes.h"
#include "tests/support/AppWriter.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

// A counter, score or lives definition: display data, then (counters) the values.
struct CounterSpec {
    uint16_t display = 1; // 1 digits, 2 vertical bar, 3 horizontal bar, 4 images, 5 text
    int32_t width = 1, height = 1;
    uint16_t player = 1;
    uint16_t format = 0; // number format word; 0x0100 reverses bars
    uint16_t font = 0;
    std::vector<uint16_t> images = {}; // digits: 0 to 9, minus, plus, point, exponent
    uint16_t fill = 1;            // bars: 1 solid, 2 gradient
    uint32_t colour1 = 0, colour2 = 0;
    uint32_t fillDirection = 0;
    int32_t initial = 0, minimum = 0, maximum = 100;
    bool values = true;            // a counter values block
    uint32_t objectFlags = 0x0200; // a sprite block
    uint32_t inkEffect = 0;
};
Bytes CounterBody(const CounterSpec& spec);

struct ParagraphSpec {
    uint16_t font = 0;
    uint16_t flags =
        0; // alignment: 0x01 centre, 0x02 right, 0x04 vertical centre, 0x08 bottom, 0x20 single line
    uint32_t colour = 0;
    std::string text = {};
};
struct TextSpec {
    int32_t width = 100, height = 20;
    std::vector<ParagraphSpec> paragraphs = {};
    uint32_t objectFlags = 0x0200;
};
Bytes TextBody(const TextSpec& spec);

inline constexpr int16_t kTextKind = 3, kScoreKind = 5, kLivesKind = 6, kCounterKind = 7;

// A counter action with one expression parameter, and the counter's comparison condition.
Element CounterDoes(uint16_t objectInfo, int16_t code, std::string_view infix);
Element CounterIs(uint16_t objectInfo, CompareCode code, std::string_view infix);
// $7.80[oi] and its siblings: value, minimum, maximum, colours (80 to 84).
std::string CounterExpr(uint16_t objectInfo, int16_t code = 80);
Element TextDoes(uint16_t objectInfo, int16_t code);
std::string TextExpr(uint16_t objectInfo, int16_t code);

} // namespace zrtest
