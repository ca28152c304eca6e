/*
 * Turns error codes into message boxes without a caption. An error code is first folded by
 * BoxCode, so that file library codes share the player's own messages, then looked up in the
 * table, with the file name put in front for a failed open. The two plug-in boxes skip the folding
 * and fill a name into their text instead.
 */
#include "player/shell/ErrorBox.h"

#include "platform/MessageBox.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/MainWindow.h"
#include "zrvs2/ZsFile.h"

namespace {

struct Message {
    int id;
    std::string_view text;
};

const Message kMessages[] = {
    {2, "Window initialization error."},
    {3, "Application initialization error."},
    {4, "Error while opening file."},
    {8, "Not enough memory!"},
    {9, "File error!"},
    {13, "Cannot find %s!"},
    {14, "There is not enough available space in the temporary drive. Free some disk space and try again."},
    // No text came with this code; a box must never come up empty.
    {15, "Cannot start the display and sound services."},
    {19, "This application has been built with an incompatible version of Plinthcraft or Tessellary."},
    {20, "This is not an application file!"},
    {21, "Cannot load %s. This object might need an external program or library not yet installed."},
    {22, "Joystick not connected or driver not installed."},
    {23, "Cannot initialize Application."},
    {130, "An error has occured while reading the file."},
    {131, "This file is not a ZRV application position file."},
    {132, "This file was not saved by this application."},
    {133, "This file was saved with an incompatible version of ZRV runtime."},
    {134, "This file was saved by a incompatible version of the application."},
    {135, "The current frame is not the same as the saved one."},
    {140, "An error has occured while writing the file."},
};

std::string WithName(std::string_view format, std::string_view name) {
    std::string text(format);
    size_t at = text.find("%s");
    // Only the first %s is replaced; a text without one comes back unchanged.
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

std::string FilePart(std::string_view path) {
    // Both kinds of slash count: "ext\sub/a.dll" gives "a.dll". A path that ends in a slash gives
    // an empty name.
    size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

// The view points into string literals, so it stays valid for the whole run and needs no memory to
// be allocated.
std::string_view PlayerMessageText(int id) {
    for (const Message& m : kMessages)
        if (m.id == id) return m.text;
    return {};
}

namespace {

// The code whose message the box shows.
int BoxCode(int id) {
    if (id == kZsFileErrorRead || id == kZsFileErrorData || id == kZsFileErrorWrite) return kErrorFile;
    if (id == kZsFileErrorMemory) return kErrorNoMemory;
    return id;
}

} // namespace

std::string ErrorBoxText(int id) {
    id = BoxCode(id);
    std::string text;
    // With "a.dat" as the failed file, the box reads "a.dat : Error while opening file."; without
    // a recorded name the message stands alone.
    if (id == kErrorOpenFile && !g_player.errorFileName.empty()) text = g_player.errorFileName + " : ";
    text += PlayerMessageText(id);
    return text;
}

int ShowErrorById(PlWindow* owner, int id, unsigned boxType) {
    // The box most often tells that memory ran short: without room for the text with its file
    // name, it shows the message alone.
    std::string text;
    // ErrorBoxText folds the code on its own copy, so the fallback has to call BoxCode again;
    // otherwise a library code would be looked up unfolded.
    if (!TryWithRetry([&] { text = ErrorBoxText(id); }))
        return PlMessageBox(owner, PlayerMessageText(BoxCode(id)), "", boxType);
    return PlMessageBox(owner, text, "", boxType);
}

void ShowCannotFindMessage(std::string_view name) {
    PlMessageBox(MainWindowHandle(), WithName(PlayerMessageText(13), FilePart(name)), "", kPlBoxIconInformation);
}

void ShowCannotLoadMessage(std::string_view name) {
    PlMessageBox(MainWindowHandle(), WithName(PlayerMessageText(21), FilePart(name)), "", kPlBoxIconInformation);
}
