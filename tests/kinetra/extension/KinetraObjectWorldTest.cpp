// World-wide behaviour of the physics object: debug drawing into an overlay, what a reset keeps,
// controllers and joint definitions.
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "zrvs2/ZsSurface.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

class KinetraWorld : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }
};

// An overlay object of another plug-in's kind, which keeps a surface as the first field of its
// own data and answers it to the player.
struct Overlay {
    static constexpr int16_t kKind = 33;
    ZsSurface surface;
    HostObject* object;
    Overlay(Host& host, int16_t number) {
        ZsSurfaceInit(&surface);
        ZsSurfaceCreate(&surface, 200, 200, nullptr);
        ZsSurfaceFill(&surface, 0x00102030);
        object = &host.addObject(number, 0, 0, 0);
        object->object()->kind = kKind;
        *static_cast<ZsSurface**>(ObjectKindData(object->object())) = &surface;
        host.addPluginKind(kKind, &SurfaceOf);
    }
    static ZsSurface* SurfaceOf(ObjectHeader* o) { return *static_cast<ZsSurface**>(ObjectKindData(o)); }
    // The value the event program names it by: its creation id above its number.
    intptr_t fixedValue() const {
        return I(int32_t(uint32_t(object->object()->creationId) << 16 | uint16_t(object->object()->number)));
    }
    ~Overlay() { ZsSurfaceFree(&surface); }
    uint32_t pixel(int x, int y) const { return surface.Row(y)[x] & 0x00FFFFFF; }
    int painted() const {
        int n = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) n += pixel(x, y) != 0;
        return n;
    }
};

TEST_F(KinetraWorld, DebugDrawingClearsTheOverlayAndDrawsTheShapes) {
    EditData edit;
    edit.gravityY = 0.0f;
    PhysicsObject physics(plugin, host, edit);
    Overlay overlay(host, 5);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    physics.action(29, {I(-1), F(40.0f), F(40.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    const uint32_t background = overlay.pixel(0, 0);
    physics.action(191, {I(9)}); // no such object: nothing changes
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background);
    EXPECT_EQ(host.redraws, 0);

    physics.action(191, {overlay.fixedValue()});
    physics.action(193, {I(0)});
    physics.action(267, {I(1)});
    physics.handle();
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(overlay.pixel(0, 0), 0u) << "cleared to colour 0";
    EXPECT_NE(overlay.pixel(80, 100), 0u) << "the box's left edge";
    EXPECT_NE(overlay.pixel(100, 100), 0u) << "its body, half-transparent";
    EXPECT_EQ(overlay.pixel(150, 150), 0u);

    physics.action(267, {I(0)}); // shapes off: only the clearing
    physics.handle();
    EXPECT_EQ(overlay.painted(), 0);

    physics.action(267, {I(1)});
    host.removeObject(5); // the overlay goes away while drawing is on
    ZsSurfaceFill(&overlay.surface, 0x00102030);
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background) << "a gone overlay is not drawn into";

    physics.action(192);
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background);
}

TEST_F(KinetraWorld, AResetKeepsQueuedEventsTypesAndDefinitionsUnderConstruction) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(143, {I(-1), F(0.0f), F(0.0f), F(100.0f)}); // a mouse joint to the ground
    ASSERT_EQ(physics.integer(2), 0);
    physics.action(12); // a definition under construction
    physics.action(17, {F(0.5f)});
    physics.action(186, {I(1), I(2)});
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t c) { events.emplace_back(c, physics.integer(28)); };
    physics.action(3);
    EXPECT_TRUE(events.empty()) << "the joint that went with the world is reported at the flush";
    EXPECT_EQ(physics.integer(0), -2);
    EXPECT_EQ(physics.integer(2), -2);
    physics.handle();
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{4, 0}}));
    EXPECT_EQ(physics.integer(28), -1);
    // The definition survived: a body made from it has its damping (nothing else shows it, so
    // it is the existence that is checked).
    physics.action(23, {F(0.0f), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), 0);
}

