// What the authoring tool reads from the plug-in: its property sheet, its strings and its data
// resource. Nothing in the player reads them.
#include "lumenkit/Lumenkit.h"

namespace lumenkit {

const PropertyRecord kPropertyTable[4] = {
    {0x80001, "Transform mouse",
     "If checked, XMouse and YMouse are automatically transformed to match the application sprite (e.g. when "
     "it is rotated).",
     10, 1, 0},
    {0x80002, "Keep filters", "If checked, the filters are kept when saved to the selection.", 10, 1, 0},
    {0x80003, "Keep filter parameters",
     "If checked, the pushed filter parameters are kept when a filter is added or updated.", 10, 1, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};

// String 2, the extension's name, is the plug-in's file name without its extension.
const StringResource kStringTable[2] = {
    {1, "ZR2"},
    {2, "lumenkit"},
};

const uint8_t kDataResource[4] = {0, 0, 0, 0};

} // namespace lumenkit
