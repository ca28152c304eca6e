/*
 * Runs movements whose code lives in loadable modules and keeps the player's state consistent
 * around that foreign code. An application record owns one table: modules read from a stored list,
 * and plug-in objects created from them, filed under the address of the movement record they were
 * made for. When an object takes such a movement, the plug-in object makes an instance, which then
 * receives the object's moves, actions, value requests and save calls through its ops table.
 * Modules must be loaded before plug-in objects are created, and plug-in objects released before
 * their modules are unloaded.
 */
#include "player/movement/MovementPlugins.h"

#include "base/ByteStream.h"
#include "extension-interface/MovementPluginInterface.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "player/movement/MovementInternal.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

using namespace movement;

struct MovementPluginEntry {
    PlModule* module = nullptr;
    std::string name; // empty: an empty slot
    // Points into the module, so it is valid only while the module stays loaded;
    // UnloadMovementPlugin clears both together.
    CreateMovementRoutine create = nullptr;
};

// A stored movement's plug-in object, by the movement's record inside its definition.
struct PluginObject {
    // Kept because the map's key, a record address, does not tell which definition it belongs to;
    // FreePluginMovements selects by it.
    const ObjectDefinition* definition;
    MovementPlugin* plugin;
};

struct MovementPluginTable {
    std::vector<MovementPluginEntry> entries;
    std::map<const uint8_t*, PluginObject> objects;
};

// The table has no destructor that unloads modules or releases plug-in objects.
// UnloadMovementPlugins does both before it resets the pointer.
void MovementPluginTableDeleter::operator()(MovementPluginTable* table) const noexcept {
    DeleteRecord(table);
}

namespace {

// The plug-in moves running now, innermost first (an event a move runs can move another object):
// an instance freed inside its own move is released when that move returns.
struct MoveInProgress {
    MovementInstance* instance;
    bool releaseAfter;
    MoveInProgress* outer;
};
// Heads a list of records on the stacks of running PluginMoveRoutine calls. Each call links its
// own and puts the outer one back, so the list never outlives the frames it points into.
MoveInProgress* g_innermostMove = nullptr;

MovementPluginTable* TableOf(const AppRecord* app) {
    return app ? app->movementPlugins.get() : nullptr;
}

// What a plug-in hands over is used only when its table is the one the player knows.
template <class Object> bool Usable(const Object* object) {
    using Ops = std::remove_cvref_t<decltype(*object->ops)>;
    // The order matters: version and size are read only after both pointers proved non-null. The
    // version must match exactly, while a larger size is accepted because the known fields still
    // fit.
    return object && object->ops && object->ops->version == kMovementPluginVersion &&
           object->ops->size >= sizeof(Ops);
}

const MovementPluginEntry* FindMovementPlugin(const AppRecord* app, std::string_view name) {
    const MovementPluginTable* table = TableOf(app);
    if (!table || name.empty()) return nullptr;
    for (const MovementPluginEntry& e : table->entries)
        if (e.module && PlEqualsNoCase(e.name, name)) return &e;
    return nullptr;
}

// Null for any other movement type, even if the instance field holds something; the operations
// below rely on this to do nothing for such objects.
MovementInstance* InstanceOf(ObjectHeader* o) {
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    return m && m->movementType == MovementType::kPlugin ? m->movementInstance : nullptr;
}

void Release(MovementInstance* instance) {
    if (instance->ops->release) instance->ops->release(instance);
}

// Answers from the plug-in are held to the range of the value they stand for.
int32_t Checked(PluginValue which, int64_t answer) {
    switch (which) {
        // Directions are a bit mask, so clamping would destroy them. The other values are numbers:
        // a rotation speed of 180 becomes 100, an acceleration of 300 becomes 250 and -5 becomes
        // 0.
        case PluginValue::kDirections: return int32_t(answer);
        case PluginValue::kRotationSpeed: return int32_t(std::clamp<int64_t>(answer, 0, 100));
        default: return int32_t(std::clamp<int64_t>(answer, 0, 250));
    }
}

// A place a plug-in writes is held within the farthest place a frame item may have, so that the
// display's and the collision pass's sums of it and a size stay inside 32 bits.
void HoldPlace(ObjectHeader* o) {
    o->x = std::clamp(o->x, -kFarthestPosition, kFarthestPosition);
    o->y = std::clamp(o->y, -kFarthestPosition, kFarthestPosition);
}

// The object's per-move routine. The plug-in may run events that free this instance, switch the
// movement or move other objects, so everything after the call first settles the release, then
// checks the guard, and only then touches the motion part.
intptr_t PluginMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    MovementInstance* instance = InstanceOf(o);
    if (!m || !b || !instance || !instance->ops->move) return 0;
    const Guard guard(b);
    MoveInProgress move{instance, false, g_innermostMove};
    g_innermostMove = &move;
    const int32_t changed = instance->ops->move(instance, o);
    g_innermostMove = move.outer;
    if (move.releaseAfter) {
        // A move of the same instance further out releases it when it returns.
        bool outerToo = false;
        // Example: A's move runs an event that moves B, whose event moves A again and frees it.
        // The inner A carries the flag, finds the outer A here and passes the flag on, so A is
        // released once, when no frame uses it any more.
        for (MoveInProgress* m = move.outer; m && !outerToo; m = m->outer)
            if (m->instance == instance) outerToo = m->releaseAfter = true;
        if (!outerToo) Release(instance);
    }
    // After a switch the motion part belongs to the new movement, whose direction and speed must
    // not be altered here.
    if (guard.switched()) return 0;
    if (changed != 0) m->changed = 1;
    // The rest of the player indexes tables by these, and adds sizes to the place.
    m->direction = Wrap32(m->direction);
    // A direction wraps but a speed saturates: direction 33 becomes 1, speed 300 becomes 250.
    m->speed = std::clamp(m->speed, 0, 250);
    HoldPlace(o);
    return 0;
}

} // namespace

