#pragma once
// The list of loaded applications and the current application; their release is the
// application's own (player/app/AppRelease.h).
#include <string>

struct AppRecord;

// Makes app current (none is allowed): its current frame and frame window become the player's.
// Answers the previous current application; nothing changes when app is already current.
AppRecord* SetCurrentApp(AppRecord* app);
AppRecord* GetCurrentApp();

// A new record with every field at its starting value; null when no memory could be had.
AppRecord* NewAppRecord();

// AddApp answers false when the list could not grow: the record then stays out of it.
bool AddApp(AppRecord* app);
void RemoveApp(AppRecord* app);

// The player's main window gives the root of the current application; any other window the
// application whose frame window it is.
AppRecord* FindAppByWindow(const void* window);
// The current application's menu, else its root application's.
void* GetAppMenu();
// The current application's temporary folder, made on first use ("" when none could be made).
const std::string& GetTempFolder();
// The current application's data file path ("" without a current application).
const std::string& GetAppFileName();
// The topmost ancestor (the application itself without a parent).
AppRecord* RootApp(AppRecord* app);

