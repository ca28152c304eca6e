#pragma once
// The player's temporary folders: "Zrt<hex digits>.tmp" under the system's temporary folder,
// holding extracted plug-ins, copies of embedded files and other files written while a run
// lasts. Folders that earlier runs left behind are removed at a later start once stale.
#include "platform/Files.h"

#include <string>
#include <string_view>

constexpr std::string_view kTempFolderPrefix = "Zrt";

// Makes a new folder, private to this user, in one step and gives its path with a trailing
// '\'. Answers 0, or 14 (out stays empty) when no folder could be made.
int CreateTempFolder(std::string& out);

// Day count of the age test: year x 365 + the days of the months before (no leap days) + day.
int StaleDayCount(const PlDate& date);

// Removes stale player folders from tempRoot: "Zrt*.tmp" folders of this user (real folders,
// never symbolic links) created more than three days before today, other than spareName. The
// listed kinds of files are deleted from each; the folder goes when nothing else is left.
void CleanStaleTempFolders(std::string_view tempRoot, std::string_view spareName, const PlDate& today);
// At start-up: the system's temporary folder, today's date, sparing the player's plug-in folder.
void CleanStaleTempFolders();

// Marks this player as running for as long as it lives, through a lock file of this user in
// the system's temporary folder. Answers true when no other player of this user was running,
// so that its folders may be cleaned up.
bool MarkPlayerRunning();
void UnmarkPlayerRunning();
