// Shape Strings and Body Strings: one line of text that describes a shape, or a body with its
// shapes, in pixels. Outside input: any deviation from the grammar fails the whole read, and
// the reader never looks past the text's terminating zero.
#include "kinetra/extension/Kinetra.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kinetra {

namespace {

// Every character falls into one class, and the reader decides by class alone. kOther takes in the
// terminating zero along with everything the grammar has no use for, so a single test stops the
// reader at the end of the text and at foreign characters.
enum CharClass : uint8_t {
    kOther = 0,
    kBlank = 1,
    kLetter = 2,
    kSeparator = 3,
    kOpen = 4,
    kClose = 5,
    kNumber = 6
};

CharClass ClassOf(char ch) {
    // The cast comes first because a plain char may be signed; without it a byte from 0x80 up
    // could compare as negative and miss the range test.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return kOther;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return kBlank;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return kLetter;
    if (c == ',' || c == ':' || c == '=') return kSeparator;
    if (c == '(' || c == '<' || c == '[' || c == '{') return kOpen;
    if (c == ')' || c == '>' || c == ']' || c == '}') return kClose;
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) return kNumber;
    return kOther;
}

// A cursor over the text that rests on a token, never on a blank. The constructor and NextToken
// both end by skipping blanks, so callers can test Class or Char directly. Copying a Reader copies
// just the cursor and the scale, which makes looking ahead cheap.
class Reader {
public:
    Reader(const char* text, float scale) : at_(text), scale_(scale) { SkipBlanks(); }

    CharClass Class() const { return ClassOf(*at_); }
    char Char() const { return *at_; }

    // Skips the token at the cursor, then blanks; false when the cursor ends on a class-0 char.
    bool NextToken() {
        // Letters and numbers are skipped as a whole run, while a separator or bracket is one
        // character, so "((" is two tokens. On kOther nothing moves, which keeps the cursor from
        // passing the terminating zero.
        const CharClass c = Class();
        if (c == kLetter || c == kNumber)
            while (ClassOf(*at_) == c) ++at_;
        else if (c == kSeparator || c == kOpen || c == kClose)
            ++at_;
        SkipBlanks();
        // False also means the text ended, so callers that need more input can return this result
        // as it is.
        return Class() != kOther;
    }

    // The run of letters at the cursor is exactly the key.
    bool MatchKey(const char* key) const {
        // The whole run is measured before comparing, so "d" does not match the start of
        // "density". The cursor stays put, and the same key can be tried against several
        // spellings.
        size_t n = 0;
        while (ClassOf(at_[n]) == kLetter) ++n;
        return n == std::strlen(key) && std::strncmp(at_, key, n) == 0;
    }
    template <class... Keys> bool MatchAny(Keys... keys) const { return (MatchKey(keys) || ...); }

    bool ReadFloat(float* out) {
        // strtof skips leading white space by its own rules, which include characters that ClassOf
        // puts in kOther, such as a vertical tab. This test rejects them before the call.
        if (Class() == kOther) return false;
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(at_, &end);
        if (end == at_) return false;
        *out = v;
        return NextToken();
    }

    // Base 0 lets a leading zero mean octal, so "010" gives 8. The value keeps its low 32 bits:
    // "4294967295" becomes -1, which suits keys that hold bit masks.
    bool ReadInt(int32_t* out) {
        if (Class() == kOther) return false;
        char* end = nullptr;
        const long long v = std::strtoll(at_, &end, 0);
        if (end == at_) return false;
        *out = int32_t(uint32_t(static_cast<unsigned long long>(v)));
        return NextToken();
    }

    // Skips the key, then "=".
    bool Equals() {
        // The cursor must still be on the key, since the first NextToken is what skips it. Callers
        // therefore match a key and then call this without moving in between.
        if (!NextToken() || Char() != '=') return false;
        return NextToken();
    }
    bool Comma() {
        if (Char() != ',') return false;
        return NextToken();
    }

    bool FloatKey(float* out) { return Equals() && ReadFloat(out); }
    bool IntKey(int32_t* out) { return Equals() && ReadInt(out); }

    float scale() const { return scale_; }

    const char* at_;

private:
    void SkipBlanks() {
        while (ClassOf(*at_) == kBlank) ++at_;
    }
    float scale_;
};