TEST_F(KinetraWorld, ControllersActOnTheirBodiesOnce) {
    EditData edit;
    edit.gravityY = 0.0f;
    edit.allowSleep = 0;
    PhysicsObject physics(plugin, host, edit);
    physics.action(12);
    physics.action(16, {F(2.0f), F(1.0f), F(0.0f), F(0.0f)});
    physics.action(23, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(314, {F(4.0f), F(0.0f)});
    ASSERT_EQ(physics.integer(127), 0);
    physics.action(307, {I(0), I(-1)});
    physics.action(307, {I(0), I(-1)}); // already a member: linked once
    EXPECT_EQ(physics.integer(131, {I(0)}), 1);
    EXPECT_EQ(physics.integer(132, {I(0)}), 0);
    EXPECT_EQ(physics.integer(132, {I(1)}), -1);
    physics.action(340, {I(0), F(100.0f), F(0.0f)}); // a setter of another kind: nothing
    for (int i = 0; i < 60; ++i) physics.handle();
    // F = m a: 4 N on 2 kg for one second gives 2 m/s.
    EXPECT_NEAR(physics.real(25, {I(0)}), 2.0f, 1e-3);
    physics.action(311, {I(-1)});
    EXPECT_EQ(physics.integer(129), 0);
    physics.action(307, {I(0), I(-1)}); // -1 still names the removed, now empty id
    EXPECT_EQ(physics.integer(129), 0);
}

TEST_F(KinetraWorld, JointDefinitionsResolveTheirAnchorsWhenTheJointIsMade) {
    EditData edit;
    edit.unitScale = 10.0f;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(11, {F(30.0f), F(0.0f), F(0.0f)});
    physics.action(164); // distance
    physics.action(211, {F(0.0f), F(0.0f), I(1)});
    physics.action(212, {F(0.0f), F(0.0f), I(1)});
    physics.action(213, {F(5.0f), I(0)}); // 0.5 m more than the anchors' distance
    physics.action(170, {I(0)});
    physics.action(174, {I(0), I(1)});
    ASSERT_EQ(physics.integer(2), 0);
    EXPECT_EQ(physics.integer(78, {I(0)}), 3);
    physics.action(168); // a gear whose references find nothing
    physics.action(221, {I(7), I(0)});
    physics.action(174, {I(0), I(1)});
    EXPECT_EQ(physics.integer(2), 0) << "refused: no joint, LastJointID as it was";
    physics.action(169, {I(0)}); // the stored distance definition
    physics.action(172, {I(1)});
    EXPECT_EQ(physics.integer(2), 1);
    EXPECT_EQ(physics.integer(77, {I(1)}), -2) << "the ground is the engine's first body";
    physics.action(169, {I(3)}); // empty slot: no definition
    physics.action(172, {I(0)});
    EXPECT_EQ(physics.integer(2), 1);
}

} // namespace

namespace {

// Definitions of player objects as the frame lists them, for the conditions on objects.
class KinetraSelection : public KinetraWorld {
protected:
    std::vector<ObjectInfoEntry> infos = std::vector<ObjectInfoEntry>(2);
    std::vector<HostObject*> objects;

