#pragma once
// Included by every plug-in: declares each entry point with C linkage and default visibility, so
// a plug-in's definition that strays from the player's routine type does not compile, and the
// definitions it has are exported by name (everything else in a plug-in stays hidden). The
// player never includes this header.
#include "extension-interface/ExtensionExports.h"

#define ZR_DECLARE_PLUGIN_EXPORT(name, answer, parameters)                                                   \
    extern "C" __attribute__((visibility("default"))) answer name parameters;
ZR_LIFETIME_EXPORTS(ZR_DECLARE_PLUGIN_EXPORT)
ZR_LOAD_TIME_EXPORTS(ZR_DECLARE_PLUGIN_EXPORT)
ZR_RUN_TIME_EXPORTS(ZR_DECLARE_PLUGIN_EXPORT)
#undef ZR_DECLARE_PLUGIN_EXPORT