// ---- the application's plug-ins

int LoadMovementPlugin(AppRecord* app, uint32_t index, std::string_view name) {
    MovementPluginTable* table = TableOf(app);
    if (!table || index >= table->entries.size()) return kErrorCannotFind; // an index beyond the table
    MovementPluginEntry& entry = table->entries[index];
    // A filled slot counts as success whatever name is asked for; it must be unloaded before it
    // can take another module.
    if (entry.module) return 0;
    entry = MovementPluginEntry{};
    if (name.empty()) return 0;
    // Plug-ins are code: only a bare name, from the player's own plug-in folders. The texts are
    // made before the module is loaded, so a shortage leaves nothing to unload.
    std::string file, path, kept;
    const bool made = TryWithRetry([&] {
        file = PluginFileName(name);
        if (!file.empty()) SetFileExtension(file, ".mvx");
        path = file.empty() ? std::string() : FindPluginFile(file);
        kept = std::string(name);
    });
    if (!made) return kErrorNoMemory;
    if (path.empty()) {
        // When no file name could be made from the stored name, the message shows the stored name
        // instead.
        Shell().showCannotFindMessage(file.empty() ? name : std::string_view(file));
        return kErrorSilent;
    }
    PlModule* module = PlLoadModule(PlNativePath(path));
    if (!module) {
        Shell().showCannotLoadMessage(file);
        return kErrorSilent;
    }
    // From here the entry owns the module, so unloading the table frees it even when the create
    // routine turns out to be missing.
    entry.module = module;
    entry.name = std::move(kept);
    entry.create = reinterpret_cast<CreateMovementRoutine>(PlModuleSymbol(module, kCreateMovementExport));
    return entry.create ? 0 : kErrorSilent;
}

