// Shapes: every way of adding one to a body puts it where its offsets say, with its material;
// removal renumbers what is left; the current shape definition's vertex editing; the shape
// setters with "-1 = all".
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <algorithm>
#include <vector>

namespace {

using namespace kntest;

// The kinds as expression 63 answers them. It also answers 0 when there is no such shape, so a 0
// means a circle only once the shape count is known.
constexpr int32_t kCircle = 0, kPolygon = 1, kEdge = 2;

// Every test works on body 0 of a world that Scene() builds, and the readers below have that body
// number built in. A test with a table calls Scene() at the start of each pass, so shape numbers
// start at 0 again and nothing set by one case reaches the next.
class Shapes : public Family {
protected:
    // Null until the first Scene(). A later Scene() constructs the new object before the
    // assignment destroys the old one, so for a moment both exist on the same host.
    std::unique_ptr<PhysicsObject> physics;
    HostObject* object = nullptr; // object 1 at (100, 100), follows body 0 there
    HostObject* placer = nullptr; // object 2 at (160, 90), places "object as shape" shapes

    // Must run before Act() or any of the readers. The ASSERT at its end leaves only this
    // function, not the test that called it, so after a failure here the test goes on and its own
    // checks fail too.
    void Scene() {
        physics = std::make_unique<PhysicsObject>(plugin, host, Space());
        object = &host.addObject(1, 100, 100);
        placer = &host.addObject(2, 160, 90);
        // Both offsets are zero, so the body stands exactly where the object does, at (100, 100).
        // The expected numbers in the tests below count from that point.
        physics->action(1, {O(object->object()), F(0.0f), F(0.0f), I(0), I(0)});
        // Expression 0 answers the id of the body just made. The first one in a new world is 0,
        // the id the readers rely on.
        ASSERT_EQ(physics->integer(0), 0);
    }
    // Calls the plug-in's action table directly. The host's parameter list is replaced as a whole,
    // so no parameter of an earlier call is left over when the next action takes fewer. Taking a
    // vector lets the tables below hold ready parameter lists.
    void Act(int code, const std::vector<intptr_t>& parameters) {
        host.actionParameters.assign(parameters.begin(), parameters.end());
        plugin.info.actions[code](physics->object(), 0, 0);
    }
    // Shape() and ShapeInt() differ only in how the answer is read: each expression has to be read
    // as the type it gives, so the setter table below carries a flag that picks one of them.
    float Shape(int code, int32_t n) { return physics->real(code, {I(0), I(n)}); }
    int32_t ShapeInt(int code, int32_t n) { return physics->integer(code, {I(0), I(n)}); }
    // World bounding box of shape n, in px.
    std::vector<float> Box(int32_t n) { return {Shape(123, n), Shape(124, n), Shape(125, n), Shape(126, n)}; }
};

// The order is left, top, right, bottom, the order Box() reads them in. The list must hold four
// numbers, because the loop runs to four whatever its length; it is copied to a vector because an
// initializer list cannot be indexed.
void ExpectBox(const std::vector<float>& got, std::initializer_list<float> expected) {
    std::vector<float> e(expected);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], e[i], 0.05f) << "bound " << i;
}

