// Files dropped on a window: the names from the desktop checked and kept for the one message
// that tells the window.
#include "platform/DropFiles.h"
#include "platform/Files.h"
#include "platform/Internal.h"

#include <map>

namespace pl {
namespace {

// A name longer than this is no file name a program can open.
constexpr size_t kMaxDroppedName = 4096;
// Drops whose message never came (its window went first) are forgotten past this many.
constexpr size_t kMaxDrops = 16;
constexpr size_t kMaxDroppedFiles = 0xFFFF;

struct Drops {
    std::map<uintptr_t, std::vector<std::string>> names;
    uintptr_t next = 1;
};
Drops& D() {
    static auto* drops = new Drops;
    return *drops;
}

// The player path of a desktop name in UTF-8, or "" for a name no program could open.
std::string TellableName(const std::string& utf8) {
    if (utf8.empty() || utf8.size() > kMaxDroppedName) return {};
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7F) return {};
    return PlPlayerPath(utf8);
}

// The window that takes a drop on the top-level window: the deepest visible one under the cursor
// (the whole top-level window when the cursor is not on it), or the nearest window around it
// that accepts files; null when none does.
WindowRecord* DropTarget(WindowRecord* top) {
    const PlPoint cursor = S().cursor;
    WindowRecord* at = top;
    if (top->rect.Contains(cursor)) {
        const PlPoint o = ClientOriginOnScreen(*top);
        PlPoint local{cursor.x - o.x, cursor.y - o.y};
        for (bool descended = true; descended;) {
            descended = false;
            for (PlWindow* c : at->children) {
                WindowRecord* cr = Find(c);
                if (!cr || !cr->Visible() || !cr->rect.Contains(local)) continue;
                const PlRect client = ClientRectInParent(*cr);
                local = {local.x - client.left, local.y - client.top};
                at = cr;
                descended = true;
                break;
            }
        }
    }
    for (WindowRecord* r = at; r; r = r->parent ? Find(r->parent) : nullptr)
        if (r->acceptsFiles) return r;
    return nullptr;
}

} // namespace

void InputDropFiles(PlWindow* window, const std::vector<std::string>& utf8Names) {
    WindowRecord* top = TopLevelOf(Find(window));
    WindowRecord* r = top ? DropTarget(top) : nullptr;
    if (!r) return;
    std::vector<std::string> names;
    for (const std::string& n : utf8Names) {
        if (names.size() == kMaxDroppedFiles) break;
        if (std::string name = TellableName(n); !name.empty()) names.push_back(std::move(name));
    }
    if (names.empty()) return;
    Drops& d = D();
    while (d.names.size() >= kMaxDrops) d.names.erase(d.names.begin());
    const uintptr_t drop = d.next++;
    d.names[drop] = std::move(names);
    PlPostMessage(r->handle, kPlMsgDropFiles, drop, 0);
}

void ForgetDrop(uintptr_t drop) {
    D().names.erase(drop);
}

} // namespace pl

bool PlDragAcceptFiles(PlWindow* window, bool accept) {
    pl::WindowRecord* r = pl::Find(window);
    if (!r) return false;
    r->acceptsFiles = accept;
    return true;
}

int PlDragQueryFile(uintptr_t drop, int index, std::string* name) {
    const auto& all = pl::D().names;
    auto it = all.find(drop);
    if (it == all.end()) return 0;
    if (index < 0) return int(it->second.size());
    if (size_t(index) >= it->second.size()) return 0;
    if (name) *name = it->second[size_t(index)];
    return 1;
}
