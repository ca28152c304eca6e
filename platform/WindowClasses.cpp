// Window classes, registered by name.
#include "platform/Text.h"
#include "platform/WindowSystem.h"

#include <memory>

namespace pl {
namespace {

// Keeps the list of window classes in the shared state. Registration checks a description and
// copies it into a record the list owns, lookup ignores case, and a class cannot be removed while
// its record still counts windows.
constexpr int kMaxExtraBytes = 256;
constexpr int kMaxNameLength = 255;

} // namespace

ClassRecord* FindClass(std::string_view name) {
    for (auto& c : S().classes)
        if (PlEqualsNoCase(c->name, name)) return c.get();
    return nullptr;
}

} // namespace pl

using namespace pl;

bool PlRegisterClass(const PlWindowClass& wc) {
    if (wc.name.empty() || wc.name.size() > size_t(kMaxNameLength) || !wc.procedure) return false;
    if (wc.windowExtraBytes < 0 || wc.windowExtraBytes > kMaxExtraBytes) return false;
    GetBackend();
    if (FindClass(wc.name)) return false;
    // Each record has its own allocation, so a pointer from FindClass outlives growth of the list
    // and dies only when the class is erased.
    auto c = std::make_unique<ClassRecord>();
    c->name = std::string(wc.name);
    c->procedure = wc.procedure;
    c->style = wc.style;
    c->extraBytes = wc.windowExtraBytes;
    c->icon = wc.icon;
    S().classes.push_back(std::move(c));
    return true;
}

bool PlUnregisterClass(std::string_view name) {
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (!PlEqualsNoCase((*it)->name, name)) continue;
        if ((*it)->windows > 0) return false;
        classes.erase(it);
        return true;
    }
    return false;
}
