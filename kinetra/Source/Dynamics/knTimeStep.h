#pragma once
#include <cstdint>

// One world step, as the solvers see it.
struct knTimeStep {
    float dt;
    float inv_dt;  // 1 / dt, or 0 when dt <= 0
    float dtRatio; // previous step's inverse dt times this dt: rescales impulses kept from it
    std::int32_t velocityIterations;
    std::int32_t positionIterations;
    bool warmStarting;
};
