#pragma once
// What tests of plug-ins need around them: a module of the build loaded by absolute path, its
// exports looked up by name, and run-time objects laid out the way the player lays them out
// (the header, the blocks the flags ask for, the plug-in's own data) in zero-filled storage.
#include "extension-interface/ExtensionInterface.h"
#include "platform/Module.h"
#include "zrvs2/ZsWindow.h"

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

// A frame window object of the services library with a surface of one colour (0x00102030) that
// a test paints into.
struct FrameWindow {
    ZsInstance* instance = ZsInstanceCreate(nullptr, 0);
    ZsWindow* window = nullptr;
    ZsSurface surface;
    FrameWindow(int width, int height) {
        static const bool registered = PlRegisterClass({"PluginTestFrame", ZsWindowDefProc, 0, 0, 0}) || true;
        (void)registered;
        ZsWindowDescriptor d;
        d.className = "PluginTestFrame";
        d.style = kPlStylePopup;
        d.width = width, d.height = height;
        window = ZsWindowCreate(instance, &d);
        ZsSurfaceInit(&surface);
        ZsSurfaceCreate(&surface, width, height, nullptr);
        ZsSurfaceFill(&surface, 0x00102030);
        ZsWindowSetSurface(window, &surface);
    }
    ~FrameWindow() {
        ZsWindowDestroy(window);
        ZsSurfaceFree(&surface);
        ZsInstanceFree(instance);
    }
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;
};

} // namespace zrtest
