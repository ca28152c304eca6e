/*
 * Exercises the lookups that turn numbers and references from frame data into pointers. Object and
 * info numbers are tried inside, at and beyond their table limits. Qualifier references are
 * resolved against a hand-built byte buffer, where a wrong offset or a missing end pair must not
 * lead a reader out of the allocation.
 */
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

TEST(FrameLookup, ObjectsAndEntriesOutsideTheTablesAreNotFound) {
    auto frame = std::make_unique<FrameRunState>();
    ObjectHeader objects[3]{};
    // Slot 1 is empty but within range, while number 3 lies just past the table; both must give
    // null.
    ObjectTableEntry table[3] = {{&objects[0], nullptr}, {nullptr, nullptr}, {&objects[2], nullptr}};
    ObjectInfoEntry infos[2]{};
    frame->objectTable = table;
    frame->maxObjects = 3;
    frame->objectInfos = infos;
    frame->objectInfoCount = 2;

    struct Case {
        int32_t number;
        ObjectHeader* found;
    };
    const Case kObjects[] = {{0, &objects[0]}, {1, nullptr},  {2, &objects[2]},
                             {3, nullptr},     {-1, nullptr}, {int32_t(0x8000), nullptr}};
    for (const Case& c : kObjects) EXPECT_EQ(ObjectByNumber(frame.get(), c.number), c.found) << c.number;
    EXPECT_EQ(ObjectInfoAt(frame.get(), 1), &infos[1]);
    EXPECT_EQ(ObjectInfoAt(frame.get(), 2), nullptr);
    EXPECT_EQ(ObjectInfoAt(frame.get(), 0xFFFF), nullptr);

    frame->objectInfoCount = -1; // a corrupt count finds nothing rather than everything
    EXPECT_EQ(ObjectInfoAt(frame.get(), 0), nullptr);
    EXPECT_EQ(ObjectByNumber(nullptr, 0), nullptr);
}

namespace {

// A qualifier-list buffer written the way the event preparation writes it: lists one after
// another, each a head, its pairs and the end pair.
struct QualifierBuffer {
    // Returns the reference to the new list: its byte offset with the qualifier flag added. The
    // first list starts at offset 0, so its reference is the flag alone. Without the end pair,
    // only the end of the buffer stops the list.
    uint16_t add(std::vector<QualifierPair> pairs, bool withEnd = true) {
        size_t offset = bytes.size();
        bytes.resize(offset + sizeof(QualifierListHead));
        if (withEnd) pairs.push_back({kEndOfQualifierList, kEndOfQualifierList});
        for (const QualifierPair& p : pairs) {
            // Positions are kept as offsets because each resize may move the bytes. The pair is
            // copied with memcpy since nothing here aligns its place.
            size_t at = bytes.size();
            bytes.resize(at + sizeof p);
            std::memcpy(bytes.data() + at, &p, sizeof p);
        }
        return uint16_t(kQualifierReference | offset);
    }
    std::vector<uint8_t> bytes;
};

} // namespace

TEST(FrameLookup, QualifierMembersStayInsideTheBuffer) {
    QualifierBuffer buffer;
    uint16_t first = buffer.add({{3, 0}, {7, 1}});
    uint16_t second = buffer.add({{9, 4}});
    // Holds only if the size function counts the head and the end pair along with the members. It
    // is checked before the unfinished list is added.
    EXPECT_EQ(buffer.bytes.size(), QualifierListSize(2) + QualifierListSize(1));
    uint16_t unfinished = buffer.add({{5, 2}, {6, 3}}, false);

    auto frame = std::make_unique<FrameRunState>();
    // Copied into storage aligned for the heads, as the player's allocation is.
    std::vector<uint32_t> storage(buffer.bytes.size() / 4 + 1);
    std::memcpy(storage.data(), buffer.bytes.data(), buffer.bytes.size());
    frame->qualifierLists = reinterpret_cast<uint8_t*>(storage.data());
    frame->qualifierListsSize = uint32_t(buffer.bytes.size());

    struct Case {
        const char* what;
        uint16_t reference;
        std::vector<uint16_t> indexes;
    };
    // The expected indexes are the second halves of the pairs: {3, 0} and {7, 1} give 0 and 1.
    const Case kCases[] = {
        {"first list", first, {0, 1}},
        {"second list", second, {4}},
        {"list cut by the buffer's end", unfinished, {2, 3}},
        {"not a qualifier", 0x0003, {}},
        {"offset past the buffer", uint16_t(kQualifierReference | 0x7FF0), {}},
        {"offset inside a list", uint16_t(first + 2), {}},
    };
    for (const Case& c : kCases) {
        // No case expects 99, so a lookup that fails to set the count is caught.
        size_t count = 99;
        const QualifierPair* pairs = QualifierMembersOf(frame.get(), c.reference, &count);
        // Has to be an ASSERT, because the loop below reads as many pairs as the lookup reported.
        ASSERT_EQ(count, c.indexes.size()) << c.what;
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(pairs[i].index, c.indexes[i]) << c.what;
    }
}
