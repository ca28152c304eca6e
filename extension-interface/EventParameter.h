#pragma once
// A parameter of a condition or an action, as it stands in the frame's loaded event program
// (stored little-endian, read in place). The player's parameter readers step through them; a
// plug-in's condition reads an object parameter raw to learn which objects it filters.
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/QualifierEntry.h"

#include <cstdint>

// The data follows the two words. The next parameter starts size bytes further; the loader of
// the event program refuses sizes that leave the element or break the 2-byte alignment.
struct EventParameter {
    int16_t size;
    int16_t type; // ParameterType
};

// Data of an object parameter (type 1).
struct ObjectParameter {
    EventParameter head;
    uint16_t reference;    // object-info list index, or kQualifierReference | list offset
    uint16_t storedNumber; // object-info number (or qualifier id) as the program stores it
    int16_t kind;
};

// A reference that names no object-info entry.
inline constexpr uint16_t kNoReference = 0xFFFF;

inline const uint8_t* EventParameterData(const EventParameter* parameter) {
    return reinterpret_cast<const uint8_t*>(parameter) + sizeof(EventParameter);
}
