#pragma once
// Records shared by the narrow phase, the contacts, their listeners and the contact solver.
#include "Common/knMath.h"

#include <cstdint>

class knShape;
class knCircleShape;
class knPolygonShape;
class knEdgeShape;
struct knWorldSettings;

constexpr std::uint8_t kn_nullFeature = 0xFF;
constexpr std::int32_t kn_maxManifoldPoints = 2;

// The contact feature key: four bytes, reference edge first. Old and new points are matched
// by comparing the whole key.
struct knContactID {
    std::uint8_t referenceEdge;
    std::uint8_t incidentEdge;
    std::uint8_t incidentVertex;
    std::uint8_t flip;

    std::uint32_t Key() const {
        return std::uint32_t(referenceEdge) | std::uint32_t(incidentEdge) << 8 |
               std::uint32_t(incidentVertex) << 16 | std::uint32_t(flip) << 24;
    }
    void SetKey(std::uint32_t key) {
        referenceEdge = std::uint8_t(key), incidentEdge = std::uint8_t(key >> 8);
        incidentVertex = std::uint8_t(key >> 16), flip = std::uint8_t(key >> 24);
    }
};

struct knManifoldPoint {
    knVec2 localPoint1; // in body 1's frame
    knVec2 localPoint2; // in body 2's frame
    float separation;   // negative when penetrating
    float normalImpulse;
    float tangentImpulse;
    knContactID id;
};

struct knManifold {
    knManifoldPoint points[kn_maxManifoldPoints];
    knVec2 normal; // world frame, from shape 1 towards shape 2
    std::int32_t pointCount;
};

struct knSegment {
    knVec2 p1, p2;
};

enum knSegmentCollide : std::int32_t {
    e_startsInsideCollide = -1,
    e_missCollide = 0,
    e_hitCollide = 1,
};

// Narrow phase: each fills a manifold of at most two points from the real outlines.
void knCollideCircles(knManifold* manifold, const knCircleShape* circle1, const knXForm& xf1,
                      const knCircleShape* circle2, const knXForm& xf2);
void knCollidePolygonAndCircle(knManifold* manifold, const knPolygonShape* polygon, const knXForm& xf1,
                               const knCircleShape* circle, const knXForm& xf2);
void knCollidePolygons(knManifold* manifold, const knPolygonShape* polyA, const knXForm& xfA,
                       const knPolygonShape* polyB, const knXForm& xfB);
// The edge routines use the corner data of the edge's chain; the edge is solid on the side
// opposite its normal.
void knCollidePolyAndEdge(knManifold* manifold, const knPolygonShape* polygon, const knXForm& xf1,
                          const knEdgeShape* edge, const knXForm& xf2);
void knCollideEdgeAndCircle(knManifold* manifold, const knEdgeShape* edge, const knXForm& xf1,
                            const knCircleShape* circle, const knXForm& xf2);

// Distance between the core geometries of two placed shapes (polygon core vertices, edge core
// segments, circles shrunk by the time-of-impact slop), with the closest point of each: x1 on
// shape 1, x2 on shape 2. Two edges answer 0 and write neither point.
float knDistance(knVec2* x1, knVec2* x2, const knShape* shape1, const knXForm& xf1, const knShape* shape2,
                 const knXForm& xf2);

// The fraction of the rest of the two sweeps (from their common t0 to 1) at which the cores first
// come within the target gap; 1 when they do not within the step.
float knTimeOfImpact(const knShape* shape1, const knSweep& sweep1, const knShape* shape2,
                     const knSweep& sweep2, const knWorldSettings* settings);
