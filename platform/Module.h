#pragma once
// Plug-in modules. Only absolute native paths are loaded, so the system's search path never
// decides which code runs.
#include <string>

struct PlModule;

// Null when the path is not absolute or the module cannot be loaded; *error gets the reason.
PlModule* PlLoadModule(const std::string& absoluteNativePath, std::string* error = nullptr);
void* PlModuleSymbol(PlModule* module, const char* name);
void PlFreeModule(PlModule* module);
