/*
 * Edits path texts in place and moves paths from a build-time folder to where the application's
 * files lie now. RemapAppPath takes the remainder found by IsPathUnder and puts it behind a new
 * base folder; RemapAppPathRoutine wraps it for fixed buffers.
 */
#include "player/runtime/Paths.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

#include <cstring>

std::string FolderOf(std::string_view path) {
    size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

void AppendBackslash(std::string& path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
}

void StripTrailingBackslash(std::string& path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
}

// A dot before the last backslash belongs to a folder name: "C:\a.b\file" keeps its text and gets
// the extension appended.
void SetFileExtension(std::string& path, std::string_view extension) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('\\');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
    path += extension;
}

bool IsPathUnder(std::string_view filePath, std::string_view path, std::string* rest) {
    if (filePath.empty() || path.empty()) return false;
    size_t slash = filePath.rfind('\\');
    if (slash == std::string_view::npos) return false;
    std::string_view folder = filePath.substr(0, slash + 1);
    // The folder keeps its trailing backslash, so "C:\app\main.exe" does not claim "C:\apple\y".
    if (folder.size() >= path.size() || !PlEqualsNoCase(folder, path.substr(0, folder.size()))) return false;
    if (rest) rest->assign(path.substr(folder.size()));
    return true;
}

void RemapAppPath(std::string& path) {
    const AppRecord* app = g_player.currentApp;
    if (!app) return;
    std::string relative;
    if (!IsPathUnder(app->buildFolderB, path, &relative) && !IsPathUnder(app->buildFolderA, path, &relative))
        return;
    std::string base;
    if (app->header.flagsC & kAppFlagCFilesInTempFolder) {
        base = g_player.pluginFolder;
        AppendBackslash(base);
    } else {
        base = FolderOf(app->dataFilePath);
    }
    path = base + relative;
}

intptr_t RemapAppPathRoutine(intptr_t, char* path) {
    if (!path) return 0;
    // The length is capped at one below the buffer size, so a buffer without a terminator is not
    // read past its end.
    std::string text(path, strnlen(path, kPathBufferSize - 1));
    RemapAppPath(text);
    if (text.size() < kPathBufferSize) std::memcpy(path, text.c_str(), text.size() + 1);
    return 0;
}

bool ChangeToFileFolder(std::string_view path) {
    std::string folder = FolderOf(path);
    if (folder.empty()) return true; // a bare name lies in the working folder already
    // "C:\dir\" becomes "C:\dir", while a lone "\" stays, since removing it would leave no folder.
    if (folder.size() > 1) folder.pop_back();
    // A drive letter alone names that drive's working folder; there are no drives here.
    if (folder.size() == 2 && folder[1] == ':') return true;
    return PlSetCurrentFolder(folder);
}
