#pragma once
// The engine's run-time settings record, its report boxes and its counted heap.
//
// Every limit and tolerance of the engine is read at run time from one knWorldSettings record
// that the physics object owns; nothing is a compile-time constant. The record is a stored
// format (it is copied out of the object's stored data), so its field offsets are fixed.
#include <cstddef>
#include <cstdint>

struct knWorldSettings {
    std::int32_t kn_maxPolygonVertices;
    std::int32_t kn_maxProxies;
    std::int32_t kn_maxPairs;
    float kn_linearSlop;
    float kn_angularSlop;
    float kn_toiSlop;
    std::int32_t kn_maxTOIContactsPerIsland;
    std::int32_t kn_maxTOIJointsPerIsland;
    float kn_velocityThreshold;
    float kn_maxLinearCorrection;
    float kn_maxAngularCorrection;
    float kn_maxLinearVelocity;
    float kn_maxLinearVelocitySquared;
    float kn_maxAngularVelocity;
    float kn_maxAngularVelocitySquared;
    float kn_contactBaumgarte;
    float kn_timeToSleep;
    float kn_linearSleepTolerance;
    float kn_angularSleepTolerance;
    std::int32_t kn_tableCapacity;
    std::int32_t kn_tableMask;
};
static_assert(sizeof(knWorldSettings) == 84);
static_assert(offsetof(knWorldSettings, kn_linearSlop) == 12);
static_assert(offsetof(knWorldSettings, kn_maxTOIContactsPerIsland) == 24);
static_assert(offsetof(knWorldSettings, kn_velocityThreshold) == 32);
static_assert(offsetof(knWorldSettings, kn_contactBaumgarte) == 60);
static_assert(offsetof(knWorldSettings, kn_tableCapacity) == 76);
static_assert(offsetof(knWorldSettings, kn_tableMask) == 80);

constexpr std::size_t kn_settingsSize = 84;

// Limits that follow from the 16-bit proxy, bound and pair indices.
constexpr std::int32_t kn_proxyLimit = 32768;
constexpr std::int32_t kn_pairLimit = 65535;
constexpr std::int32_t kn_tableLimit = 65536;

// Reads the record from its 84 stored bytes, little-endian, field by field.
bool knReadSettings(const std::uint8_t* bytes, std::size_t size, knWorldSettings* out);

// What may be wrong with a record that comes from stored data. The engine relies on these
// invariants and never establishes them itself.
enum knSettingsProblem : std::uint32_t {
    e_settingsCapacity = 0x01,      // a capacity is not positive
    e_settingsProxyLimit = 0x02,    // more proxies than 16-bit bound indices can address
    e_settingsPairLimit = 0x04,     // more pairs than 16-bit pair indices can address
    e_settingsTableCapacity = 0x08, // table capacity not a power of two, or below the pair count
    e_settingsTableMask = 0x10,     // mask is not the table capacity minus one
    e_settingsSquares = 0x20,       // a squared speed is not the square of its partner
    e_settingsTolerance = 0x40,     // a tolerance or speed is negative or not finite
};

// Answers the set of problems of the record (0 when it is sound).
std::uint32_t knValidateSettings(const knWorldSettings& settings);

// Brings the structural fields (capacities, table size and mask) into their safe ranges, so
// that the record can size the engine's tables. The squared speeds are kept as stored: the
// engine compares with them exactly as they are.
void knRepairSettings(knWorldSettings* settings);

// ---------------------------------------------------------------------------------------------
// Report boxes. A failed check shows its text in a box captioned kn_reportCaption with OK (carry
// on) and Cancel (halt the program). The engine knows no windows: the handler that shows the box
// is installed by its host (the physics plug-in installs the platform's message box). Without
// one, the report is one line on standard error, and the engine carries on.

inline constexpr char kn_reportCaption[] = "Kinetra Assertion Failure";

enum knReportAnswer : int { e_reportContinue = 0, e_reportHalt = 1 };
using knReportHandler = knReportAnswer (*)(const char* text);

// Installs a handler (null restores the engine's own) and answers the previous one.
knReportHandler knSetReportHandler(knReportHandler handler);

// Both answer true when the user chose to halt.
bool knReportAssertion(const char* expression, const char* file, std::int32_t line);
bool knReportMessage(const char* text);

// Reports a failed check and ends the process when the user halts. Always answers false, so
// that a check reads as a condition: if (!knAssert(x)) return;
bool knCheckFailed(const char* expression, const char* file, int line);
bool knMessageFailed(const char* text);

// Each unit defines `kn_unit`, the source path its reports name.
#define knAssert(cond) ((cond) ? true : knCheckFailed(#cond, kn_unit, __LINE__))
#define knAssertText(cond, text) ((cond) ? true : knCheckFailed(text, kn_unit, __LINE__))
// The inverse of an effective mass k that the check "k > floor" requires: where k is not above
// the floor nothing can move along the row, and after the report the inverse is 0, an impulse
// of nothing rather than an infinite one.
#define knCheckedInverse(k, floor)                                                                           \
    knInverseWhere((k) > (floor) || knCheckFailed(#k " > " #floor, kn_unit, __LINE__), (k))
inline float knInverseWhere(bool sound, float k) {
    return sound ? 1.0f / k : 0.0f;
}
// A check made on behalf of another unit, reported in that unit's name.
#define knAssertTextIn(cond, text, unit) ((cond) ? true : knCheckFailed(text, unit, __LINE__))

// Exit code of a halted program: a halt ends a failed run, not a successful one.
constexpr int kn_haltExitCode = 1;

// ---------------------------------------------------------------------------------------------
// Counted heap. Every block carries a header that holds its total size; the header is 16 bytes
// so that the block keeps the heap's alignment.

constexpr std::int32_t kn_allocHeaderSize = 16;

extern std::int32_t kn_byteCount;

void* knAlloc(std::int32_t size);
void knFree(void* mem);
