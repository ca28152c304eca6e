#pragma once
// Files dropped on a window from the desktop.
//
// Files dropped on a top-level window go to the deepest visible window under the cursor or, when
// that one does not accept files, to the nearest window around it that does: it gets
// kPlMsgDropFiles, posted, with a drop in wparam. The drop holds the names as player paths
// (platform/Files.h); names too long or with control characters are left out, and a drop of none
// is not posted. It lives until that message has been dispatched.
#include <cstdint>
#include <string>

struct PlWindow;

bool PlDragAcceptFiles(PlWindow* window, bool accept);
// The number of names in the drop (index -1), or 1 with name index in *name; 0 for a drop that
// is gone or an index outside it.
int PlDragQueryFile(uintptr_t drop, int index, std::string* name);
