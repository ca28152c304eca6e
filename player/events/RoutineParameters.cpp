#include "player/events/RoutineParameters.h"

#include "player/events/KindCounts.h"
#include "player/runtime/ObjectKinds.h"

#include <array>
#include <iterator>

namespace {

// Conditions -1 to -40 common to all objects, at -1 - number.
constexpr uint8_t kCommonConditions[kCommonConditionCount] = {
    1, 1, 1, 1, 0, 0, 0, 1, 0, 0, // -1 to -10
    1, 1, 0, 1, 1, 1, 1, 1, 1, 0, // -11 to -20
    0, 1, 0, 1, 1, 1, 2, 0, 0, 2, // -21 to -30
    1, 1, 0, 0, 1, 2, 0, 0, 0, 0, // -31 to -40
};
// Actions 0 to 67 common to all objects.
constexpr uint8_t kCommonActions[kCommonActionCount] = {
    0, 1, 1, 1, 0, 0, 1, 1, 0, 0, // 0 to 9
    0, 0, 0, 1, 1, 0, 0, 1, 1, 1, // 10 to 19
    0, 0, 0, 1, 0, 0, 0, 0, 1, 1, // 20 to 29
    2, 2, 2, 2, 3, 1, 1, 1, 1, 1, // 30 to 39
    1, 0, 1, 1, 1, 1, 1, 1, 1, 2, // 40 to 49
    1, 2, 1, 1, 1, 1, 1, 0, 0, 1, // 50 to 59
    1, 1, 0, 1, 0, 1, 0, 0,       // 60 to 67
};

// The own routines of the kinds called directly, from -81 and from 80.
struct OwnCounts {
    int16_t kind;
    std::array<uint8_t, 4> conditions;
    std::array<uint8_t, 10> actions;
};
constexpr OwnCounts kOwn[] = {
    {ObjectKind::kActive, {0}, {1, 0, 0, 1, 2, 2, 2, 2, 2, 9}},
    {ObjectKind::kText, {0}, {0, 2, 3, 1, 1, 0, 0, 0, 1}},
    {ObjectKind::kQuestion, {0, 0, 1}, {1}},
    {ObjectKind::kCounter, {1}, {1, 1, 1, 1, 1, 1, 1}},
};

} // namespace

int RoutineParameterCount(int kind, int number) {
    if (!IsObjectKind(kind)) return 0;
    if (number < 0) {
        const unsigned i = unsigned(-1 - number);
        if (i < unsigned(kCommonConditionCount)) return kCommonConditions[i];
        for (const OwnCounts& own : kOwn)
            if (own.kind == kind && i >= unsigned(kCommonRange) && i - kCommonRange < own.conditions.size())
                return own.conditions[i - kCommonRange];
        return 0;
    }
    const unsigned i = unsigned(number);
    if (i < unsigned(kCommonActionCount)) return kCommonActions[i];
    for (const OwnCounts& own : kOwn)
        if (own.kind == kind && i >= unsigned(kCommonRange) && i - kCommonRange < own.actions.size())
            return own.actions[i - kCommonRange];
    return 0;
}
