#pragma once
// A small host for the physics plug-in: the built kinetra.zrx bound by name, a frame run state
// whose services feed scripted parameters and record what the plug-in raises and moves, player
// objects laid out as the player lays them out, and stored data written field by field.
#include "Common/knSettings.h"
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/ParameterCursor.h"
#include "tests/support/Bytes.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/probe/PluginHarness.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kntest {

// Stored data of the physics object, with engine settings for a world in metres.
using EditData = zrtest::PhysicsSettings;

// A player object: header, motion part and sprite block where the flags ask for them.
class HostObject {
public:
    HostObject(int16_t number, FrameRunState* frame, uint32_t flags, int32_t x, int32_t y)
        : placed_(PlaceObjectBlocks(flags, 8).totalSize, flags, frame) {
        ObjectHeader* o = placed_.object();
        o->number = number;
        o->creationId = 1; // alive
        o->x = x, o->y = y;
        o->nextSelected = -1;
        o->nextOfDefinition = -1;
        const ObjectLayout layout = PlaceObjectBlocks(flags, 8);
        if (MotionPart* motion = MotionPartOf(o)) {
            motion->spriteBlockOffset = int32_t(layout.spriteBlock);
            motion->animationBlockOffset = int32_t(layout.animationBlock);
        }
    }
    ObjectHeader* object() { return placed_.object(); }
    MotionPart* motion() { return MotionPartOf(object()); }
    SpriteBlock* sprite() { return SpriteBlockOf(object()); }

private:
    zrtest::PlacedObject placed_;
};

// The frame and its services. One host at a time: the services are plain routines.
class Host {
public:
    explicit Host(int32_t maxObjects = 32)
        : frame_(zrtest::ZeroedFrameRunState()), table_(size_t(maxObjects)) {
        current() = this;
        frame_->maxObjects = maxObjects;
        frame_->objectTable = table_.data();
        FrameRunServices& s = frame_->services;
        s.ActionParameterService = &ActionParameter;
        s.FirstExpressionParameterService = &FirstExpressionParameter;
        s.NextExpressionParameterService = &NextExpressionParameter;
        s.TriggerExtensionEventService = &Trigger;
        s.SetPositionService = &SetPosition;
        s.DestroyObjectService = &DestroyObject;
        s.RequestRedrawService = &RequestRedraw;
    }
    ~Host() { current() = nullptr; }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    FrameRunState* frame() { return frame_.get(); }

    // A player object under its number in the object table.
    HostObject& addObject(int16_t number, int32_t x, int32_t y, uint32_t flags = ObjectFlags::kSprite) {
        objects_.push_back(std::make_unique<HostObject>(number, frame(), flags, x, y));
        table_[size_t(number)].object = objects_.back()->object();
        return *objects_.back();
    }
    void removeObject(int16_t number) { table_[size_t(number)].object = nullptr; }
    // An object made elsewhere (another plug-in's) under its number.
    void placeObject(int16_t number, ObjectHeader* object) {
        object->number = number;
        table_[size_t(number)].object = object;
    }

    // A plug-in kind of the frame (32 and up), with the surface routine its plug-in exports
    // (none: a kind that keeps no surface).
    void addPluginKind(int16_t kind, GetRunObjectSurfaceRoutine surface) {
        const size_t slot = size_t(kind - 32);
        if (runRecords_.size() <= slot) runRecords_.resize(slot + 1);
        runRecords_[slot] = ExtensionRunRecord{};
        runRecords_[slot].GetRunObjectSurface = surface;
        frame_->extensionRunRecords = runRecords_.data();
        frame_->extensionSlotCount = int32_t(runRecords_.size());
    }

    // Parameters of the next action or condition, in order (float bits for float parameters).
    std::deque<intptr_t> actionParameters;
    // Where the parameters a condition's cursor stands on end: each read then moves the cursor
    // past the parameter it takes, as the player's service does (none: the cursor stays).
    const void* cursorEnd = nullptr;
    // When set, answers every action parameter by its wanted type in place of the queue.
    std::function<intptr_t(intptr_t wantedType)> parameterSource;
    // Arguments of the next expression; each fetch is recorded as 'F' (first) or 'N' (next).
    std::deque<intptr_t> expressionArguments;
    std::string fetches;
    // Runs after a fetch is recorded, before its value is answered (a nested expression).
    std::function<void()> onFetch;
    std::vector<int32_t> raised;
    std::function<void(int32_t)> onRaise;
    std::vector<int16_t> destroyed;
    int redraws = 0;

    static Host*& current() {
        static Host* host = nullptr;
        return host;
    }

private:
    static intptr_t Pop(std::deque<intptr_t>& queue) {
        if (queue.empty()) return 0;
        intptr_t v = queue.front();
        queue.pop_front();
        return v;
    }
    static intptr_t Fetched() {
        Host* h = current();
        const intptr_t v = Pop(h->expressionArguments);
        if (auto hook = std::exchange(h->onFetch, nullptr)) hook();
        return v;
    }
    static intptr_t ActionParameter(ObjectHeader* object, intptr_t wantedType, intptr_t) {
        Host* h = current();
        if (h->cursorEnd) TakeParameterAtCursor(object, h->cursorEnd);
        if (h->parameterSource) return h->parameterSource(wantedType);
        return Pop(h->actionParameters);
    }
    static intptr_t FirstExpressionParameter(ObjectHeader*, intptr_t, intptr_t) {
        current()->fetches += 'F';
        return Fetched();
    }
    static intptr_t NextExpressionParameter(ObjectHeader*, intptr_t, intptr_t) {
        current()->fetches += 'N';
        return Fetched();
    }
    static intptr_t Trigger(ObjectHeader*, intptr_t condition, intptr_t) {
        Host* h = current();
        h->raised.push_back(int32_t(condition));
        if (h->onRaise) h->onRaise(int32_t(condition));
        return 0;
    }
    static intptr_t SetPosition(ObjectHeader* object, intptr_t x, intptr_t y) {
        object->x = int32_t(x);
        object->y = int32_t(y);
        return 0;
    }
    static intptr_t DestroyObject(ObjectHeader* object, intptr_t, intptr_t) {
        current()->destroyed.push_back(object->number);
        return 0;
    }
    static intptr_t RequestRedraw(ObjectHeader*, intptr_t, intptr_t) {
        ++current()->redraws;
        return 0;
    }

