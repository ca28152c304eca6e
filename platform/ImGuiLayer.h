#pragma once
// Inside the platform layer only: the one Dear ImGui context of the SDL2 backend. It draws a
// top-level window's menu bar and the modal dialog open over it on top of the window's picture,
// and takes the input meant for them. Its input comes through the layer's own input path, so the
// real devices and the input script reach it alike.
#include "platform/Internal.h"

#include <string>
#include <vector>

struct SDL_Renderer;

namespace pl::gui {

// What one window's overlay is drawn for, in the renderer's output pixels.
struct Target {
    SDL_Renderer* renderer = nullptr;
    PlWindow* window = nullptr; // the top-level window
    int width = 0, height = 0;  // the output
    PlMenu* menu = nullptr;     // its menu bar, or null
    int barHeight = 0;          // the bar's strip at the top of the output
};

// Draws a frame of the overlay into the renderer (the caller presents). Input taken since the
// last frame is played into it, one change of each key or button a frame.
void Draw(const Target& target);
// Another frame is wanted soon: input waits, a popup or a dialog is open, or the last input is
// still settling.
bool WantsFrame();
// Whether anything would be drawn over that window.
bool Shows(PlWindow* window, PlMenu* menu);

// Input, in the output pixels of the window last drawn; true when the overlay takes it (the
// window system then never sees it).
bool PointerMove(int x, int y);
bool Button(int button, bool down); // kPlKeyLButton, kPlKeyRButton, kPlKeyMButton
bool Wheel(int notches);
bool Key(int virtualKey, bool down);
void Text(const char* utf8);

// Dialogs: the modal dialogs in the order they opened; the last one is drawn and answers.
void DialogOpened(PlWindow* dialog);
void DialogClosed(PlWindow* dialog);
PlWindow* TopDialog();
// What the person did in the dialog since the last call, for the dialog loop to carry out
// outside the drawing (a command can open another dialog).
std::vector<DialogAction> TakeDialogActions(PlWindow* dialog);

// The renderer goes: the font texture made for it goes with it.
void ForgetRenderer(SDL_Renderer* renderer);
void Shutdown();

// A menu text as drawn: Windows-1252 to UTF-8, '&' marks dropped ("&&" stays one '&'), and the
// part after a tab (the accelerator's name) apart.
void MenuLabel(const std::string& text, std::string* label, std::string* shortcut);

} // namespace pl::gui
