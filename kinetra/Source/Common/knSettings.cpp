/*
 * Reads, checks and repairs the stored settings record, routes failed checks to a replaceable
 * report handler, and serves the counted heap. Reading does not judge values: knValidateSettings
 * names problems as bits, and knRepairSettings adjusts only the counts and the table fields. A
 * failed check goes through knCheckFailed or knMessageFailed, which format a text, ask the
 * installed handler and end the process only on a halt answer. knAlloc and knFree share the
 * running total in kn_byteCount and use the same checks for their own preconditions.
 */
#include "Common/knSettings.h"

#include "base/ByteStream.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const kn_unit = "Source\\Common\\knSettings";

std::int32_t kn_byteCount = 0;

bool knReadSettings(const std::uint8_t* bytes, std::size_t size, knWorldSettings* out) {
    if (!out) return false;
    ByteReader in(bytes, size);
    std::uint32_t words[kn_settingsSize / 4];
    for (std::uint32_t& word : words) word = in.u32();
    // The reader's state is tested once, after all the reads and before the copy, so a failed read
    // leaves the caller's record untouched.
    if (!in.ok()) return false;
    // Every field is four bytes, so the record is the 21 words in order.
    std::memcpy(out, words, kn_settingsSize);
    return true;
}

static bool IsPowerOfTwo(std::int32_t x) {
    // Clearing the lowest set bit of a power of two leaves zero: 8 & 7 is 0, while 12 & 11 is 8.
    // The sign test is needed because zero would pass the bit test.
    return x > 0 && (x & (x - 1)) == 0;
}

std::uint32_t knValidateSettings(const knWorldSettings& s) {
    std::uint32_t problems = 0;
    if (s.kn_maxPolygonVertices <= 0 || s.kn_maxProxies <= 0 || s.kn_maxPairs <= 0 ||
        s.kn_maxTOIContactsPerIsland <= 0 || s.kn_maxTOIJointsPerIsland <= 0 || s.kn_tableCapacity <= 0)
        problems |= e_settingsCapacity;
    if (s.kn_maxProxies > kn_proxyLimit) problems |= e_settingsProxyLimit;
    if (s.kn_maxPairs > kn_pairLimit) problems |= e_settingsPairLimit;
    if (!IsPowerOfTwo(s.kn_tableCapacity) || s.kn_tableCapacity < s.kn_maxPairs ||
        s.kn_tableCapacity > kn_tableLimit)
        problems |= e_settingsTableCapacity;
    if (s.kn_tableMask != s.kn_tableCapacity - 1) problems |= e_settingsTableMask;
    // The comparison is exact, so a stored square that was rounded differently from this product
    // is reported as well.
    if (s.kn_maxLinearVelocitySquared != s.kn_maxLinearVelocity * s.kn_maxLinearVelocity ||
        s.kn_maxAngularVelocitySquared != s.kn_maxAngularVelocity * s.kn_maxAngularVelocity)
        problems |= e_settingsSquares;
    const float tolerances[] = {s.kn_linearSlop,
                                s.kn_angularSlop,
                                s.kn_toiSlop,
                                s.kn_velocityThreshold,
                                s.kn_maxLinearCorrection,
                                s.kn_maxAngularCorrection,
                                s.kn_maxLinearVelocity,
                                s.kn_maxAngularVelocity,
                                s.kn_contactBaumgarte,
                                s.kn_timeToSleep,
                                s.kn_linearSleepTolerance,
                                s.kn_angularSleepTolerance,
                                s.kn_maxLinearVelocitySquared,
                                s.kn_maxAngularVelocitySquared};
    // The negated comparison is true for NaN as well as for negative values; positive infinity
    // passes it and is caught by isfinite.
    for (float t : tolerances)
        if (!(t >= 0.0f) || !std::isfinite(t)) problems |= e_settingsTolerance;
    return problems;
}