    std::unique_ptr<FrameRunState> frame_;
    std::vector<ObjectTableEntry> table_;
    std::vector<std::unique_ptr<HostObject>> objects_;
    std::vector<ExtensionRunRecord> runRecords_;
};

// Parameter values as the player's services hand them over.
inline intptr_t I(int32_t v) {
    return intptr_t(v);
}
inline intptr_t F(float v) {
    return FloatToValue(v);
}
inline intptr_t O(ObjectHeader* o) {
    return reinterpret_cast<intptr_t>(o);
}
inline intptr_t T(const char* text) {
    return reinterpret_cast<intptr_t>(text);
}

// The plug-in and one physics object of a host.
class Plugin {
public:
    zrtest::PluginModule module{std::string(ZR_BIN_DIR) + "/kinetra.zrx"};
    ExtensionRunInfo info{};

    Plugin() {
        if (auto gri = module.get<GetRunObjectInfosRoutine>("GetRunObjectInfos")) gri(nullptr, &info);
    }
    template <class Routine> Routine get(const char* name) const { return module.get<Routine>(name); }
};

class PhysicsObject {
public:
    PhysicsObject(const Plugin& plugin, Host& host, const EditData& edit = EditData{})
        : plugin_(plugin), host_(host),
          placed_(
              size_t(plugin.get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(host.frame(), nullptr)),
              0, host.frame()) {
        placed_->number = 0;
        const zrtest::Bytes b = edit.bytes();
        stored_.assign(b.view().begin(), b.view().end());
        created_ = plugin.get<CreateRunObjectRoutine>("CreateRunObject")(object(), stored_.data(), nullptr);
    }
    ~PhysicsObject() { plugin_.get<DestroyRunObjectRoutine>("DestroyRunObject")(object(), 0); }

    ObjectHeader* object() { return placed_.object(); }
    intptr_t created() const { return created_; }

    void action(int code, std::initializer_list<intptr_t> parameters = {}) {
        actionList(code, std::vector<intptr_t>(parameters));
    }
    void actionList(int code, const std::vector<intptr_t>& parameters) {
        host_.actionParameters.assign(parameters.begin(), parameters.end());
        plugin_.info.actions[code](object(), 0, 0);
    }
    intptr_t condition(int code, std::initializer_list<intptr_t> parameters = {}, intptr_t first = 0,
                       intptr_t second = 0) {
        host_.actionParameters.assign(parameters.begin(), parameters.end());
        return plugin_.info.conditions[code](object(), first, second);
    }
    // A condition whose first parameter is an object: the player hands its record, on which the
    // parameter cursor stands.
    intptr_t conditionOn(int code, ObjectParameter* record, intptr_t second = 0,
                         std::initializer_list<intptr_t> parameters = {}) {
        object()->currentParameter = &record->head;
        host_.cursorEnd = record + 1;
        const intptr_t answer = condition(code, parameters, reinterpret_cast<intptr_t>(record), second);
        host_.cursorEnd = nullptr;
        object()->currentParameter = nullptr;
        return answer;
    }
    // The raw result and whether it came as float bits.
    intptr_t expression(int code, std::initializer_list<intptr_t> arguments = {}, bool* isFloat = nullptr) {
        host_.expressionArguments.assign(arguments.begin(), arguments.end());
        object()->stateFlags &= uint16_t(~(ObjectStateFlags::kFloatResult | ObjectStateFlags::kStringResult));
        const intptr_t r = plugin_.info.expressions[code](object(), 0);
        if (isFloat) *isFloat = (object()->stateFlags & ObjectStateFlags::kFloatResult) != 0;
        return r;
    }
    int32_t integer(int code, std::initializer_list<intptr_t> arguments = {}) {
        return int32_t(expression(code, arguments));
    }
    float real(int code, std::initializer_list<intptr_t> arguments = {}) {
        bool isFloat = false;
        const intptr_t r = expression(code, arguments, &isFloat);
        return isFloat ? ValueToFloat(r) : float(int32_t(r));
    }
    void handle() { plugin_.get<HandleRunObjectRoutine>("HandleRunObject")(object()); }

private:
    const Plugin& plugin_;
    Host& host_;
    zrtest::PlacedObject placed_;
    std::vector<uint8_t> stored_;
    intptr_t created_ = -1;
};

// A world with something of each kind to act on: a body at the sprite with a circle, a body at
// a point with a box, a revolute joint between them.
inline void PopulateWorld(PhysicsObject& physics, HostObject& sprite) {
    physics.action(1, {O(sprite.object()), F(0.0f), F(0.0f), I(1), I(0)});
    physics.action(26, {O(sprite.object()), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(11, {F(100.0f), F(50.0f), F(0.0f)});
    physics.action(29, {I(-1), F(20.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(151, {I(0), I(1), F(75.0f), F(50.0f), I(0), I(0)});
}

} // namespace kntest