// The list is a u16 count, then entries of u16 size, u16 name offset from the entry's start, and a
// zero-terminated name. A two-letter name at offset 4 needs size 7, and the entry after it starts
// at 2 + 7 = 9. An entry's place in the list is its slot in the table.
int LoadMovementPluginList(AppRecord* app, const uint8_t* chunk, uint32_t size) {
    if (size < 2) return kErrorFile;
    const uint32_t count = byte_order::LoadU16(chunk);
    if (!app->movementPlugins) app->movementPlugins.reset(NewWithRetry<MovementPluginTable>());
    MovementPluginTable* table = app->movementPlugins.get();
    if (!table || !TryWithRetry([&] { table->entries.assign(count, MovementPluginEntry{}); }))
        return kErrorNoMemory;
    uint32_t at = 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 2 > size) return kErrorFile;
        const uint32_t entrySize = byte_order::LoadU16(chunk + at);
        if (entrySize == 0) break; // this and the later entries stay empty
        // Compared with what remains rather than by adding to the position; the check above
        // guarantees that size - at cannot wrap. The minimum of 4 covers the two fields read from
        // the entry.
        if (entrySize < 4 || entrySize > size - at) return kErrorFile;
        const uint32_t nameOffset = byte_order::LoadU16(chunk + at + 2);
        if (nameOffset < 4 || nameOffset >= entrySize) return kErrorFile;
        const char* name = reinterpret_cast<const char*>(chunk + at + nameOffset);
        const size_t length = strnlen(name, entrySize - nameOffset);
        if (length == entrySize - nameOffset) return kErrorFile; // the name runs past its entry
        if (int rc = LoadMovementPlugin(app, i, std::string_view(name, length))) return rc;
        at += entrySize;
    }
    return 0;
}

int LoadMovementPlugins(AppRecord* app) {
    const AppChunkPlace& place = app->movementPluginList;
    // A negative position means the application has no list, which is a success and leaves the
    // table uncreated.
    if (place.position < 0) return 0;
    int rc = ZsFileSeek(app->dataFile, place.position);
    uint8_t* body = nullptr;
    uint32_t size = 0;
    if (rc == 0)
        rc = ReadChunk(app->dataFile, ChunkHeader{place.id, place.flags, place.size}, &body, nullptr, &size);
    if (rc == 0) rc = LoadMovementPluginList(app, body, size);
    // The names were copied into the entries, so the chunk can go; on an earlier failure the
    // pointer may still be null, which free accepts.
    std::free(body);
    // One failing entry drops the modules already loaded before it as well.
    if (rc) UnloadMovementPlugins(app);
    return rc;
}

void UnloadMovementPlugin(AppRecord* app, uint32_t index) {
    MovementPluginTable* table = TableOf(app);
    if (!table || index >= table->entries.size()) return;
    MovementPluginEntry& entry = table->entries[index];
    if (entry.module) PlFreeModule(entry.module);
    entry = MovementPluginEntry{};
}

void UnloadMovementPlugins(AppRecord* app) {
    MovementPluginTable* table = TableOf(app);
    if (!table) return;
    // Plug-in objects left by definitions that were never freed go before their code.
    for (auto& [record, object] : table->objects)
        if (object.plugin->ops->release) object.plugin->ops->release(object.plugin);
    // The released objects must leave the map before the modules go, so that no entry refers to
    // unloaded code.
    table->objects.clear();
    for (uint32_t i = 0; i < table->entries.size(); ++i) UnloadMovementPlugin(app, i);
    // From now on TableOf answers null, and lookups, creation and initialisation quietly find
    // nothing.
    app->movementPlugins.reset();
}

bool MovementPluginLoaded(const AppRecord* app, std::string_view name) {
    return FindMovementPlugin(app, name) != nullptr;
}

// ---- plug-in objects

