#pragma once
// Files and folders as the player sees them.
//
// Inside the player, paths are "player paths": 8-bit Windows-1252 texts with '\' as the
// separator, as application data files carry them (drive letters and mixed case included).
// They become native paths only here, at the edge: separators turn into '/', a drive letter
// is dropped, the text becomes UTF-8, and a component that does not exist under its own case
// is looked up case-insensitively.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string PlNativePath(std::string_view playerPath);
std::string PlPlayerPath(std::string_view nativePath);

// The system's temporary folder as a player path ending with '\'.
std::string PlTempDirectory();
// Makes a new, empty file "<prefix><hex digits>.tmp" in the folder (O_EXCL, so never an
// existing one) and answers its player path; empty on failure.
std::string PlMakeTempFile(std::string_view folder, std::string_view prefix);
// Same name shape, made as a folder private to this user (mode 0700) in one atomic step;
// answers the player path without a trailing '\'; empty on failure.
std::string PlMakeTempFolder(std::string_view folder, std::string_view prefix);

// Makes the bytes the file's whole content: written into a new file in its folder, then renamed
// over it, so that a failed write leaves the file that was there. A path that names something
// other than a regular file is refused.
bool PlWriteWholeFile(std::string_view path, const void* data, size_t size);

bool PlDeleteFile(std::string_view path);
// Puts a file in the place of another in one step (both in one folder): the old one stays whole
// until the new one replaces it.
bool PlReplaceFile(std::string_view from, std::string_view to);
bool PlCreateFolder(std::string_view path);
bool PlRemoveFolder(std::string_view path); // only when empty
bool PlIsRegularFile(std::string_view path);
bool PlIsFolder(std::string_view path);

struct PlFolderEntry {
    std::string name;       // Windows-1252, no folder part
    bool isFolder = false;  // a real folder, never through a symbolic link
    bool isLink = false;    // a symbolic link (never followed)
    bool ownedByUser = false;
    int64_t creationTime = 0; // seconds since 1970 (birth time where known, else change time)
};
// Entries of a folder whose names match a '*'/'?' pattern (case-insensitive); "." and ".."
// are included when they match, as a directory search reports them.
std::vector<PlFolderEntry> PlListFolder(std::string_view folder, std::string_view pattern);

std::string PlCurrentFolder();
bool PlSetCurrentFolder(std::string_view path);
// The running program's own file.
std::string PlProgramPath();

struct PlDate {
    int year = 0, month = 0, day = 0; // month 1..12, day 1..31
};
PlDate PlLocalDate(int64_t secondsSince1970);
int64_t PlNowSeconds();