// "=" then a bracketed list of at least three vertices (an even count of numbers, each pair
// x, y in pixels) that replaces the definition's vertices.
bool ReadVertexList(Reader& r, knVertexArrayDef* def) {
    // Failure at any point before the swap leaves the definition's old vertices untouched.
    if (!r.Equals() || r.Class() != kOpen) return false;
    if (!r.NextToken()) return false;
    // First pass on a copy: the shape of the list, without values.
    Reader scan = r;
    int32_t count = 0;
    for (;;) {
        // Each round takes one number and then either a closing bracket or a separator. A
        // separator must be followed by another number, so a trailing comma fails on the next
        // round.
        if (scan.Class() != kNumber) return false;
        ++count;
        if (!scan.NextToken()) return false;
        if (scan.Class() == kClose) break;
        if (scan.Class() != kSeparator || !scan.NextToken()) return false;
        // Bounds the allocations made below. An even count above 2097152 cannot get through, so a
        // list holds at most 1048576 vertices.
        if (count > (1 << 21)) return false;
    }
    // Six numbers make the three vertices required; seven fail as an incomplete pair.
    if (count % 2 != 0 || count < 6) return false;
    std::vector<float> values(size_t(count), 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        // Both passes advance with NextToken, so they meet the same tokens and the index stays
        // within the count found by the scan.
        if (!r.ReadFloat(&values[size_t(i)])) return false;
        if (r.Class() == kSeparator && !r.NextToken()) return false;
    }
    if (r.Class() != kClose) return false;
    const int32_t n = count / 2;
    auto* vertices = new (std::nothrow) knVec2[size_t(n)];
    if (!vertices) return false;
    for (int32_t i = 0; i < n; ++i)
        vertices[i] = knVec2(values[size_t(2 * i)] / r.scale(), values[size_t(2 * i + 1)] / r.scale());
    // The old array is freed only once the new one is filled. If the key appears twice, the later
    // list wins and the earlier one does not leak.
    delete[] def->vertices;
    def->vertices = vertices;
    def->vertexCount = def->capacity = n;
    // The list sits inside a shape's brackets, so something must follow it; text that ends here
    // fails the read.
    return r.NextToken();
}

// A key every kind of shape takes.
bool ReadCommonShapeKey(Reader& r, knShapeDef* def, bool* matched) {
    *matched = true;
    int32_t i = 0;
    switch (r.Char()) {
        case 'c':
            if (r.MatchAny("cb", "category", "categorybits")) {
                if (!r.IntKey(&i)) return false;
                // Narrowing keeps the low 16 bits, so -1 sets all sixteen categories.
                def->filter.categoryBits = uint16_t(i);
                return true;
            }
            if (r.MatchAny("ct", "colltype", "collisiontype")) {
                if (!r.IntKey(&i)) return false;
                // The low eight bits are taken as signed, so 255 becomes -1. CollisionPairValue
                // gives 0 for a type outside 0 to 31.
                def->userData.collisionType = int8_t(i & 0xFF);
                return true;
            }
            break;
        case 'd':
            if (r.MatchAny("d", "density")) return r.FloatKey(&def->density);
            break;
        case 'e':
            if (r.MatchAny("e", "elasticity")) return r.FloatKey(&def->restitution);
            break;
        case 'f':
            if (r.MatchAny("f", "friction")) return r.FloatKey(&def->friction);
            break;
        case 'g':
            if (r.MatchAny("gi", "groupindex")) {
                if (!r.IntKey(&i)) return false;
                // The low 16 bits are taken as signed, so 65535 and -1 name the same group. The
                // sign matters to ContactFilter::ShouldCollide.
                def->filter.groupIndex = int16_t(i & 0xFFFF);
                return true;
            }
            break;
        case 'm':
            if (r.MatchAny("mb", "mask", "maskbits")) {
                if (!r.IntKey(&i)) return false;
                def->filter.maskBits = uint16_t(i);
                return true;
            }
            break;
        case 's':
            if (r.MatchAny("s", "sensor")) {
                // A flag key has no "=" or value; its presence sets it, and only the key itself is
                // skipped.
                def->isSensor = true;
                return r.NextToken();
            }
            break;
        default: break;
    }
    *matched = false;
    return false;
}

bool ReadShapeKey(Reader& r, knShapeDef* def) {
    // The type decides which cast is valid: a circle has its own definition, while polygons and
    // edge chains share knVertexArrayDef. Keys that belong to one kind are tried first, then the
    // common ones, and an unknown key returns false and so fails the whole list.
    if (def->type == e_circleShape) {
        auto* c = static_cast<knCircleDef*>(def);
        if (r.MatchAny("p", "pos", "position")) {
            float x = 0, y = 0;
            if (!r.FloatKey(&x) || !r.Comma() || !r.ReadFloat(&y)) return false;
            c->localPosition = knVec2(x / r.scale(), y / r.scale());
            return true;
        }
        if (r.MatchAny("r", "radius")) {
            float radius = 0;
            if (!r.FloatKey(&radius)) return false;
            c->radius = radius / r.scale();
            return true;
        }
    } else {
        if (r.MatchAny("v", "verts", "vertices"))
            return ReadVertexList(r, static_cast<knVertexArrayDef*>(def));
        if (def->type == e_edgeShape && r.MatchAny("l", "loop", "looped", "islooped")) {
            static_cast<knEdgeChainDef*>(def)->isALoop = true;
            return r.NextToken();
        }
    }
    bool matched = false;
    return ReadCommonShapeKey(r, def, &matched);
}

// A bracketed list of keys; each key is read by readKey.
template <class ReadKey> bool ReadKeyList(Reader& r, ReadKey readKey) {
    // Keys follow each other with blanks or nothing between them; a comma between two keys fails.
    // An empty list is accepted and leaves the definition as it was constructed.
    if (r.Class() != kOpen || !r.NextToken()) return false;
    for (;;) {
        const CharClass c = r.Class();
        if (c == kClose) {
            // The result is ignored on purpose, because the text may properly end right after the
            // closing bracket.
            r.NextToken();
            return true;
        }
        if (c != kLetter || !readKey(r)) return false;
    }
}

