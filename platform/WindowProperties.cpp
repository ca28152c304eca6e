// Properties of windows, by name or by atom.
#include "platform/Atoms.h"
#include "platform/WindowSystem.h"

#include <string>

using namespace pl;

namespace {

// Keeps a list of name and value pairs in each window's record, so the properties go when the
// record does. Names are lowered before they are stored or looked up, whether given as text or
// through an atom, so both ways reach the same entry. Setting a name already there replaces its
// value, which keeps each name in the list once. A read answers 0 for a missing property, just as
// for a stored 0.
bool SetProperty(PlWindow* window, const std::string& key, intptr_t value) {
    WindowRecord* r = Find(window);
    if (!r || key.empty()) return false;
    for (auto& [name, v] : r->properties)
        if (name == key) {
            v = value;
            return true;
        }
    r->properties.emplace_back(key, value);
    return true;
}

intptr_t GetProperty(PlWindow* window, const std::string& key, bool remove) {
    WindowRecord* r = Find(window);
    if (!r) return 0;
    for (auto it = r->properties.begin(); it != r->properties.end(); ++it)
        if (it->first == key) {
            intptr_t v = it->second;
            // Erasing ends the iterator, so the value is read out before.
            if (remove) r->properties.erase(it);
            return v;
        }
    return 0;
}

std::string AtomKey(uint16_t atom) {
    return LowerAscii(PlGetAtomName(atom));
}

} // namespace

bool PlSetProp(PlWindow* window, std::string_view name, intptr_t value) {
    return SetProperty(window, LowerAscii(name), value);
}

intptr_t PlGetProp(PlWindow* window, std::string_view name) {
    return GetProperty(window, LowerAscii(name), false);
}

intptr_t PlRemoveProp(PlWindow* window, std::string_view name) {
    return GetProperty(window, LowerAscii(name), true);
}

bool PlSetPropByAtom(PlWindow* window, uint16_t atom, intptr_t value) {
    // SetProperty refuses an empty key itself.
    return SetProperty(window, AtomKey(atom), value);
}

intptr_t PlGetPropByAtom(PlWindow* window, uint16_t atom) {
    std::string key = AtomKey(atom);
    return key.empty() ? 0 : GetProperty(window, key, false);
}

intptr_t PlRemovePropByAtom(PlWindow* window, uint16_t atom) {
    std::string key = AtomKey(atom);
    return key.empty() ? 0 : GetProperty(window, key, true);
}
