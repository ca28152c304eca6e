#pragma once
// The open and save dialogs for files. Headless, and whenever a dialog script is loaded, the
// script answers them (a line "file "<name>"" chooses that name, "file cancel" cancels); without
// an answer they are cancelled. In the real window without a script a person answers the drawn
// dialog: the current folder's files that match the filter, and a name field. Each is reported
// on standard error with its result.
#include <string>
#include <string_view>

struct PlWindow;

struct PlFileDialogRequest {
    bool save = false;                 // a save dialog (else an open dialog)
    std::string_view title;            // shown in the caption
    std::string_view filter;           // "Description|*.ext;*.other" (pairs separated by '|')
    std::string_view defaultExtension; // added to a chosen name without one, without the dot
    PlWindow* owner = nullptr;
};

// True with the chosen name (a player path), false when the dialog was cancelled.
bool PlAskFileName(const PlFileDialogRequest& request, std::string* name);
// The name with ".<extension>" added when its last part has no extension.
std::string PlWithDefaultExtension(std::string_view name, std::string_view extension);