void CreatePluginMovement(AppRecord* app, ObjectDefinition* definition, uint32_t, const char* name,
                          uint32_t identifier, const uint8_t* data, uint32_t size) {
    const MovementPluginEntry* entry = name ? FindMovementPlugin(app, name) : nullptr;
    if (!entry || !entry->create) return;
    MovementPlugin* plugin = entry->create(identifier);
    if (!Usable(plugin)) return; // a table it cannot be released through either
    auto& objects = app->movementPlugins->objects; // a plug-in was found: the table is there
    // Steps back from the plug-in's data to the start of its record, the address
    // InitPluginMovement looks up.
    const uint8_t* record = data - kPluginMovementData;
    // A record that already has a plug-in object gets the new one in its place; the old one is
    // released first.
    if (auto old = objects.find(record); old != objects.end()) {
        if (old->second.plugin->ops->release) old->second.plugin->ops->release(old->second.plugin);
        objects.erase(old);
    }
    // Without room for it the plug-in object goes at once, and the movement stays without one.
    if (!TryWithRetry([&] { objects[record] = {definition, plugin}; })) {
        if (plugin->ops->release) plugin->ops->release(plugin);
        return;
    }
    if (plugin->ops->load) plugin->ops->load(plugin, data, size, 1);
}

// Must run while the definition's records are going away: a stale key could otherwise match a
// later record placed at the same address.
void FreePluginMovements(AppRecord* app, ObjectDefinition* definition) {
    MovementPluginTable* table = TableOf(app);
    if (!table) return;
    auto& objects = table->objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second.definition != definition) {
            ++it;
            continue;
        }
        if (it->second.plugin->ops->release) it->second.plugin->ops->release(it->second.plugin);
        it = objects.erase(it);
    }
}

// ---- objects

bool InitPluginMovement(ObjectHeader* o, const MovementDefinition* r) {
    // Answers false when the object has no motion part or block, the record has no plug-in object,
    // or no usable instance was made; nothing in the object is changed then.
    auto [m, b] = PartsOf(o);
    const MovementPluginTable* table = o && o->frameRunState ? TableOf(o->frameRunState->app) : nullptr;
    if (!m || !b || !r || !table) return false;
    const auto found = table->objects.find(r->record);
    if (found == table->objects.end()) return false;
    MovementPlugin* plugin = found->second.plugin;
    MovementInstance* instance = plugin->ops->createInstance ? plugin->ops->createInstance(plugin) : nullptr;
    if (!Usable(instance)) return false;
    m->movementInstance = instance;
    // Set before init runs, so a direction the plug-in stores there is kept.
    m->direction = 0;
    m->movementRoutine = PluginMoveRoutine;
    if (instance->ops->init) instance->ops->init(instance, plugin, o);
    return true;
}

void FreePluginInstance(ObjectHeader* o) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    if (MovementInstance* instance = m->movementInstance) {
        // If the instance is inside its own move, its code is still on the stack, so the release
        // is left to PluginMoveRoutine.
        MoveInProgress* move = g_innermostMove;
        while (move && move->instance != instance) move = move->outer;
        if (move)
            move->releaseAfter = true;
        else
            Release(instance);
    }
    // Cleared at once even when the release is delayed, so no later operation reaches the instance
    // and a second free does nothing.
    m->movementInstance = nullptr;
}

namespace {
// Calls one optional operation, chosen by member pointer; without an instance or that operation,
// nothing happens.
template <class Op, class... Args> void Tell(ObjectHeader* o, Op MovementInstanceOps::*op, Args... args) {
    if (MovementInstance* instance = InstanceOf(o); instance && instance->ops->*op)
        (instance->ops->*op)(instance, o, args...);
}
int32_t InsideOwnMoveFlag(ObjectHeader* o) {
    MovementBlock* b = MovementBlockOf(o);
    return b && InsideOwnMove(o, b) ? 1 : 0;
}
} // namespace

void PluginStop(ObjectHeader* o) {
    Tell(o, &MovementInstanceOps::stop, InsideOwnMoveFlag(o));
}
void PluginStart(ObjectHeader* o) {
    Tell(o, &MovementInstanceOps::start);
}
void PluginReverse(ObjectHeader* o) {
    Tell(o, &MovementInstanceOps::reverse);
}
void PluginBounce(ObjectHeader* o) {
    Tell(o, &MovementInstanceOps::bounce, InsideOwnMoveFlag(o));
}
// The value is passed as given; only answers coming back from a plug-in are clamped.
void PluginSetSpeed(ObjectHeader* o, int32_t value) {
    Tell(o, &MovementInstanceOps::setSpeed, value);
}
void PluginSetMaxSpeed(ObjectHeader* o, int32_t value) {
    Tell(o, &MovementInstanceOps::setMaxSpeed, value);
}
void PluginSetDirection(ObjectHeader* o, int32_t value) {
    Tell(o, &MovementInstanceOps::setDirection, value);
}

