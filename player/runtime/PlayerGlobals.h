#pragma once
// The player's global block: what one run of the player shares between its applications.
#include <string>

struct AppRecord;

struct PlayerGlobals {
    AppRecord* currentApp = nullptr;
    // The player's plug-in folder: the temporary folder holding extracted plug-ins, or the
    // folder an application names for its plug-ins; a player path ending with '\' once known.
    std::string pluginFolder;
};

extern PlayerGlobals g_player;
