/*
 * Opens shared objects through the system's dynamic loader and hands each back as a heap record
 * around the loader's handle, which the symbol lookup and the release both take; addresses looked
 * up through it must not be used after the release.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

struct PlModule {
    void* handle;
};

PlModule* PlLoadModule(const std::string& absoluteNativePath, std::string* error) {
    if (absoluteNativePath.empty() || absoluteNativePath[0] != '/') {
        if (error) *error = "not an absolute path";
        return nullptr;
    }
    // The system loader opens the file as a blocking read: a FIFO or a device would hold it.
    struct stat st;
    if (stat(absoluteNativePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        return nullptr;
    }
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a
    // later call; RTLD_LOCAL keeps the module's symbols out of later modules' lookups.
    void* handle = dlopen(absoluteNativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load";
        }
        return nullptr;
    }
    return new PlModule{handle};
}

void* PlModuleSymbol(PlModule* module, const char* name) {
    return module ? dlsym(module->handle, name) : nullptr;
}

void PlFreeModule(PlModule* module) {
    if (!module) return;
    dlclose(module->handle);
    delete module;
}
