// Debug drawing into the overlay plug-in's object: every shape kind, a joint and the bodies'
// transforms appear on the surface that object shows.
#include "tests/kinetra/extension/KinetraFamilies.h"
#include "tests/support/ImageCompare.h"
#include "zrvs2/ZsSurface.h"

namespace {

using namespace kntest;

// An object of the overlay plug-in, 200 x 200 px, under number 5.
class Overlay {
public:
    zrtest::PluginModule module{std::string(ZR_BIN_DIR) + "/overlay.zrx"};

    explicit Overlay(Host& host)
        : placed_(
              size_t(module.get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(host.frame(), nullptr)),
              0, host.frame()) {
        zrtest::Bytes b;
        b.u32(28).u32(0).u32(1).u32(0).u32(0).u32(200).u32(200);
        stored_.assign(b.view().begin(), b.view().end());
        created_ =
            module.get<CreateRunObjectRoutine>("CreateRunObject")(placed_.object(), stored_.data(), nullptr);
        host.placeObject(5, placed_.object());
        // Of a plug-in kind whose plug-in shows a surface, as the physics object asks of an overlay.
        placed_.object()->kind = 33;
        placed_.object()->creationId = 1;
        host.addPluginKind(33, module.get<GetRunObjectSurfaceRoutine>("GetRunObjectSurface"));
    }
    // How the event program names the overlay: its creation id above its number.
    intptr_t fixedValue() { return intptr_t(1 << 16 | 5); }
    ~Overlay() { module.get<DestroyRunObjectRoutine>("DestroyRunObject")(placed_.object(), 0); }
    intptr_t created() const { return created_; }
    ZsSurface* shown() {
        return module.get<GetRunObjectSurfaceRoutine>("GetRunObjectSurface")(placed_.object());
    }
    ZsSurface* firstField() { return *static_cast<ZsSurface**>(ObjectKindData(placed_.object())); }
    uint32_t pixel(int x, int y) { return shown()->Row(y)[x] & 0x00FFFFFF; }

private:
    zrtest::PlacedObject placed_;
    std::vector<uint8_t> stored_;
    intptr_t created_ = -1;
};

using DebugDrawing = Family;

TEST_F(DebugDrawing, EveryShapeKindJointAndTransformShowsOnTheOverlay) {
    Overlay overlay(host);
    ASSERT_TRUE(overlay.module.loaded()) << overlay.module.error();
    ASSERT_EQ(overlay.created(), 0);
    ASSERT_NE(overlay.shown(), nullptr);
    EXPECT_EQ(overlay.firstField(), overlay.shown()) << "the surface a drawing object finds is the one shown";

    PhysicsObject physics(plugin, host, Space());
    const int32_t ball = Body(physics, 50.0f, 50.0f);
    AddBall(physics, ball, 40.0f, 1.0f);
    const int32_t box = BoxBody(physics, 150.0f, 50.0f, 40.0f, 20.0f, 1.0f);
    const int32_t ground = Body(physics, 0.0f, 0.0f);
    physics.action(32, {I(ground), T("20,150,180,150"), I(0), F(0.0f), F(0.0f), F(0.2f), F(0.0f)});
    physics.action(153, {I(ball), I(box), F(50.0f), F(50.0f), I(0), F(150.0f), F(50.0f), I(0), I(0)});
    ASSERT_EQ(physics.integer(23), 1);
    physics.action(191, {I(int32_t(overlay.fixedValue()))});
    physics.action(193, {I(0x01 | 0x02 | 0x40)}); // shapes, joints, centres of mass
    physics.handle();

    struct Spot {
        const char* what;
        int x, y;
        bool painted;
    };
    const Spot spots[] = {
        {"the circle's outline", 70, 50, true},
        {"inside the circle", 50, 65, true},
        {"the box's outline", 130, 45, true},
        {"inside the box", 140, 55, true},
        {"the edge", 100, 150, true},
        {"the joint between the centres", 100, 50, true},
        {"outside everything", 100, 100, false},
        {"beside the edge", 100, 160, false},
    };
    for (const Spot& s : spots) EXPECT_EQ(overlay.pixel(s.x, s.y) != 0, s.painted) << s.what;
    // Each body's transform, drawn last: a red axis along its x, a green one up the screen.
    EXPECT_EQ(overlay.pixel(155, 50), 0xFF0000u) << "red";
    EXPECT_EQ(overlay.pixel(150, 45), 0x00FF00u) << "green";
    // The whole picture, every shape kind, the joint and the transforms, against its committed image.
    EXPECT_EQ(zrtest::CompareWithExpected(overlay.shown(), std::string(ZR_SOURCE_DIR) + "/tests/kinetra/extension/expected",
                                          "debug-draw"),
              "");

    // Joints off: the joint's line goes, the shapes stay.
    physics.action(268, {I(0)});
    physics.handle();
    EXPECT_EQ(overlay.pixel(100, 50), 0u);
    EXPECT_NE(overlay.pixel(100, 150), 0u);
    // Stopped: the overlay keeps its last picture.
    physics.action(192);
    physics.action(88, {I(box), F(100.0f), F(0.0f)});
    physics.handle();
    EXPECT_NE(overlay.pixel(140, 55), 0u);
}

} // namespace
