// A movement plug-in for tests. Its movements, by the identifier stored with them:
//   1  steady: moves by its stored (dx, dy) each loop; stop, start, reverse and bounce act on it,
//      set speed scales the step (speed 8 is the stored step), the getters answer what was set;
//      its step, speed and stopped flag travel in saved positions
//   2  unruly: leaves a direction and a speed outside their ranges, answers out of range, and
//      fails to save; 5 the same on the other side of each range
//   3  none: CreateMvt answers null
//   4  foreign: its object's table is of another version
//   6  far: leaves the object's place at the 32-bit limits
// Its x and y entries place the object and count their calls (extension calls 0x78 and 0x79
// answer the counts).
#include "extension-interface/FrameRunState.h"
#include "extension-interface/MovementPluginInterface.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectLayout.h"
#include "zrvs2/ZsFile.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Plugin : MovementPlugin {
    uint32_t identifier = 0;
    int16_t dx = 0, dy = 0;
};

struct Instance : MovementInstance {
    Plugin* plugin = nullptr;
    int32_t dx = 0, dy = 0, speed = 8, acceleration = 0, gravity = 0;
    int32_t xCalls = 0, yCalls = 0;
    int32_t moves = 0;
    bool stopped = false;
};

Instance* Self(MovementInstance* i) {
    return static_cast<Instance*>(i);
}
bool Unruly(const Instance* i) {
    return i->plugin->identifier == 2 || i->plugin->identifier == 5;
}

int32_t Move(MovementInstance* self, ObjectHeader* o) {
    Instance* i = Self(self);
    MotionPart* m = MotionPartOf(o);
    if (i->plugin->identifier == 2) {
        m->direction = 1000, m->speed = -40;
        return 1;
    }
    if (i->plugin->identifier == 5) {
        m->direction = -3, m->speed = 400;
        return 1;
    }
    if (i->plugin->identifier == 6) {
        o->x = 2147483647, o->y = -2147483647 - 1;
        return 1;
    }
    if (i->stopped) {
        m->speed = 0;
        return 0;
    }
    o->x += i->dx * i->speed / 8;
    o->y += i->dy * i->speed / 8;
    m->direction = i->dx > 0 ? 0 : i->dx < 0 ? 16 : i->dy < 0 ? 8 : 24;
    m->speed = i->speed;
    // Collisions are the player's: its service raises the events of the new position.
    if (auto handle = o->frameRunState->services.HandleObjectCollisionsService) handle(o);
    // The events just run may have switched this movement or destroyed the object: the instance
    // must live until its move returns.
    ++i->moves;
    return 1;
}

void Init(MovementInstance* self, MovementPlugin* plugin, ObjectHeader*) {
    Instance* i = Self(self);
    i->plugin = static_cast<Plugin*>(plugin);
    i->dx = i->plugin->dx, i->dy = i->plugin->dy;
}
void ReleaseInstance(MovementInstance* self) {
    delete Self(self);
}
void Stop(MovementInstance* self, ObjectHeader*, int32_t) {
    Self(self)->stopped = true;
}
void Start(MovementInstance* self, ObjectHeader*) {
    Self(self)->stopped = false;
}
void Reverse(MovementInstance* self, ObjectHeader*) {
    Self(self)->dx = -Self(self)->dx, Self(self)->dy = -Self(self)->dy;
}
void Bounce(MovementInstance* self, ObjectHeader* o, int32_t) {
    Reverse(self, o);
}
void SetSpeed(MovementInstance* self, ObjectHeader*, int32_t speed) {
    Self(self)->speed = speed;
}
void SetPosition(MovementInstance*, ObjectHeader* o, int32_t x, int32_t y) {
    o->x = x, o->y = y;
}
void SetX(MovementInstance* self, ObjectHeader* o, int32_t x) {
    o->x = x, ++Self(self)->xCalls;
}
void SetY(MovementInstance* self, ObjectHeader* o, int32_t y) {
    o->y = y, ++Self(self)->yCalls;
}
int32_t SetAcceleration(MovementInstance* self, ObjectHeader*, int32_t value) {
    Instance* i = Self(self);
    return i->acceleration = i->plugin->identifier == 2 ? -7 : i->plugin->identifier == 5 ? 900 : value;
}
int32_t SetGravity(MovementInstance* self, ObjectHeader*, int32_t value) {
    return Self(self)->gravity = value;
}
// Its state in a saved position: a tag, then the step, the speed and the stopped flag.
constexpr uint32_t kSavedStateTag = 0x3154564D; // "MVT1"