std::unique_ptr<knShapeDef> ReadShape(Reader& r) {
    if (r.Class() != kLetter) return nullptr;
    std::unique_ptr<knShapeDef> def;
    // Only the first letter of the kind counts, so "c:" and "circle:" are equal. With a scale of
    // 32, "c:{r=16 d=1}" gives a circle of radius 0.5 and density 1.
    switch (r.Char()) {
        case 'c': def.reset(new (std::nothrow) knCircleDef); break;
        case 'p': def.reset(new (std::nothrow) knPolygonDef); break;
        case 'e': def.reset(new (std::nothrow) knEdgeChainDef); break;
        default: return nullptr;
    }
    if (!def || !r.NextToken() || r.Char() != ':' || !r.NextToken()) return nullptr;
    if (!ReadKeyList(r, [&def](Reader& rr) { return ReadShapeKey(rr, def.get()); })) return nullptr;
    return def;
}

bool AppendShape(knBodyDef* body, std::unique_ptr<knShapeDef> shape) {
    // The array grows by one for each shape. Ownership passes from the unique_ptr to the body only
    // after the allocation succeeded, so an early return still frees the shape.
    if (body->shapeDefCount >= INT16_MAX) return false;
    auto** grown = new (std::nothrow) knShapeDef*[size_t(body->shapeDefCount) + 1];
    if (!grown) return false;
    for (int32_t i = 0; i < body->shapeDefCount; ++i) grown[i] = body->shapeDefs[i];
    grown[body->shapeDefCount] = shape.release();
    delete[] body->shapeDefs;
    body->shapeDefs = grown;
    ++body->shapeDefCount;
    return true;
}

bool ReadBodyKey(Reader& r, knBodyDef* def) {
    if (r.MatchAny("ad", "angulardamping")) return r.FloatKey(&def->angularDamping);
    if (r.MatchAny("ld", "lineardamping")) return r.FloatKey(&def->linearDamping);
    if (r.MatchAny("b", "bullet")) {
        def->isBullet = true;
        return r.NextToken();
    }
    if (r.MatchAny("f", "fixedrot", "fixedrotation")) {
        def->fixedRotation = true;
        return r.NextToken();
    }
    if (r.MatchAny("m", "md", "mass", "massdata")) {
        // The order is fixed: mass, inertia, then the centre's x and y. Only the centre is a
        // position in pixels, so only it is divided by the scale.
        float m = 0, inertia = 0, cx = 0, cy = 0;
        if (!r.FloatKey(&m) || !r.Comma() || !r.ReadFloat(&inertia) || !r.Comma() || !r.ReadFloat(&cx) ||
            !r.Comma() || !r.ReadFloat(&cy))
            return false;
        def->massData.mass = m;
        def->massData.I = inertia;
        def->massData.center = knVec2(cx / r.scale(), cy / r.scale());
        def->userData.massDataSet = true; // the given mass stands over the shapes'
        return true;
    }
    if (r.MatchAny("sl", "sleep")) {
        if (!r.Equals() || r.Class() != kLetter) return false;
        // The value is a word: one form forbids sleeping altogether, the other makes the body
        // start asleep. Any other word fails the read.
        if (r.MatchAny("d", "disable"))
            def->allowSleep = false;
        else if (r.MatchAny("t", "s", "sleeping", "true"))
            def->isSleeping = true;
        else
            return false;
        return r.NextToken();
    }
    // This key may be repeated, and each use appends one more shape to the body.
    if (r.MatchAny("s", "sh", "shape")) {
        if (!r.Equals()) return false;
        std::unique_ptr<knShapeDef> shape = ReadShape(r);
        return shape && AppendShape(def, std::move(shape));
    }
    return false;
}

bool UsableScale(const RunObjectData* data) {
    // The readers divide by this scale, so zero must be refused; the comparison also turns away a
    // value that is not a number.
    return data && data->unitScale > 0.0f;
}

} // namespace

// On success the caller owns the definition in out; on failure out is null and the partly built
// definition has been freed.
bool ReadShapeString(const char* text, knShapeDef** out, const RunObjectData* data) {
    *out = nullptr;
    if (!text || !UsableScale(data)) return false;
    Reader r(text, data->unitScale);
    std::unique_ptr<knShapeDef> def = ReadShape(r);
    if (!def) return false;
    *out = def.release();
    return true;
}

// Unlike a shape, a body has no kind in front: the text opens directly with the bracketed key
// list. Shapes read before a failure are already held by the body definition.
bool ReadBodyString(const char* text, knBodyDef** out, const RunObjectData* data) {
    *out = nullptr;
    if (!text || !UsableScale(data)) return false;
    Reader r(text, data->unitScale);
    std::unique_ptr<knBodyDef> def(new (std::nothrow) knBodyDef);
    if (!def || !ReadKeyList(r, [&def](Reader& rr) { return ReadBodyKey(rr, def.get()); })) return false;
    *out = def.release();
    return true;
}

} // namespace kinetra
