// Actions that add shapes to bodies and take them off, and those that build the current shape
// definition and the stored shape definitions.
#include "kinetra/extension/KinetraBodies.h"
#include "kinetra/extension/KinetraRoutines.h"

#include <algorithm>
#include <memory>
#include <new>

namespace kinetra {

namespace {

// Replaces the vertex array by one of exactly n places (zero-filled), keeping the first
// vertices that fit; false when it cannot be had.
bool ResizeVertices(knVertexArrayDef* def, int32_t n) {
    // A negative count has to be refused before the cast to size_t, which would turn it into a
    // huge one.
    if (n < 0 || n > (1 << 20)) return false; // a million vertices is far past any shape
    knVec2* grown = n > 0 ? new (std::nothrow) knVec2[size_t(n)]() : nullptr;
    if (n > 0 && !grown) return false;
    // The capacity takes part in the minimum so that the copy stays inside the old array even if
    // the count exceeds it. With 5 vertices and n = 3 the last two are dropped; with 3 vertices
    // and n = 6 all three are kept.
    const int32_t keep = std::max(0, std::min({def->vertexCount, def->capacity, n}));
    if (keep > 0 && def->vertices) std::copy(def->vertices, def->vertices + keep, grown);
    // The definition owns its array, allocated with new[]. It is freed only after the new one is
    // in hand and filled, so a failed allocation above leaves the definition untouched.
    delete[] def->vertices;
    def->vertices = grown;
    def->capacity = n;
    def->vertexCount = keep;
    return true;
}

// Vertices from a comma-separated list in pixels, each moved by the offset (metres after the
// division); false for an unreadable list.
bool ReadVertexList(const char* text, knVertexArrayDef* def, float scale, knVec2 offsetPixels,
                    knVec2 offsetMetres = knVec2(0.0f, 0.0f)) {
    // The unique_ptr takes over the array that ParseCsvFloats returns and frees it on each way
    // out; null stands for an unreadable list.
    int32_t count = 0;
    std::unique_ptr<float[]> values(ParseCsvFloats(text, &count));
    if (!values) return false;
    // Two numbers make a vertex and an odd one at the end is dropped: 7 values give 3 vertices.
    const int32_t n = count / 2;
    // With the count at zero ResizeVertices has nothing to carry over, so the list replaces the
    // old vertices instead of joining them.
    def->vertexCount = 0;
    if (!ResizeVertices(def, n)) return false;
    // The pixel offset is added before the division and the metre offset after it. With a scale of
    // 20, a value of 40 and a pixel offset of 20 give 3 metres, and a metre offset of 1 makes that
    // 4.
    for (int32_t i = 0; i < n; ++i)
        def->vertices[i] = knVec2((values[2 * i] + offsetPixels.x) / scale + offsetMetres.x,
                                  (values[2 * i + 1] + offsetPixels.y) / scale + offsetMetres.y);
    def->vertexCount = n;
    return true;
}

// The callers free or go on using def once this returns, so AddShapeToBody must not hold on to the
// pointer.
void AddShape(RunObjectData* data, knBody* body, const knShapeDef* def) {
    AddShapeToBody(data, body, def);
}

} // namespace

// Quick shapes: the body by object, by id, or by id with an object whose position places the
// shape.
void QuickShape(RunObjectData* data, Quick kind, BodyFrom from) {
    // All parameters are read before anything is checked, because each read takes the next one and
    // the order depends on the kind and on where the body comes from.
    const bool atObject = from == BodyFrom::kIdAtObject;
    const bool byObject = from == BodyFrom::kObject;
    const float k = data->unitScale;
    ObjectHeader* placeObject = nullptr;
    knBody* body = nullptr;
    if (atObject) {
        placeObject = ObjectParam(data);
        body = GetBody(data, IntParam(data));
    } else {
        body = ReadBody(data, byObject);
    }
    // What a kind does not read stays zero; an edge chain therefore gets density 0, the value
    // CurrentFitsABody also gives it.
    float width = 0, height = 0, diameter = 0, angle = 0, density = 0;
    const char* text = nullptr;
    int32_t closed = 0;
    switch (kind) {
        case Quick::kBox:
            width = FloatParam(data);
            height = FloatParam(data);
            break;
        case Quick::kCircle: diameter = FloatParam(data); break;
        case Quick::kPolygon: text = TextParam(data); break;
        case Quick::kEdge:
            text = TextParam(data);
            closed = IntParam(data);
            break;
    }
    const float dx = FloatParam(data);
    const float dy = FloatParam(data);
    if (kind == Quick::kBox) angle = FloatParam(data);
    if (kind != Quick::kEdge) density = FloatParam(data);
    const float friction = FloatParam(data);
    const float elasticity = FloatParam(data);
    // Accept is asked after the last read, so that it can judge all the parameters. A null
    // placeObject counts only for kIdAtObject, since the other forms leave it null.
    if (!Accept(data, body) || (atObject && !placeObject)) return;

    // Where the shape goes, in the body's frame.
    knVec2 centre(dx / k, dy / k);
    // The object's position and the offset are world pixels, so they are scaled first and then
    // taken into the body's frame. With a scale of 20, an object at x = 200, an offset of 10 and
    // an unrotated body at x = 10 metres, the shape lies at 210 / 20 - 10 = 0.5.
    if (atObject)
        centre = knMulT(body->GetXForm(),
                        knVec2((float(placeObject->x) + dx) / k, (float(placeObject->y) + dy) / k));
    std::unique_ptr<knShapeDef> def;
    switch (kind) {
        case Quick::kBox: {
            auto box = std::make_unique<knPolygonDef>(4);
            // SetAsBox wants half the width and height in metres: 64 pixels at a scale of 32
            // become 1.
            box->SetAsBox(width * 0.5f / k, height * 0.5f / k, centre, angle * kDegreesToRadians);
            def = std::move(box);
            break;
        }
        case Quick::kCircle: {
            auto circle = std::make_unique<knCircleDef>();
            circle->localPosition = centre;
            circle->radius = diameter / (2.0f * k);
            def = std::move(circle);
            break;
        }
        case Quick::kPolygon:
        case Quick::kEdge: {
            std::unique_ptr<knVertexArrayDef> chain;
            if (kind == Quick::kPolygon)
                chain = std::make_unique<knPolygonDef>();
            else
                chain = std::make_unique<knEdgeChainDef>();
            // The centre is already in metres when an object places the shape, so it goes in as
            // the metre offset and dx and dy are left out, having been counted in it. The list is
            // shifted but not turned: its axes are those of the body.
            const bool read = atObject ? ReadVertexList(text, chain.get(), k, knVec2(0, 0), centre)
                                       : ReadVertexList(text, chain.get(), k, knVec2(dx, dy));
            if (!read) return;
            if (kind == Quick::kEdge) static_cast<knEdgeChainDef*>(chain.get())->isALoop = closed != 0;
            def = std::move(chain);
            break;
        }
    }
    def->density = density;
    def->friction = friction;
    def->restitution = elasticity;
    AddShape(data, body, def.get());
}

namespace {

// Tells whether the current definition can be added as it stands. A circle passes; a polygon or an
// edge chain, even an open one, needs at least 3 vertices. The density of an edge chain is set to
// 0 in the current definition itself, so it stays 0 for later uses.
bool CurrentFitsABody(RunObjectData* data) {
    knShapeDef* def = data->currentShapeDef;
    if (!def) return false;
    if (def->type == e_circleShape) return true;
    auto* chain = static_cast<knVertexArrayDef*>(def);
    if (chain->vertexCount < 3) return false;
    if (def->type == e_edgeShape) def->density = 0.0f;
    return true;
}

} // namespace

void AddCurrentShape(RunObjectData* data, BodyFrom from) {
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    // The body is tested first, so without one the current definition is not altered by the
    // density rule.
    if (body && CurrentFitsABody(data)) AddShape(data, body, data->currentShapeDef);
}

void AddCurrentShapeAtObject(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    knBody* body = GetBody(data, IntParam(data));
    knShapeDef* current = data->currentShapeDef;
    if (!current || !target || !body) return;
    const float k = data->unitScale;
    const knVec2 p = knMulT(body->GetXForm(), knVec2(float(target->x) / k, float(target->y) / k));
    // Moving a clone keeps the current definition in place; otherwise each further use would add
    // the next object's position to the last one.
    std::unique_ptr<knShapeDef> copy(current->Clone());
    if (!copy) return;
    if (copy->type == e_circleShape) {
        auto* c = static_cast<knCircleDef*>(copy.get());
        c->localPosition = c->localPosition + p;
    } else {
        auto* chain = static_cast<knVertexArrayDef*>(copy.get());
        if (chain->vertexCount < 3) return;
        for (int32_t i = 0; i < chain->vertexCount; ++i) chain->vertices[i] = chain->vertices[i] + p;
        // Only the copy loses its density here, whereas AddCurrentShape changes the current
        // definition.
        if (copy->type == e_edgeShape) copy->density = 0.0f;
    }
    AddShape(data, body, copy.get());
}

void RemoveShapesFromBody(RunObjectData* data, BodyFrom from) {
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    const int32_t id = IntParam(data);
    if (!body) return;
    if (id == -1) {
        // A destroy the engine refuses (a locked world) ends the loop: it would never empty.
        const int32_t count = body->GetUserData().shapeCount;
        // The head of the list is destroyed each time, as a successful destroy brings the next
        // shape to the front. The count is taken beforehand and bounds the loop.
        for (int32_t i = 0; i < count && body->GetShapeList(); ++i)
            if (!body->DestroyShape(body->GetShapeList())) break;
        // Runs even when the loop stopped early, so the shapes that remain are numbered too.
        NumberBodyShapes(data, body);
        return;
    }
    knShape* shape = GetBodyShape(body, id);
    if (shape && body->DestroyShape(shape)) NumberBodyShapes(data, body);
}

void AddShapeFromString(RunObjectData* data, BodyFrom from) {
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    const char* text = TextParam(data);
    if (!body) return;
    knShapeDef* def = nullptr;
    if (!ReadShapeString(text, &def, data)) return;
    AddShape(data, body, def);
    // ReadShapeString hands over a definition that belongs to this function, and it is no longer
    // needed once the shape is added.
    delete def;
}

// ---- The current shape definition.

namespace {

// Every setter reads its parameters first: a refused one leaves the definition as it was.
template <class T> T* CurrentAs(RunObjectData* data, int32_t type) {
    // The type tag is compared before the cast, so the type passed in must be the one that belongs
    // to T. Null comes back for a refused parameter, for no current definition and for one of
    // another kind.
    knShapeDef* def = Accept(data, data->currentShapeDef);
    return def && def->type == type ? static_cast<T*>(def) : nullptr;
}

// Takes ownership of def, which may be null to leave no current definition. It must not be the
// current definition itself, as that is deleted first.
void ReplaceCurrentShapeDef(RunObjectData* data, knShapeDef* def) {
    delete data->currentShapeDef;
    data->currentShapeDef = def;
}

// The editing actions call this before they read their numbers, so its check cannot cover those.
// The ones that read floats therefore call Accept again afterwards.
knVertexArrayDef* CurrentChain(RunObjectData* data, VertexChain chain) {
    if (chain == VertexChain::kEdgeChain) return CurrentAs<knEdgeChainDef>(data, e_edgeShape);
    return CurrentAs<knPolygonDef>(data, e_polygonShape);
}

} // namespace

void SetShapeDefFilterBit(RunObjectData* data, FilterField field, bool on) {
    const int32_t n = IntParam(data);
    knShapeDef* def = data->currentShapeDef;
    // The cast turns a negative n into a large number, so a single comparison refuses both ends of
    // the range.
    if (!def || uint32_t(n) >= 16) return;
    uint16_t& bits = field == FilterField::kCategory ? def->filter.categoryBits : def->filter.maskBits;
    // For n = 3 the bit is 8; switching it off in a mask of 0xFFFF leaves 0xFFF7.
    const uint16_t bit = uint16_t(1u << n);
    bits = on ? uint16_t(bits | bit) : uint16_t(bits & ~bit);
}

// Vertex editing on the current polygon or edge-chain definition.

void PrecacheVertices(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const int32_t n = IntParam(data);
    // Sets the capacity to exactly n, which avoids a reallocation for each vertex added up to that
    // number. A value below the present count cuts off the last vertices.
    if (def && n >= 3) ResizeVertices(def, n);
}

void AddVertex(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const float k = data->unitScale;
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (!Accept(data, def)) return;
    // Growth is by one place at a time, so without precaching each added vertex copies the whole
    // array.
    if (def->vertexCount >= def->capacity && !ResizeVertices(def, def->capacity + 1)) return;
    def->vertices[def->vertexCount++] = knVec2(x / k, y / k);
}

void RemoveVertex(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const int32_t i = IntParam(data);
    if (!def || i < 0 || i >= def->vertexCount) return;
    // Closes the gap by moving the later vertices down one place: removing index 1 of 4 moves 2
    // and 3 to 1 and 2. The capacity is kept for later additions.
    std::copy(def->vertices + i + 1, def->vertices + def->vertexCount, def->vertices + i);
    --def->vertexCount;
}

void SetVertex(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const float k = data->unitScale;
    const int32_t i = IntParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (!Accept(data, def)) return;
    // An edge chain can only have existing vertices changed. A polygon can be written anywhere
    // within its capacity and its count grows to match: with capacity 6 and 2 vertices, setting
    // index 4 makes the count 5.
    if (chain == VertexChain::kEdgeChain) {
        if (i >= 0 && i < def->vertexCount) def->vertices[i] = knVec2(x / k, y / k);
        return;
    }
    if (i < 0 || i >= def->capacity) return;
    def->vertices[i] = knVec2(x / k, y / k);
    if (i >= def->vertexCount) def->vertexCount = i + 1; // the places between were zero-filled
}

void InsertVertex(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const float k = data->unitScale;
    const int32_t i = IntParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    // An index equal to the count is allowed and appends.
    if (!Accept(data, def) || i < 0 || i > def->vertexCount) return;
    if (def->vertexCount >= def->capacity && !ResizeVertices(def, def->capacity + 1)) return;
    // Copying from the back is needed because the target overlaps the source one place higher; a
    // forward copy would overwrite vertices before they were moved.
    std::copy_backward(def->vertices + i, def->vertices + def->vertexCount, def->vertices + def->vertexCount + 1);
    def->vertices[i] = knVec2(x / k, y / k);
    ++def->vertexCount;
}

void ClearVertices(RunObjectData* data, VertexChain chain) {
    if (knVertexArrayDef* def = CurrentChain(data, chain)) {
        def->vertexCount = 0;
        // Releases the array as well, leaving a null pointer and a capacity of 0, so anything
        // precached is lost and the next AddVertex allocates again.
        ResizeVertices(def, 0);
    }
}

void TranslateVertices(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const float k = data->unitScale;
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (Accept(data, def))
        for (int32_t i = 0; i < def->vertexCount; ++i) def->vertices[i] += knVec2(x / k, y / k);
}

// An unreadable list changes nothing.
void VerticesFromList(RunObjectData* data, VertexChain chain) {
    knVertexArrayDef* def = CurrentChain(data, chain);
    const char* text = TextParam(data);
    // The list replaces the vertices already there, and the capacity shrinks or grows to the
    // number read.
    if (def) ReadVertexList(text, def, data->unitScale, knVec2(0.0f, 0.0f));
}

void NewPolygonDef(RunObjectData* data) {
    // The new definition is allocated before the old one is deleted. If the allocation fails the
    // old one still goes, and there is no current definition.
    ReplaceCurrentShapeDef(data, new (std::nothrow) knPolygonDef);
}

void NewCircleDef(RunObjectData* data) {
    ReplaceCurrentShapeDef(data, new (std::nothrow) knCircleDef);
}

void NewEdgeChainDef(RunObjectData* data) {
    ReplaceCurrentShapeDef(data, new (std::nothrow) knEdgeChainDef);
}

void LoadStoredShapeDef(RunObjectData* data) {
    const knShapeDef* stored = GetShapeDef(data, IntParam(data));
    ReplaceCurrentShapeDef(data, stored ? stored->Clone() : nullptr);
}

void StoreCurrentShapeDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    // CopyShapeDef is given the address of the slot, so it can replace the pointer held there.
    if (id >= 0 && id < data->maxShapeDefs) CopyShapeDef(data->currentShapeDef, &data->shapeDefs[id]);
}

void ClearStoredShapeDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    if (id >= 0 && id < data->maxShapeDefs) CopyShapeDef(nullptr, &data->shapeDefs[id]);
}

void CurrentShapeDefFromString(RunObjectData* data) {
    const char* text = TextParam(data);
    knShapeDef* def = nullptr;
    ReadShapeString(text, &def, data);
    // The replacement takes place whatever the reading gave, so text that yields no definition
    // leaves none current, unlike VerticesFromList.
    ReplaceCurrentShapeDef(data, def);
}

void StoredShapeDefFromString(RunObjectData* data) {
    const int32_t id = IntParam(data);
    const char* text = TextParam(data);
    if (id < 0 || id >= data->maxShapeDefs) return;
    knShapeDef* def = nullptr;
    ReadShapeString(text, &def, data);
    // The slot takes over the new definition without a copy, so the old one is freed here. A null
    // result empties the slot.
    delete data->shapeDefs[id];
    data->shapeDefs[id] = def;
}

void SetShapeDefMaterial(RunObjectData* data, float knShapeDef::*field) {
    const float v = FloatParam(data);
    if (knShapeDef* current = Accept(data, data->currentShapeDef)) current->*field = v;
}

void SetShapeDefCollisionType(RunObjectData* data) {
    const int32_t v = IntParam(data);
    // Values from 0 to 31 are accepted, which fit int8_t; the cast also turns away negative ones.
    if (data->currentShapeDef && uint32_t(v) < 32) data->currentShapeDef->userData.collisionType = int8_t(v);
}