    // Entry e gets objects numbered first, first + 1, ... chained by definition.
    void fill(int16_t e, int16_t first, int count) {
        ObjectInfoEntry& info = infos[size_t(e)];
        info.number = e;
        info.firstObject = first;
        info.objectCount = count;
        info.firstSelected = -1;
        info.stamp = 0;
        for (int i = 0; i < count; ++i) {
            objects.push_back(&host.addObject(int16_t(first + i), 10 * i, 0, ObjectFlags::kSprite));
            objects.back()->object()->nextOfDefinition = int16_t(i + 1 < count ? first + i + 1 : -1);
        }
        host.frame()->objectInfos = infos.data();
        host.frame()->objectInfoCount = int32_t(infos.size());
        host.frame()->selectionStamp = 7;
    }
    static ObjectParameter parameterFor(uint16_t reference) {
        ObjectParameter p{};
        p.head.size = int16_t(sizeof(ObjectParameter));
        p.head.type = ParameterType::kObject;
        p.reference = reference;
        return p;
    }
    void giveBody(PhysicsObject& physics, HostObject* o) {
        physics.action(1, {O(o->object()), F(0.0f), F(0.0f), I(0), I(0)});
    }
};

TEST_F(KinetraSelection, AnObjectConditionKeepsExactlyThePassingInstancesInOrder) {
    PhysicsObject physics(plugin, host);
    fill(0, 1, 4);
    giveBody(physics, objects[1]);
    giveBody(physics, objects[3]);
    ObjectParameter p = parameterFor(0);
    EXPECT_EQ(physics.conditionOn(43, &p), 1);
    EXPECT_EQ(infos[0].stamp, 7u);
    EXPECT_EQ(infos[0].selectedCount, 2);
    EXPECT_EQ(infos[0].firstSelected, 2);
    EXPECT_EQ(objects[1]->object()->nextSelected, 4);
    EXPECT_EQ(objects[3]->object()->nextSelected, -1);
    // Within the same event the selection is narrowed further: a bullet keeps nothing.
    EXPECT_EQ(physics.conditionOn(45, &p), 0);
    EXPECT_EQ(infos[0].selectedCount, 0);
    EXPECT_EQ(uint16_t(infos[0].firstSelected), 0x8000);
    // References outside the frame's list find nothing.
    ObjectParameter outside = parameterFor(9);
    EXPECT_EQ(physics.conditionOn(43, &outside), 0);
    // A whole record of another parameter type is not read as an object's, nor is a short one.
    ObjectParameter notObject = parameterFor(0);
    notObject.head.type = ParameterType::kExpression;
    ObjectParameter shortRecord = parameterFor(0);
    shortRecord.head.size = int16_t(sizeof(ObjectParameter) - 1);
    host.frame()->selectionStamp = 8;
    EXPECT_EQ(physics.conditionOn(43, &notObject), 0);
    EXPECT_EQ(physics.conditionOn(43, &shortRecord), 0);
    EXPECT_EQ(physics.conditionOn(43, &p), 1) << "the same reference as an object record";
}

// A walk takes no more objects than the entry counts, whatever its links say: a definition chain
// that leads back to its start selects each of its four objects once.
TEST_F(KinetraSelection, AWalkTakesNoMoreObjectsThanTheEntryCounts) {
    PhysicsObject physics(plugin, host);
    fill(0, 1, 4);
    for (HostObject* o : objects) giveBody(physics, o);
    objects[3]->object()->nextOfDefinition = 1;
    ObjectParameter p = parameterFor(0);
    EXPECT_EQ(physics.conditionOn(43, &p), 1);
    EXPECT_EQ(infos[0].selectedCount, 4);
    EXPECT_EQ(infos[0].firstSelected, 1);
    EXPECT_EQ(objects[3]->object()->nextSelected, -1);
    // The selection it made is walked the same way.
    objects[3]->object()->nextSelected = 1;
    EXPECT_EQ(physics.conditionOn(43, &p), 1);
    EXPECT_EQ(infos[0].selectedCount, 4);
    EXPECT_EQ(objects[3]->object()->nextSelected, -1);
}

TEST_F(KinetraSelection, AQualifierHoldsWhenAnyOfItsDefinitionsKeepsAnObject) {
    PhysicsObject physics(plugin, host);
    fill(0, 1, 2);
    fill(1, 3, 2);
    giveBody(physics, objects[3]);
    std::vector<uint8_t> lists(QualifierListSize(2) + 8, 0);
    auto* pairs = reinterpret_cast<QualifierPair*>(lists.data() + sizeof(QualifierListHead));
    pairs[0] = {0, 0};
    pairs[1] = {1, 1};
    pairs[2] = {kEndOfQualifierList, kEndOfQualifierList};
    host.frame()->qualifierLists = lists.data();
    host.frame()->qualifierListsSize = uint32_t(lists.size());
    ObjectParameter p = parameterFor(kQualifierReference | 0);
    EXPECT_EQ(physics.conditionOn(43, &p), 1);
    EXPECT_EQ(infos[0].selectedCount, 0);
    EXPECT_EQ(infos[1].selectedCount, 1);
    EXPECT_EQ(infos[1].firstSelected, 4);
}

TEST_F(KinetraWorld, RealAnglesAreReadAndWrittenAsFloats) {
    EditData edit;
    edit.anglesAreReal = 1;
    PhysicsObject physics(plugin, host, edit);
    HostObject& o = host.addObject(1, 40, 40);
    o.motion()->angle = int32_t(FloatToBits(90.0f));
    physics.action(1, {O(o.object()), F(0.0f), F(0.0f), I(1), I(0)});
    EXPECT_NEAR(physics.real(49, {I(-1)}), 90.0f, 1e-3) << "the body took the object's angle";
    physics.handle();
    EXPECT_FLOAT_EQ(BitsToFloat(uint32_t(o.motion()->angle)), 90.0f) << "and gives it back as a float";
}

} // namespace

