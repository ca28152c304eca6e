#pragma once
// The player's message boxes for its error codes (player/runtime/ErrorCodes.h).
#include <string>
#include <string_view>

struct PlWindow;

// The text of a message id ("" for an id without one).
std::string_view PlayerMessageText(int id);
// The text a box shows for an error code: the library's file codes become "File error!", and
// "Error while opening file." follows the file name of the failed open.
std::string ErrorBoxText(int id);
// Shows the code's text in a message box (no caption) and answers the button chosen. Callers
// show only codes above 0, and only while error messages are switched on.
int ShowErrorById(PlWindow* owner, int id, unsigned boxType);
// The plug-in loaders' boxes, shown whatever the error-message switch says.
void ShowCannotFindMessage(std::string_view name);
void ShowCannotLoadMessage(std::string_view name);