void knRepairSettings(knWorldSettings* s) {
    auto clampCount = [](std::int32_t& v, std::int32_t hi) {
        if (v < 1) v = 1;
        if (v > hi) v = hi;
    };
    clampCount(s->kn_maxPolygonVertices, 0x7FFFFFFF);
    clampCount(s->kn_maxProxies, kn_proxyLimit);
    // The pair count must be in range before the table is sized from it below.
    clampCount(s->kn_maxPairs, kn_pairLimit);
    clampCount(s->kn_maxTOIContactsPerIsland, 0x7FFFFFFF);
    clampCount(s->kn_maxTOIJointsPerIsland, 0x7FFFFFFF);
    std::int32_t capacity = 1;
    // The larger of the two counts is rounded up to a power of two, so 3000 gives 4096 and a mask
    // of 4095. Pairs are at most 65535 by now, so stopping at 65536 still leaves room for them and
    // keeps the shift from overflowing.
    std::int32_t wanted = s->kn_tableCapacity > s->kn_maxPairs ? s->kn_tableCapacity : s->kn_maxPairs;
    while (capacity < wanted && capacity < kn_tableLimit) capacity <<= 1;
    s->kn_tableCapacity = capacity;
    s->kn_tableMask = capacity - 1;
}

// ---------------------------------------------------------------------------------------------

// The caption and the text on one line, as a box without a display reports itself.
static knReportAnswer DefaultReportHandler(const char* text) {
    std::fprintf(stderr, "%s: ", kn_reportCaption);
    for (const char* c = text; *c; ++c) std::fputc(*c == '\n' || *c == '\r' ? ' ' : *c, stderr);
    std::fputc('\n', stderr);
    return e_reportContinue;
}

// Never null: it starts as the default and knSetReportHandler replaces null with it, so the report
// functions call it without a test.
static knReportHandler s_reportHandler = DefaultReportHandler;

knReportHandler knSetReportHandler(knReportHandler handler) {
    knReportHandler previous = s_reportHandler;
    s_reportHandler = handler ? handler : DefaultReportHandler;
    return previous;
}

bool knReportAssertion(const char* expression, const char* file, std::int32_t line) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Assertion Failed at: %s\n\nFile %s\nLine %d\n\nPress OK to continue or Cancel to Halt the "
                  "Program.",
                  expression, file, int(line));
    return s_reportHandler(text) == e_reportHalt;
}

bool knReportMessage(const char* text) {
    char box[256];
    std::snprintf(box, sizeof box, "%s\n\nPress OK to continue or Cancel to Halt the Program.", text);
    return s_reportHandler(box) == e_reportHalt;
}

bool knCheckFailed(const char* expression, const char* file, int line) {
    // _Exit skips static destructors and atexit handlers, so no engine teardown runs after a halt.
    if (knReportAssertion(expression, file, line)) std::_Exit(kn_haltExitCode);
    return false;
}

bool knMessageFailed(const char* text) {
    if (knReportMessage(text)) std::_Exit(kn_haltExitCode);
    return false;
}

// ---------------------------------------------------------------------------------------------

void* knAlloc(std::int32_t size) {
    // The upper bound leaves room for the header, so the sum below cannot overflow. A size of zero
    // is allowed and still yields a block, made of the header alone.
    if (!knAssertText(size >= 0 && size <= 0x7FFFFFFF - kn_allocHeaderSize, "size >= 0")) return nullptr;
    std::int32_t total = size + kn_allocHeaderSize;
    auto* block = static_cast<unsigned char*>(std::malloc(std::size_t(total)));
    if (!knAssertText(block != nullptr, "mem != NULL")) return nullptr;
    // The header stores the total, not the requested size, so that knFree subtracts exactly what
    // was added: a request for 100 bytes counts as 116 both ways.
    std::memcpy(block, &total, sizeof total);
    kn_byteCount += total;
    return block + kn_allocHeaderSize;
}

void knFree(void* mem) {
    if (!mem) return;
    // Steps back over the header, so the pointer must be one that knAlloc returned.
    unsigned char* block = static_cast<unsigned char*>(mem) - kn_allocHeaderSize;
    std::int32_t size;
    std::memcpy(&size, block, sizeof size);
    knAssert(kn_byteCount >= size);
    kn_byteCount -= size;
    std::free(block);
}
