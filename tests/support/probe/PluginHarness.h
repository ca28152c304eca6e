#pragma once
// What tests of plug-ins need around them: a module of the build loaded by absolute path, its
// exports looked up by name, and run-time objects laid out the way the player lays them out
// (the header, the blocks the flags ask for, the plug-in's own data) in zero-filled storage.
#include "extension-interface/ExtensionInterface.h"
#include "platform/Module.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zrtest {

class PluginModule {
public:
    explicit PluginModule(const std::string& absolutePath) : module_(PlLoadModule(absolutePath, &error_)) {}
    ~PluginModule() {
        if (module_) PlFreeModule(module_);
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::string& error() const { return error_; }
    template <class Routine> Routine get(const char* name) const {
        return module_ ? reinterpret_cast<Routine>(PlModuleSymbol(module_, name)) : nullptr;
    }

private:
    std::string error_;
    PlModule* module_;
};

// A run-time object of size bytes (the answer of GetRunObjectDataSize), zero-filled and aligned
// for the kind's data.
class PlacedObject {
public:
    explicit PlacedObject(size_t size, uint32_t flags = 0, FrameRunState* frameRunState = nullptr)
        : storage_(size / sizeof(std::max_align_t) + 1) {
        object()->size = int32_t(size);
        object()->flags = flags;
        object()->frameRunState = frameRunState;
        object()->self = object();
    }
    ObjectHeader* object() { return reinterpret_cast<ObjectHeader*>(storage_.data()); }
    ObjectHeader* operator->() { return object(); }

private:
    std::vector<std::max_align_t> storage_;
};

// A frame run state as the player allocates it: zero-filled.
inline std::unique_ptr<FrameRunState> ZeroedFrameRunState() {
    return std::unique_ptr<FrameRunState>(new FrameRunState{});
}

} // namespace zrtest