// A box and a circle are centred on the offset, while a polygon's own origin goes there. With the
// body at (100, 100) and an offset of (10, 10), the 40 by 20 box is centred on (110, 110) and
// covers 90..130 by 100..120; the triangle starts at (110, 110) and covers 110..150 by 110..130.
TEST_F(Shapes, QuickShapesGoWhereTheirOffsetsSayWithTheirMaterial) {
    struct Case {
        const char* what;
        int code;
        // Names for the parameters, in the order the action takes them. The table cannot hold the
        // objects themselves, since both pointers are still null when it is built and Scene() sets
        // them again for each case.
        std::vector<const char*> words;
        int32_t type;
        std::vector<float> box;
        // 20 px are one metre here: the 40 by 20 px box is 2 m by 1 m, which at density 2 gives 4.
        // The circle's 20 px diameter is a radius of 0.5 m, hence the 0.25 in its area.
        float mass; // density 2 over the shape's area in square metres; 0 for edges
    };
    // The "at object" rows count from the placer at (160, 90) instead of the body: with the offset
    // the box is centred on (170, 100) and covers 150..190 by 90..110. Turning the box by 90
    // degrees swaps its width and height about the same centre.
    const Case cases[] = {
        {.what = "box by object",
         .code = 2,
         .words = {"obj", "box", "off", "angle", "dens"},
         .type = kPolygon,
         .box = {90, 100, 130, 120},
         .mass = 2 * 2.0f * 1.0f},
        {.what = "box by id",
         .code = 29,
         .words = {"id", "box", "off", "angle", "dens"},
         .type = kPolygon,
         .box = {90, 100, 130, 120},
         .mass = 4.0f},
        {.what = "box turned 90",
         .code = 29,
         .words = {"id", "box", "off", "angle90", "dens"},
         .type = kPolygon,
         .box = {100, 90, 120, 130},
         .mass = 4.0f},
        {.what = "box at object",
         .code = 33,
         .words = {"placer", "id", "box", "off", "angle", "dens"},
         .type = kPolygon,
         .box = {150, 90, 190, 110},
         .mass = 4.0f},
        {.what = "circle by object",
         .code = 26,
         .words = {"obj", "diam", "off", "dens"},
         .type = kCircle,
         .box = {100, 100, 120, 120},
         .mass = 2 * 3.14159265f * 0.25f},
        {.what = "circle by id",
         .code = 30,
         .words = {"id", "diam", "off", "dens"},
         .type = kCircle,
         .box = {100, 100, 120, 120},
         .mass = 2 * 3.14159265f * 0.25f},
        {.what = "circle at object",
         .code = 34,
         .words = {"placer", "id", "diam", "off", "dens"},
         .type = kCircle,
         .box = {160, 90, 180, 110},
         .mass = 2 * 3.14159265f * 0.25f},
        {.what = "polygon by object",
         .code = 27,
         .words = {"obj", "tri", "off", "dens"},
         .type = kPolygon,
         .box = {110, 110, 150, 130},
         .mass = 2 * 1.0f},
        {.what = "polygon by id",
         .code = 31,
         .words = {"id", "tri", "off", "dens"},
         .type = kPolygon,
         .box = {110, 110, 150, 130},
         .mass = 2 * 1.0f},
        {.what = "polygon at object",
         .code = 35,
         .words = {"placer", "id", "tri", "off", "dens"},
         .type = kPolygon,
         .box = {170, 100, 210, 120},
         .mass = 2 * 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        std::vector<intptr_t> p;
        // Copying each word into a std::string makes the comparisons below compare text and not
        // pointers. One word may stand for several parameters. A word that matches no branch adds
        // nothing, so a misspelt one would shift all parameters after it.
        for (std::string w : c.words) {
            if (w == "obj")
                p.push_back(O(object->object()));
            else if (w == "placer")
                p.push_back(O(placer->object()));
            else if (w == "id")
                p.push_back(I(0));
            else if (w == "box")
                p.insert(p.end(), {F(40.0f), F(20.0f)});
            else if (w == "diam")
                p.push_back(F(20.0f));
            else if (w == "tri")
                p.push_back(T("0,0,40,0,0,20"));
            else if (w == "off")
                p.insert(p.end(), {F(10.0f), F(10.0f)});
            else if (w == "angle")
                p.push_back(F(0.0f));
            else if (w == "angle90")
                p.push_back(F(90.0f));
            else if (w == "dens")
                p.insert(p.end(), {F(2.0f), F(0.3f), F(0.4f)});
        }
        Act(c.code, p);
        // Checked first and fatally, because everything below reads shape 0.
        ASSERT_EQ(physics->integer(54, {I(0)}), 1);
        EXPECT_EQ(ShapeInt(63, 0), c.type);
        ExpectBox(Box(0), {c.box[0], c.box[1], c.box[2], c.box[3]});
        // The three numbers of "dens" are density, friction and elasticity in that order; they
        // differ from each other, so a mix-up of any two shows.
        EXPECT_FLOAT_EQ(Shape(64, 0), 0.3f);
        EXPECT_FLOAT_EQ(Shape(65, 0), 0.4f);
        EXPECT_FLOAT_EQ(Shape(66, 0), 2.0f);
        EXPECT_NEAR(physics->real(50, {I(0)}), c.mass, 1e-4) << "the mass follows the shapes";
        EXPECT_EQ(ShapeInt(69, 0), 1) << "category 1";
        EXPECT_EQ(ShapeInt(70, 0), 0xFFFF) << "every mask";
    }
}

// An open chain of three vertices has two edges; closing it adds a third, from the last vertex
// back to the first.
TEST_F(Shapes, EdgeChainsAddOneShapePerEdge) {
    struct Case {
        const char* what;
        int code;
        bool atObject, byObject;
        int32_t closed;
        int32_t shapes;
        // The vertices are kept relative to the body even when another object places them. The
        // placer at (160, 90) lies (60, -10) from the body at (100, 100), and the offset (10, 10)
        // makes that (70, 0).
        float firstX, firstY; // the first vertex of the chain's first edge, local px
    };
    const Case cases[] = {
        {.what = "open, by object",
         .code = 28,
         .atObject = false,
         .byObject = true,
         .closed = 0,
         .shapes = 2,
         .firstX = 10.0f,
         .firstY = 10.0f},
        {.what = "closed, by id",
         .code = 32,
         .atObject = false,
         .byObject = false,
         .closed = 1,
         .shapes = 3,
         .firstX = 10.0f,
         .firstY = 10.0f},
        {.what = "at object",
         .code = 36,
         .atObject = true,
         .byObject = false,
         .closed = 0,
         .shapes = 2,
         .firstX = 70.0f,
         .firstY = 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        std::vector<intptr_t> p;
        if (c.atObject) p.push_back(O(placer->object()));
        p.push_back(c.byObject ? O(object->object()) : I(0));
        // The vertices are separated by semicolons here, where other tests use commas throughout;
        // both forms are read.
        p.insert(p.end(), {T("0,0;40,0;40,20"), I(c.closed), F(10.0f), F(10.0f), F(0.5f), F(0.0f)});
        Act(c.code, p);
        ASSERT_EQ(physics->integer(54, {I(0)}), c.shapes);
        std::vector<std::pair<float, float>> starts;
        for (int32_t n = 0; n < c.shapes; ++n) {
            EXPECT_EQ(ShapeInt(63, n), kEdge);
            EXPECT_EQ(Shape(66, n), 0.0f) << "edges have no density";
            starts.emplace_back(Shape(116, n), Shape(117, n));
        }
        // The start is looked for among all edges, so the test does not depend on which edge gets
        // which number. The comparison is exact, which works because these coordinates are whole
        // numbers.
        EXPECT_NE(std::find(starts.begin(), starts.end(), std::make_pair(c.firstX, c.firstY)), starts.end());
        EXPECT_EQ(physics->real(50, {I(0)}), 0.0f) << "a body of edges stays static";
    }
}

// Removal renumbers what is left, so numbers always run 0..count-1 in list order.
TEST_F(Shapes, RemovingAShapeRenumbersTheRest) {
    for (int code : {53, 72}) {
        SCOPED_TRACE(code);
        Scene();
        // Action 72 names the body by its object, action 53 by its id; the rest of the pass is the
        // same for both.
        const intptr_t body = code == 72 ? O(object->object()) : I(0);
        // The three shapes lie 50 px apart in a row, so a point at the centre of one ball cannot
        // touch the other.
        AddBall(*physics, 0, 20.0f, 1.0f, 0.0f, 0.0f);
        AddBox(*physics, 0, 20.0f, 20.0f, 1.0f, 0.2f, 50.0f, 0.0f);
        AddBall(*physics, 0, 20.0f, 1.0f, 100.0f, 0.0f);
        ASSERT_EQ(physics->integer(54, {I(0)}), 3);
        // Read before the removal, since the numbers change with it: old shape 2 has to answer as
        // shape 1 afterwards.
        std::vector<int32_t> types{ShapeInt(63, 0), ShapeInt(63, 1), ShapeInt(63, 2)};
        Act(code, {body, I(1)}); // the middle one
        ASSERT_EQ(physics->integer(54, {I(0)}), 2);
        EXPECT_EQ(ShapeInt(63, 0), types[0]);
        EXPECT_EQ(ShapeInt(63, 1), types[2]);
        EXPECT_EQ(Shape(113, 2), 0.0f) << "no third shape";
        // The numbers the engine's shapes carry are the new ones: a point test reports them.
        std::vector<int32_t> found;
        // Action 300 raises condition 11 for a shape at the point, and expression 120 is read
        // during that call, while it names the shape found.
        host.onRaise = [&](int32_t condition) {
            if (condition == 11) found.push_back(physics->integer(120));
        };
        // The centres are read back and not written as fixed numbers, so each point belongs to the
        // shape that now has that number. Their height is 100, as the shapes were added without a
        // vertical offset.
        const float x0 = Shape(114, 0), x1 = Shape(114, 1);
        physics->action(300, {F(x0), F(100.0f)});
        physics->action(300, {F(x1), F(100.0f)});
        // The callback refers to the local list, so it has to go before this pass ends and the
        // list with it.
        host.onRaise = nullptr;
        EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));
        Act(code, {body, I(5)}); // no such shape
        EXPECT_EQ(physics->integer(54, {I(0)}), 2);
        // As a shape number, -1 means all shapes of the body.
        Act(code, {body, I(-1)});
        EXPECT_EQ(physics->integer(54, {I(0)}), 0);
        EXPECT_EQ(ShapeInt(63, 0), 0);
    }
}

