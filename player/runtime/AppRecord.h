#pragma once
// One loaded application: the main one or a running sub-application.
#include <cstdint>
#include <string>

// Flag word C of the application header.
enum : uint16_t {
    kAppFlagCFilesInTempFolder = 0x0040, // the application's files were extracted to the plug-in folder
};

struct AppHeader {
    uint16_t flagsC = 0;
};

struct AppRecord {
    AppHeader header;
    std::string dataFilePath; // player path of the data file (or of the program holding the data)
    std::string buildFolderA; // build-time folders, as stored (paths under them are remapped)
    std::string buildFolderB;
};
