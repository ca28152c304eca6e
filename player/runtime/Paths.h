#pragma once
// Path helpers over player paths (Windows-style texts with '\' separators, as data files carry
// them; platform/Files.h makes them native). Letters compare without regard to case, as file
// names do on the system the applications were built for.
#include "extension-interface/ExtensionBasics.h"

#include <string>
#include <string_view>

// The path up to and including its last '\' ("" when it has none).
std::string FolderOf(std::string_view path);

// A non-empty path that does not end with '\' gets one.
void AppendBackslash(std::string& path);
// A path longer than 3 characters loses a trailing '\' (a drive's root such as "C:\" keeps it).
void StripTrailingBackslash(std::string& path);
// Replaces the extension of the last component (from its last '.') by extension, which starts
// with its dot; a name without one gets it appended.
void SetFileExtension(std::string& path, std::string_view extension);

// True when path lies under the folder of filePath (filePath up to its last '\') and is longer
// than that folder; *rest (when given) then gets the part after the folder.
bool IsPathUnder(std::string_view filePath, std::string_view path, std::string* rest);

// A path under build-time folder B of the current application, or else under folder A, is moved
// to the same relative place under the application's base folder: the player's plug-in folder
// when the application's files were extracted there, else the data file's folder. Other paths
// are left as they are.
void RemapAppPath(std::string& path);
// The same for a 260-byte path buffer, as the routine handed to plug-ins and to the event
// program's file names (its first argument is not used); a result that would not fit leaves the
// buffer unchanged. Answers 0.
intptr_t RemapAppPathRoutine(intptr_t ignored, char* path);

// Makes the file's folder the working folder (a trailing '\' removed when the folder is longer
// than one character). False when it could not be changed.
bool ChangeToFileFolder(std::string_view path);