// The current definition: a polygon edited vertex by vertex, then added to the body.
TEST_F(Shapes, VertexEditingBuildsThePolygonTheBodyGets) {
    struct Case {
        const char* what;
        // Action codes with their parameters, carried out in this order on the current definition.
        // Positions count from 0.
        std::vector<std::pair<int, std::vector<intptr_t>>> edits;
        std::vector<std::pair<float, float>> vertices; // local px, in order
    };
    // The room is the number of vertices the definition can hold. Reading three vertices from a
    // text leaves room for three, so setting position 3 is ignored; after asking for room for
    // four, setting position 2 with only two vertices present adds the third.
    const Case cases[] = {
        {"added in order",
         {{56, {F(0), F(0)}}, {56, {F(40), F(0)}}, {56, {F(40), F(20)}}},
         {{0, 0}, {40, 0}, {40, 20}}},
        {"set replaces one",
         {{62, {T("0,0,40,0,40,20")}}, {58, {I(2), F(40), F(40)}}},
         {{0, 0}, {40, 0}, {40, 40}}},
        {"inserted at a position",
         {{62, {T("0,0,40,20,0,20")}}, {59, {I(1), F(40), F(0)}}},
         {{0, 0}, {40, 0}, {40, 20}, {0, 20}}},
        {"removed", {{62, {T("0,0,40,0,50,10,40,20")}}, {57, {I(2)}}}, {{0, 0}, {40, 0}, {40, 20}}},
        {"translated", {{62, {T("0,0,40,0,40,20")}}, {61, {F(10), F(-5)}}}, {{10, -5}, {50, -5}, {50, 15}}},
        {"cleared, then read",
         {{62, {T("9,9,9,9")}}, {60, {}}, {56, {F(0), F(0)}}, {56, {F(20), F(0)}}, {56, {F(0), F(20)}}},
         {{0, 0}, {20, 0}, {0, 20}}},
        {"precached room, then added",
         {{55, {I(8)}}, {56, {F(0), F(0)}}, {56, {F(40), F(0)}}, {56, {F(0), F(20)}}},
         {{0, 0}, {40, 0}, {0, 20}}},
        {"set past the end extends within the room",
         {{55, {I(4)}}, {56, {F(0), F(0)}}, {56, {F(40), F(0)}}, {58, {I(2), F(40), F(20)}}},
         {{0, 0}, {40, 0}, {40, 20}}},
        {"set past the room does nothing",
         {{62, {T("0,0,40,0,40,20")}}, {58, {I(3), F(0), F(20)}}},
         {{0, 0}, {40, 0}, {40, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        // Starts a new polygon definition, so that the edits work on an empty one.
        Act(37, {});
        for (const auto& [code, parameters] : c.edits) Act(code, parameters);
        Act(43, {F(1.0f)});
        // Only this puts the definition on the body; until then the edits change nothing in the
        // world.
        Act(50, {I(0)});
        ASSERT_EQ(physics->integer(54, {I(0)}), 1);
        ASSERT_EQ(ShapeInt(71, 0), int32_t(c.vertices.size()));
        for (size_t v = 0; v < c.vertices.size(); ++v) {
            // Expressions 72 and 73 answer in world pixels. The body is not turned, so its
            // position of 100 is simply added to the local vertex.
            EXPECT_NEAR(physics->real(72, {I(0), I(0), I(int32_t(v))}), 100.0f + c.vertices[v].first, 1e-3)
                << v;
            EXPECT_NEAR(physics->real(73, {I(0), I(0), I(int32_t(v))}), 100.0f + c.vertices[v].second, 1e-3)
                << v;
        }
    }
    // Fewer than three vertices make no shape.
    Scene();
    Act(37, {});
    Act(62, {T("0,0,40,0")});
    Act(50, {I(0)});
    EXPECT_EQ(physics->integer(54, {I(0)}), 0);
}

// The edits are chosen so that the outcome depends on each of them. Starting from (0,0) (40,0)
// (40,40), the first one appends (0,40).
TEST_F(Shapes, EdgeChainEditingBuildsItsEdges) {
    Scene();
    Act(39, {});
    Act(70, {T("0,0,40,0,40,40")});
    Act(64, {F(0.0f), F(40.0f)});
    // Inserting at 0 moves the others up: (-10,0) (0,0) (40,0) (40,40) (0,40).
    Act(66, {I(0), F(-10.0f), F(0.0f)});
    // Position 1 is now the old first vertex, (0,0), which becomes (-20,-20).
    Act(67, {I(1), F(-20.0f), F(-20.0f)});
    // Takes away the appended (0,40), which the insertion moved to position 4.
    Act(65, {I(4)});
    Act(69, {F(10.0f), F(0.0f)});
    // Without the loop, the four vertices would give only three edges.
    Act(71, {I(1)});
    Act(50, {I(0)});
    // (0,0) (-10,-20) (50,0) (50,40), looped, each shifted 10 px: four edges.
    ASSERT_EQ(physics->integer(54, {I(0)}), 4);
    // In a looped chain each vertex starts exactly one edge, so the starting points together are
    // all the vertices. Sorting them removes any dependence on the order of the edges.
    std::vector<std::pair<float, float>> starts;
    for (int32_t n = 0; n < 4; ++n) starts.emplace_back(Shape(116, n), Shape(117, n));
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::pair<float, float>>{{-10, -20}, {0, 0}, {50, 0}, {50, 40}}));
    Act(68, {});
    Act(64, {F(0.0f), F(0.0f)});
    Act(50, {I(0)});
    // The four edges added before stay: emptying or changing the definition does not touch shapes
    // a body already has.
    EXPECT_EQ(physics->integer(54, {I(0)}), 4) << "one vertex makes no edge";
}

TEST_F(Shapes, CircleDefinitionsAndObjectPlacement) {
    Scene();
    Act(38, {});
    // This is the diameter, so the radius read below is 15.
    Act(48, {F(30.0f)});
    Act(52, {F(5.0f), F(-5.0f)});
    Act(44, {F(0.7f)});
    Act(45, {F(0.1f)});
    Act(46, {I(3)});
    Act(47, {I(1)});
    Act(73, {I(6)});
    Act(74, {I(5)});
    Act(75, {I(-2)});
    Act(49, {O(object->object())});
    // The placer's (160, 90) plus the definition's offset (5, -5) gives (165, 85); the shape added
    // by the body's own object is at (105, 95).
    Act(51, {O(placer->object()), I(0)}); // the definition's offset from the placing object
    ASSERT_EQ(physics->integer(54, {I(0)}), 2);
    std::vector<std::pair<float, float>> centres{{Shape(114, 0), Shape(115, 0)},
                                                 {Shape(114, 1), Shape(115, 1)}};
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(centres, (std::vector<std::pair<float, float>>{{105, 95}, {165, 85}}));
    // Both shapes carry every setting, as adding a shape does not use up the definition.
    for (int32_t n = 0; n < 2; ++n) {
        EXPECT_FLOAT_EQ(Shape(113, n), 15.0f);
        EXPECT_FLOAT_EQ(Shape(64, n), 0.7f);
        EXPECT_FLOAT_EQ(Shape(65, n), 0.1f);
        EXPECT_EQ(ShapeInt(67, n), 3);
        EXPECT_EQ(Shape(128, n), 1.0f) << "a sensor";
        EXPECT_EQ(ShapeInt(69, n), 6);
        EXPECT_EQ(ShapeInt(70, n), 5);
        EXPECT_EQ(ShapeInt(68, n), -2);
    }
    // Category and mask bits one at a time.
    Act(76, {I(4)});
    // Bits are named by number from 0, not by value: adding category 4 sets 16, and removing
    // category 1 clears 2.
    Act(77, {I(1)});
    Act(78, {I(15)});
    Act(79, {I(0)});
    Act(50, {I(0)});
    // 6 with 16 added and 2 removed is 20.
    EXPECT_EQ(ShapeInt(69, 2), (6 | 16) & ~2) << "a new shape goes last";
    // 5 with bit 15 added and bit 0 removed is 0x8004.
    EXPECT_EQ(ShapeInt(70, 2), (5 | 0x8000) & ~1);
    Act(76, {I(16)}); // past the 16 categories: nothing
    Act(50, {I(0)});
    EXPECT_EQ(ShapeInt(69, 3), (6 | 16) & ~2);
}

TEST_F(Shapes, ShapeSettersChangeOneShapeOrAll) {
    struct Case {
        const char* what;
        // Each setter exists twice, once naming the body by its object and once by its id. Both
        // are followed by the shape number and the value.
        int byObject, byId;
        // Already packed as a parameter by F() or I(), so one field serves for real and whole
        // values.
        intptr_t value;
        int expression;
        bool isFloat;
        float expected;
    };
    // The bit setters start from a new shape's category 1 and mask 0xFFFF: adding category 3 gives
    // 1 | 8 = 9, removing mask bit 1 gives 0xFFFD, and adding mask bit 3, already set, changes
    // nothing.
    const Case cases[] = {
        {.what = "friction",
         .byObject = 120,
         .byId = 123,
         .value = F(0.9f),
         .expression = 64,
         .isFloat = true,
         .expected = 0.9f},
        {.what = "elasticity",
         .byObject = 121,
         .byId = 124,
         .value = F(0.6f),
         .expression = 65,
         .isFloat = true,
         .expected = 0.6f},
        {.what = "collision type",
         .byObject = 122,
         .byId = 125,
         .value = I(7),
         .expression = 67,
         .isFloat = false,
         .expected = 7},
        {.what = "group index",
         .byObject = 126,
         .byId = 133,
         .value = I(-3),
         .expression = 68,
         .isFloat = false,
         .expected = -3},
        {.what = "category bits",
         .byObject = 127,
         .byId = 134,
         .value = I(0x0A),
         .expression = 69,
         .isFloat = false,
         .expected = 0x0A},
        {.what = "mask bits",
         .byObject = 128,
         .byId = 135,
         .value = I(0x0C),
         .expression = 70,
         .isFloat = false,
         .expected = 0x0C},
        {.what = "add category",
         .byObject = 129,
         .byId = 136,
         .value = I(3),
         .expression = 69,
         .isFloat = false,
         .expected = 1 | 8},
        {.what = "remove category",
         .byObject = 130,
         .byId = 137,
         .value = I(0),
         .expression = 69,
         .isFloat = false,
         .expected = 0},
        {.what = "add mask",
         .byObject = 131,
         .byId = 138,
         .value = I(3),
         .expression = 70,
         .isFloat = false,
         .expected = 0xFFFF},
        {.what = "remove mask",
         .byObject = 132,
         .byId = 139,
         .value = I(1),
         .expression = 70,
         .isFloat = false,
         .expected = 0xFFFD},
        {.what = "density",
         .byObject = 302,
         .byId = 303,
         .value = F(3.0f),
         .expression = 66,
         .isFloat = true,
         .expected = 3.0f},
        {.what = "sensor",
         .byObject = 313,
         .byId = 312,
         .value = I(1),
         .expression = 128,
         .isFloat = true,
         .expected = 1.0f},
    };
    for (const Case& c : cases) {
        for (bool byObject : {true, false}) {
            for (int32_t which : {1, -1}) {
                SCOPED_TRACE(std::string(c.what) + (byObject ? " object " : " id ") + std::to_string(which));
                Scene();
                AddBox(*physics, 0, 20.0f, 20.0f, 1.0f);
                AddBox(*physics, 0, 20.0f, 20.0f, 1.0f, 0.2f, 40.0f, 0.0f);
                // Kept to show that setting shape 1 alone leaves shape 0 as it was.
                const float before0 = c.isFloat ? Shape(c.expression, 0) : float(ShapeInt(c.expression, 0));
                Act(byObject ? c.byObject : c.byId,
                    {byObject ? O(object->object()) : I(0), I(which), c.value});
                const auto read = [&](int32_t n) {
                    return c.isFloat ? Shape(c.expression, n) : float(ShapeInt(c.expression, n));
                };
                EXPECT_NEAR(read(1), c.expected, 1e-5);
                EXPECT_NEAR(read(0), which == -1 ? c.expected : before0, 1e-5);
                // Each 20 px box is one square metre and starts with a mass of 1. Density 3 on one
                // of them gives 3 + 1 = 4, on both 6, so the body's mass has to follow the change
                // at once.
                if (c.byId == 303) {
                    EXPECT_NEAR(physics->real(50, {I(0)}), which == -1 ? 6.0f : 4.0f, 1e-4) << "mass";
                }
            }
        }
    }
    // Out of range: a collision type past 31 and a category past 15 change nothing.
    Scene();
    AddBox(*physics, 0, 20.0f, 20.0f, 1.0f);
    // Given for all shapes, so the refusal is tested on the -1 route too; the shape keeps type 0
    // and category 1.
    Act(125, {I(0), I(-1), I(32)});
    Act(136, {I(0), I(-1), I(16)});
    EXPECT_EQ(ShapeInt(67, 0), 0);
    EXPECT_EQ(ShapeInt(69, 0), 1);
}

} // namespace