void SetShapeDefSensor(RunObjectData* data) {
    const int32_t v = IntParam(data);
    if (data->currentShapeDef) data->currentShapeDef->isSensor = v != 0;
}

void SetCircleDefDiameter(RunObjectData* data) {
    const float diameter = FloatParam(data);
    if (auto* c = CurrentAs<knCircleDef>(data, e_circleShape)) c->radius = diameter / (2.0f * data->unitScale);
}

void SetCircleDefPosition(RunObjectData* data) {
    const float k = data->unitScale;
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (auto* c = CurrentAs<knCircleDef>(data, e_circleShape)) c->localPosition = knVec2(x / k, y / k);
}

void SetPolygonDefBox(RunObjectData* data) {
    const float k = data->unitScale;
    const float w = FloatParam(data);
    const float h = FloatParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float a = FloatParam(data);
    auto* p = CurrentAs<knPolygonDef>(data, e_polygonShape);
    if (!p) return;
    // Dropping the old vertices and making room for four gives SetAsBox a place for each corner,
    // whatever the polygon held before.
    p->vertexCount = 0;
    if (!ResizeVertices(p, 4)) return;
    p->SetAsBox(w / (2.0f * k), h / (2.0f * k), knVec2(x / k, y / k), a * kDegreesToRadians);
}

void SetEdgeChainDefLoop(RunObjectData* data) {
    const int32_t v = IntParam(data);
    if (auto* e = CurrentAs<knEdgeChainDef>(data, e_edgeShape)) e->isALoop = v != 0;
}

void SetShapeDefFilter(RunObjectData* data, FilterField field) {
    const int32_t v = IntParam(data);
    knShapeDef* current = data->currentShapeDef;
    if (!current) return;
    // The low 16 bits are kept: -1 sets all the category or mask bits.
    if (field == FilterField::kCategory) current->filter.categoryBits = uint16_t(v & 0xFFFF);
    if (field == FilterField::kMask) current->filter.maskBits = uint16_t(v & 0xFFFF);
    if (field == FilterField::kGroup) current->filter.groupIndex = int16_t(v & 0xFFFF);
}

} // namespace kinetra