intptr_t Call(MovementInstance* self, ObjectHeader*, int32_t code, intptr_t parameter) {
    Instance* i = Self(self);
    const ZsInputFile file = ZsInputFile(parameter);
    uint32_t words[5] = {kSavedStateTag, uint32_t(i->dx), uint32_t(i->dy), uint32_t(i->speed), i->stopped};
    switch (code) {
        case 0x77: return i->dx * 1000 + parameter;
        case 0x78: return i->xCalls;
        case 0x79: return i->yCalls;
        case kMovementCallSaveState:
            if (Unruly(i)) return 0;
            return ZsFileWrite(file, words, sizeof(words)) == 0 ? 1 : 0;
        case kMovementCallLoadState:
            if (ZsFileRead(file, words, sizeof(words)) != 0 || words[0] != kSavedStateTag || words[4] > 1)
                return 0;
            i->dx = int32_t(words[1]), i->dy = int32_t(words[2]), i->speed = int32_t(words[3]);
            i->stopped = words[4] != 0;
            return 1;
        default: return 0;
    }
}
int32_t GetSpeed(MovementInstance* self, ObjectHeader*) {
    const uint32_t identifier = Self(self)->plugin->identifier;
    return identifier == 2 ? 9999 : identifier == 5 ? -9999 : Self(self)->speed;
}
int32_t GetAcceleration(MovementInstance* self, ObjectHeader*) {
    return Self(self)->acceleration;
}
int32_t GetGravity(MovementInstance* self, ObjectHeader*) {
    return Self(self)->gravity;
}

const MovementInstanceOps kInstanceOps = {
    .version = kMovementPluginVersion,
    .size = sizeof(MovementInstanceOps),
    .init = Init,
    .release = ReleaseInstance,
    .move = Move,
    .setPosition = SetPosition,
    .setX = SetX,
    .setY = SetY,
    .stop = Stop,
    .bounce = Bounce,
    .reverse = Reverse,
    .start = Start,
    .setSpeed = SetSpeed,
    .setMaxSpeed = nullptr,
    .setDirection = nullptr,
    .setAcceleration = SetAcceleration,
    .setDeceleration = nullptr,
    .setRotationSpeed = nullptr,
    .setDirections = nullptr,
    .setGravity = SetGravity,
    .call = Call,
    .getSpeed = GetSpeed,
    .getAcceleration = GetAcceleration,
    .getDeceleration = nullptr,
    .getGravity = GetGravity,
};

void ReleasePlugin(MovementPlugin* self) {
    delete static_cast<Plugin*>(self);
}
void Load(MovementPlugin* self, const uint8_t* data, uint32_t size, int32_t) {
    Plugin* p = static_cast<Plugin*>(self);
    if (size >= 4) std::memcpy(&p->dx, data, 2), std::memcpy(&p->dy, data + 2, 2);
}
MovementInstance* CreateInstance(MovementPlugin*) {
    Instance* i = new Instance;
    i->ops = &kInstanceOps;
    return i;
}

const MovementPluginOps kPluginOps = {kMovementPluginVersion, sizeof(MovementPluginOps), ReleasePlugin, Load,
                                      CreateInstance};
const MovementPluginOps kForeignOps = {kMovementPluginVersion + 1, sizeof(MovementPluginOps), ReleasePlugin,
                                       Load, CreateInstance};

} // namespace

extern "C" __attribute__((visibility("default"))) MovementPlugin* CreateMvt(uint32_t identifier) {
    if (identifier < 1 || identifier > 6 || identifier == 3) return nullptr;
    static Plugin foreign; // never released: the player cannot call through its table
    if (identifier == 4) return foreign.ops = &kForeignOps, &foreign;
    Plugin* p = new Plugin;
    p->ops = &kPluginOps;
    p->identifier = identifier;
    return p;
}
