#pragma once
// Qualifiers: named groups of object definitions that a condition or an action may address as
// one. The frame definition keeps a QualifierEntry per qualifier of its event program; the
// player's event preparation writes each qualifier's QualifierList into one buffer of the frame
// run state. The physics plug-in walks those lists to filter the selection of every member.
#include <cstddef>
#include <cstdint>

struct QualifierEntry {
    uint16_t id;         // qualifier number | 0x8000
    uint16_t kind;       // ObjectKind of its members
    uint16_t listOffset; // of its QualifierList in the buffer; 0 while it has no member
};

// The head doubles as the iterator record of action walks over the qualifier.
struct QualifierListHead {
    int16_t currentObject;
    int16_t nextObject;
    uint32_t pairOffset;  // of the current pair
    uint32_t walkRoutine; // WalkRoutine
    uint32_t walkRun;     // action run number, -1 after preparation
    uint32_t walkPass;
    uint8_t walkMore;
    uint8_t someMemberFiltered;
};

// One member; the list ends with {0xFFFF, 0xFFFF}. Lists are written one after another, each
// head on a multiple of alignof(QualifierListHead).
struct QualifierPair {
    uint16_t number; // object-info number
    uint16_t index;  // its place in the frame run state's object-info list
};

inline constexpr uint16_t kEndOfQualifierList = 0xFFFF;

// Bit 15 of an object-info reference names a qualifier; the low 15 bits are its list's offset.
inline constexpr uint16_t kQualifierReference = 0x8000;

// Bytes one list with pairCount members takes in the buffer, its end pair included.
constexpr size_t QualifierListSize(size_t pairCount) {
    return sizeof(QualifierListHead) + (pairCount + 1) * sizeof(QualifierPair);
}

// The members of the qualifier that a reference (kQualifierReference | list offset) names, read from a
// buffer of bufferSize bytes. Answers the first pair and sets *count; null with a count of 0 when
// the reference names no list inside the buffer. A list that runs to the buffer's end without its
// end pair yields the members that lie inside it.
inline const QualifierPair* QualifierMembers(const uint8_t* buffer, size_t bufferSize, uint16_t reference,
                                             size_t* count) {
    *count = 0;
    if (!buffer || !(reference & kQualifierReference)) return nullptr;
    size_t offset = uint16_t(reference & ~kQualifierReference);
    if (offset % alignof(QualifierListHead) != 0 || offset > bufferSize ||
        bufferSize - offset < sizeof(QualifierListHead))
        return nullptr;
    auto pairs = reinterpret_cast<const QualifierPair*>(buffer + offset + sizeof(QualifierListHead));
    size_t room = (bufferSize - offset - sizeof(QualifierListHead)) / sizeof(QualifierPair);
    size_t n = 0;
    while (n < room && pairs[n].number != kEndOfQualifierList) ++n;
    *count = n;
    return pairs;
}
