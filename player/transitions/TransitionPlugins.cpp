/*
 * Turns stored transition records into live transition objects served by plug-in modules. A
 * record's bytes are parsed into offsets and views, its plug-in name is resolved to a creation
 * routine, and that routine makes an object whose routine table is checked once. The small
 * wrappers then call through that table without testing it again, so they accept only objects that
 * passed the check. Loaded modules stay in one list shared by loading, counting and freeing, and
 * objects must be destroyed before that list is freed.
 */
#include "player/transitions/TransitionPlugins.h"

#include "base/ByteStream.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerHooks.h"

#include <cstring>
#include <vector>

namespace {

struct TransitionPlugin {
    PlModule* module = nullptr;
    std::string fileName;
    CreateTransitionRoutine create = nullptr;
};
// Holds successful loads only. A name that failed is searched for again, and its message shown
// again, the next time a record asks for it.
std::vector<TransitionPlugin> g_plugins;

constexpr char kTransitionExtension[] = ".dll";

// The routines the player calls must all be there.
bool CompleteTable(const TransitionObject* transition) {
    const TransitionRoutines* r = transition->routines;
    return r && r->destroy && r->capabilities && r->start && r->step && r->end && r->finished;
}

} // namespace

bool ReadTransitionRecord(const uint8_t* bytes, size_t size, TransitionRecord* record) {
    ByteReader in(bytes, size);
    in.skip(4);
    // Filled locally, so the caller's record stays untouched on failure. The name and parameters
    // point into bytes, which must outlive the record.
    TransitionRecord r;
    r.identifier = in.u32();
    r.duration = in.i32();
    r.flags = in.u32();
    r.colour = in.u32();
    const uint32_t nameAt = in.u32();
    const uint32_t parametersAt = in.u32();
    r.parameterSize = in.u32();
    // The skip and the seven fields take 32 bytes, the fixed size, so ok() also rejects any
    // shorter record.
    if (!in.ok() || nameAt < kTransitionRecordFixedSize || nameAt >= size) return false;
    const void* end = std::memchr(bytes + nameAt, 0, size - nameAt);
    if (!end) return false;
    r.pluginName = std::string_view(reinterpret_cast<const char*>(bytes + nameAt),
                                    size_t(static_cast<const uint8_t*>(end) - (bytes + nameAt)));
    if (r.pluginName.empty()) return false;
    if (r.parameterSize != 0) {
        // Subtracting avoids a 32-bit wrap: with size 64 and data at 40, a parameter size of
        // 0xFFFFFFF0 is compared with 24 and refused.
        if (parametersAt > size || r.parameterSize > size - parametersAt) return false;
        r.parameters = bytes + parametersAt;
    }
    *record = r;
    return true;
}

CreateTransitionRoutine LoadTransitionPlugin(std::string_view storedName) {
    // The stored name is never changed: ".dll" goes on a copy of it, checked as the extension
    // host checks the names it loads (no folder part, no drive, no "..").
    std::string name = PluginFileName(storedName);
    if (!name.empty()) SetFileExtension(name, kTransitionExtension);
    if (name.empty()) {
        Shell().showCannotFindMessage(storedName);
        return nullptr;
    }
    for (const TransitionPlugin& plugin : g_plugins)
        if (PlEqualsNoCase(plugin.fileName, name)) return plugin.create;
    const std::string path = FindPluginFile(name);
    if (path.empty()) {
        Shell().showCannotFindMessage(name);
        return nullptr;
    }
    PlModule* module = PlLoadModule(PlNativePath(path));
    if (!module) {
        Shell().showCannotLoadMessage(name);
        return nullptr;
    }
    auto create = reinterpret_cast<CreateTransitionRoutine>(PlModuleSymbol(module, kCreateTransitionExport));
    if (!create) {
        PlFreeModule(module);
        return nullptr;
    }
    g_plugins.push_back({module, name, create});
    return create;
}

size_t TransitionPluginCount() {
    return g_plugins.size();
}

void FreeTransitionPlugins() {
    for (TransitionPlugin& plugin : g_plugins) PlFreeModule(plugin.module);
    g_plugins.clear();
}

TransitionObject* CreateTransitionObject(const TransitionRecord& record) {
    CreateTransitionRoutine create = LoadTransitionPlugin(record.pluginName);
    if (!create) return nullptr;
    TransitionObject* transition =
        create(nullptr, record.identifier, record.parameters, record.parameters ? record.parameterSize : 0);
    if (!transition) return nullptr;
    // A rejected object still goes back to its plug-in when the table has at least a destroy
    // routine.
    if (!CompleteTable(transition)) {
        if (transition->routines && transition->routines->destroy) transition->routines->destroy(transition);
        return nullptr;
    }
    return transition;
}

uint32_t TransitionCapabilities(TransitionObject* transition) {
    return transition->routines->capabilities(transition);
}
void StartTransition(TransitionObject* transition, int32_t duration) {
    transition->routines->start(transition, duration);
}
// The list pointer is cleared before the call, so a plug-in that leaves it alone reports the whole
// area as changed.
void StepTransition(TransitionObject* transition, ZsSurface* destination, ZsSurface* startPicture,
                    ZsSurface* endPicture, int32_t mode, const TransitionRect** changed) {
    *changed = nullptr;
    transition->routines->step(transition, destination, startPicture, endPicture, mode, changed);
}
bool TransitionFinished(TransitionObject* transition) {
    return transition->routines->finished(transition) != 0;
}
void EndTransition(TransitionObject* transition) {
    transition->routines->end(transition);
}
// Accepts null, unlike the other wrappers, so a failed creation needs no test before cleaning up.
void DestroyTransition(TransitionObject* transition) {
    if (transition) transition->routines->destroy(transition);
}
