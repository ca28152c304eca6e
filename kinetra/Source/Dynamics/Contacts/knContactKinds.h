/*
 * Builds concrete contact classes at compile time from two shape classes, so a pair's types, its
 * collide routine and its way of reporting are settled before the program runs. Create takes
 * memory from the block allocator and constructs in place; Destroy undoes both with the same size.
 * Evaluate enters one of the base's two reporting routines, and Collide fills the manifold from
 * the shapes and their bodies' transforms. Shapes must reach Create already in the kind's order,
 * since Collide casts them without a check of its own.
 */
#pragma once
// The contact kinds are one template: the two shape classes in the kind's order, the collide
// routine that fills the manifold from them, how the kind reports its points and the unit its
// checks name. Each kind is one line below; the register table (knContact.cpp) lists them.
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knBlockAllocator.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/knBody.h"

#include <new>

// Declared without a body, so a shape class that has no specialisation below cannot serve in a
// kind: e_type1 or e_type2 would fail to compile.
template <typename Shape> constexpr knShapeType knShapeTypeOf();
template <> constexpr knShapeType knShapeTypeOf<knCircleShape>() {
    return e_circleShape;
}
template <> constexpr knShapeType knShapeTypeOf<knPolygonShape>() {
    return e_polygonShape;
}
template <> constexpr knShapeType knShapeTypeOf<knEdgeShape>() {
    return e_edgeShape;
}

// Manifolds of up to two points match old and new points by id; one-point kinds carry their
// point over whatever its id.
enum knPointFamily : std::int32_t { e_onePointFamily = 1, e_twoPointFamily = 2 };

template <typename Shape1, typename Shape2>
using knCollideFcn = void (*)(knManifold* manifold, const Shape1* shape1, const knXForm& xf1,
                              const Shape2* shape2, const knXForm& xf2);

template <typename Shape1, typename Shape2, knCollideFcn<Shape1, Shape2> CollideShapes, knPointFamily Family,
          const char* Unit>
class knPairContact final : public knContact {
public:
    static constexpr knShapeType e_type1 = knShapeTypeOf<Shape1>();
    static constexpr knShapeType e_type2 = knShapeTypeOf<Shape2>();

    static knContact* Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
        void* mem = allocator->Allocate(sizeof(knPairContact));
        if (!mem) return nullptr;
        return new (mem) knPairContact(shape1, shape2);
    }
    static void Destroy(knContact* contact, knBlockAllocator* allocator) {
        // The destructor is virtual, so the base pointer is enough here. Free gets the size that
        // Create asked for, so a contact must come back to the kind that made it.
        contact->~knContact();
        allocator->Free(contact, sizeof(knPairContact));
    }

    knPairContact(knShape* shape1, knShape* shape2) : knContact(shape1, shape2) {
        CheckShapeTypes(e_type1, e_type2, Unit);
    }

    void Evaluate(knContactListener* listener) override {
        if constexpr (Family == e_twoPointFamily)
            EvaluateTwoPoint(listener);
        else
            EvaluateOnePoint(listener);
    }

private:
    void Collide() override {
        // The static casts rely on the shape order that the constructor checked. Transforms are
        // read at each call, so the manifold follows the bodies as they move.
        CollideShapes(&m_manifold, static_cast<const Shape1*>(m_shape1), m_shape1->GetBody()->GetXForm(),
                      static_cast<const Shape2*>(m_shape2), m_shape2->GetBody()->GetXForm());
    }
};

// Named arrays, because a string literal cannot be a template argument. Being inline, each has one
// address in the whole program, so a kind is the same type in every source file that names it.
inline constexpr char kn_circleContactUnit[] = "Source\\Dynamics\\Contacts\\knCircleContact";
inline constexpr char kn_polyAndCircleContactUnit[] = "Source\\Dynamics\\Contacts\\knPolyAndCircleContact";
inline constexpr char kn_polyContactUnit[] = "Source\\Dynamics\\Contacts\\knPolyContact";
inline constexpr char kn_polyAndEdgeContactUnit[] = "Source\\Dynamics\\Contacts\\knPolyAndEdgeContact";
inline constexpr char kn_edgeAndCircleContactUnit[] = "Source\\Dynamics\\Contacts\\knEdgeAndCircleContact";

using knCircleContact =
    knPairContact<knCircleShape, knCircleShape, knCollideCircles, e_onePointFamily, kn_circleContactUnit>;
using knPolyAndCircleContact = knPairContact<knPolygonShape, knCircleShape, knCollidePolygonAndCircle,
                                             e_onePointFamily, kn_polyAndCircleContactUnit>;
using knPolyContact =
    knPairContact<knPolygonShape, knPolygonShape, knCollidePolygons, e_twoPointFamily, kn_polyContactUnit>;
using knPolyAndEdgeContact = knPairContact<knPolygonShape, knEdgeShape, knCollidePolyAndEdge,
                                           e_twoPointFamily, kn_polyAndEdgeContactUnit>;
using knEdgeAndCircleContact = knPairContact<knEdgeShape, knCircleShape, knCollideEdgeAndCircle,
                                             e_onePointFamily, kn_edgeAndCircleContactUnit>;
