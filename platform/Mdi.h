#pragma once
// Several-document windows. An MDI client is a child window of the class kPlMdiClientClass inside
// a top-level window. Its MDI children are the windows made as its children with
// kPlExStyleMdiChild: frames with a caption, drawn by the client, one of them active (in front,
// with the focus, its caption lit). A child of the client without that style is its background
// view: it fills the client area behind every MDI child.
//
// The client arranges its children on the kPlMsgMdi* messages below: activate, next and
// previous, cascade, tile, arrange the minimised ones, maximise and restore, destroy. A new
// visible child becomes the active one, and so does one shown by a command that activates (or
// the only one shown); a child that goes or hides hands activation to the one behind it; a click
// in a child activates it. A minimised child goes to the row along the client's bottom; a
// maximised one covers the client with its frame outside it. Each change of activation sends
// kPlMsgMdiActivate to the child losing it and to the one gaining it.
//
// The window list: the menu given with kPlMsgMdiSetMenu gets, after its own items, a separator
// and one item per MDI child in the order they were made (commands from kPlMdiFirstChildCommand,
// the active one checked); PlMdiCommand carries out such a command.
#include "platform/Window.h"

#include <string_view>

// Messages of an MDI client. Plug-ins send them by number, so each keeps its value.
enum : unsigned {
    kPlMsgMdiDestroy = 0x0221,  // wparam: the child
    kPlMsgMdiActivate = 0x0222, // wparam: the child; also sent to the child losing activation
                                // and to the one gaining it, with those two in wparam and lparam
    kPlMsgMdiRestore = 0x0223,  // wparam: the child
    kPlMsgMdiNext = 0x0224,     // wparam: the child (0: the active one); lparam 0 next, else previous
    kPlMsgMdiMaximize = 0x0225, // wparam: the child
    kPlMsgMdiTile = 0x0226,     // wparam: kPlMdiTile*
    kPlMsgMdiCascade = 0x0227,
    kPlMsgMdiIconArrange = 0x0228,
    kPlMsgMdiGetActive = 0x0229, // lparam: bool* set when the active child is maximised; answer: it
    kPlMsgMdiSetMenu = 0x0230,   // lparam: the window-list menu (PlMenu*); answer: the previous one
};
// wparam of kPlMsgMdiTile: side by side, or one above another.
enum : unsigned { kPlMdiTileVertical = 0, kPlMdiTileHorizontal = 1 };

inline constexpr std::string_view kPlMdiClientClass = "PlMdiClient";
inline constexpr unsigned kPlMdiFirstChildCommand = 0xFF00;
inline constexpr int kPlMdiMaxListed = 9; // children listed in the window menu

// Registers the client's class unless it is there already; false when it cannot be.
bool PlRegisterMdiClientClass();
// True when the window is an MDI client.
bool PlIsMdiClient(PlWindow* window);
// Activates the child that a window-list command names; false for any other command or window.
bool PlMdiCommand(PlWindow* client, unsigned command);