// Returns the value that took effect as the plug-in reports it. Without an instance or a matching
// setter the value comes back unchanged and unclamped, which is also the case for kSpeed, as speed
// goes through PluginSetSpeed.
int32_t PluginSetValue(ObjectHeader* o, PluginValue which, int32_t value) {
    MovementInstance* instance = InstanceOf(o);
    if (!instance) return value;
    const MovementInstanceOps& ops = *instance->ops;
    int32_t (*set)(MovementInstance*, ObjectHeader*, int32_t) = nullptr;
    switch (which) {
        case PluginValue::kAcceleration: set = ops.setAcceleration; break;
        case PluginValue::kDeceleration: set = ops.setDeceleration; break;
        case PluginValue::kRotationSpeed: set = ops.setRotationSpeed; break;
        case PluginValue::kGravity: set = ops.setGravity; break;
        case PluginValue::kDirections:
            return ops.setDirections ? ops.setDirections(instance, o, uint32_t(value)) : value;
        case PluginValue::kSpeed: break;
    }
    return set ? Checked(which, set(instance, o, value)) : value;
}

int32_t PluginGetValue(ObjectHeader* o, PluginValue which) {
    MovementInstance* instance = InstanceOf(o);
    if (!instance) return 0;
    const MovementInstanceOps& ops = *instance->ops;
    int32_t (*get)(MovementInstance*, ObjectHeader*) = nullptr;
    switch (which) {
        case PluginValue::kSpeed: get = ops.getSpeed; break;
        case PluginValue::kAcceleration: get = ops.getAcceleration; break;
        case PluginValue::kDeceleration: get = ops.getDeceleration; break;
        case PluginValue::kGravity: get = ops.getGravity; break;
        // Rotation speed and directions have no getter here and answer 0.
        default: break;
    }
    return get ? Checked(which, get(instance, o)) : 0;
}

// Stores no position itself: the plug-in moves the object, and the result is then held in range.
// True means an instance exists, even if it lacks the operation; false leaves the position to the
// caller.
bool PluginSetPosition(ObjectHeader* o, int32_t x, int32_t y, bool setX, bool setY) {
    MovementInstance* instance = InstanceOf(o);
    if (!instance) return false;
    if (setX && setY)
        Tell(o, &MovementInstanceOps::setPosition, x, y);
    else if (setX)
        Tell(o, &MovementInstanceOps::setX, x);
    else if (setY)
        Tell(o, &MovementInstanceOps::setY, y);
    HoldPlace(o);
    return true;
}

intptr_t PluginCall(ObjectHeader* o, int32_t code, intptr_t parameter) {
    MovementInstance* instance = InstanceOf(o);
    return instance && instance->ops->call ? instance->ops->call(instance, o, code, parameter) : 0;
}

// State travels through the general call operation, so a plug-in without it has none to keep.
// Saving and loading use this same test, and both then succeed without touching the file.
bool PluginKeepsState(ObjectHeader* o) {
    MovementInstance* instance = InstanceOf(o);
    return instance && instance->ops->call;
}

// With a call operation, an answer of 0 from the plug-in counts as failure.
bool PluginSaveState(ObjectHeader* o, ZsInputFile file) {
    return !PluginKeepsState(o) || PluginCall(o, kMovementCallSaveState, file) != 0;
}

bool PluginLoadState(ObjectHeader* o, ZsInputFile file) {
    return !PluginKeepsState(o) || PluginCall(o, kMovementCallLoadState, file) != 0;
}