namespace {

// Every code of the catalogue, called with parameters of many values on a world with bodies,
// shapes, joints and a controller: each answers safely (the sanitizers watch the memory).
TEST_F(KinetraWorld, EveryCodeAnswersSafelyWhateverItsParameters) {
    PhysicsObject physics(plugin, host);
    HostObject& sprite = host.addObject(3, 50, 50);
    const auto populate = [&] {
        PopulateWorld(physics, sprite);
        physics.action(314, {F(1.0f), F(0.0f)});
        physics.action(307, {I(1), I(-1)});
    };
    populate();
    const char* texts[] = {"0,0,20,0,20,20", "{s=c:{r=5}}", "c:{r=5}", "", "p:{v=(0,0,1,0,0,1)}", "1;2;x"};
    const int32_t ints[] = {-1, 0, 1, 2, -2, 31, 32, 65535, 1000000};
    const float floats[] = {0.0f, 1.0f, -1.0f, 90.0f, 1e9f, -0.5f};
    int turn = 0;
    bool inConditions = false;
    ObjectParameter record{};
    record.head.size = int16_t(sizeof(ObjectParameter));
    record.head.type = ParameterType::kObject;
    host.parameterSource = [&](intptr_t wanted) -> intptr_t {
        ++turn;
        switch (wanted) {
            case WantedType::kString: return T(texts[size_t(turn) % std::size(texts)]);
            case WantedType::kAsEvaluated: // an object while actions run, its record in conditions
                if (turn % 3 == 0) return 0;
                return inConditions ? O(reinterpret_cast<ObjectHeader*>(&record)) : O(sprite.object());
            case WantedType::kFloat: return F(floats[size_t(turn) % std::size(floats)]);
            default: return I(ints[size_t(turn) % std::size(ints)]);
        }
    };
    physics.object()->currentParameter = &record.head; // where the cursor of a condition stands
    for (int round = 0; round < 3; ++round) {
        for (int code = 0; code < 357; ++code) {
            if (code == 3 || code == 24 || code == 25) populate();
            plugin.info.actions[code](physics.object(), 0, 0);
        }
        inConditions = true;
        for (int code = 0; code < 72; ++code)
            for (intptr_t first : {intptr_t(0), O(reinterpret_cast<ObjectHeader*>(&record))})
                plugin.info.conditions[code](physics.object(), first, I(round - 1));
        inConditions = false;
        for (int code = 0; code < 148; ++code) {
            host.expressionArguments.assign({I(round - 1), I(0), I(1), F(1.0f)});
            plugin.info.expressions[code](physics.object(), 0);
        }
        physics.handle();
    }
    host.parameterSource = nullptr;
    physics.object()->currentParameter = nullptr;
}

} // namespace
