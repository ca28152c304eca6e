/*
 * Turns the global object store into the bytes of a saved position and back. Writer and reader
 * mirror each other: both pick a record's layout through FormOf, so a field changed in WriteRecord
 * needs the same change in ReadRecord. An item's kind has no field of its own; the reader takes it
 * from the end of the key. When either direction answers false, the output may already hold the
 * items handled before the failure, so the caller must discard it.
 */
#include "player/saves/PositionGlobalStore.h"

#include "platform/Text.h"
#include "player/runtime/ObjectKinds.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

namespace {

// The key buffer of the store holds 192 bytes with its terminator.
constexpr size_t kMaxKeyLength = 191;
// An item has a record per object a frame had at once.
constexpr uint32_t kMaxItemRecords = 0x7FFF;
constexpr size_t kValueRecordSize = 16;
// Count, record size, the key's terminator and the spare bytes.
constexpr uint64_t kItemOverhead = 13;

enum class ItemForm { kText, kCounter, kAlterables };

// Kinds other than text and counter share the alterables layout, so a new kind lands there unless
// it gets a case here.
ItemForm FormOf(int16_t kind) {
    if (kind == ObjectKind::kText) return ItemForm::kText;
    if (kind == ObjectKind::kCounter) return ItemForm::kCounter;
    return ItemForm::kAlterables;
}

// A value as the store holds it: its type word, then the value 8 bytes in.
void WriteValueRecord(PositionOut& out, int32_t type, int32_t integer, double number) {
    // Either branch below fills 8 bytes, which keeps a value at 16 bytes whatever its type.
    out.u32(uint32_t(type)), out.zeros(4);
    if (type == ValueType::kDouble) {
        out.f64(number);
    } else {
        out.i32(integer), out.zeros(4);
    }
}
bool ReadValueRecord(ByteReader& r, int32_t* type, int32_t* integer, double* number) {
    *type = int32_t(r.u32());
    r.skip(4);
    *integer = 0, *number = 0;
    if (*type == ValueType::kDouble) {
        *number = r.f64();
    } else if (*type == ValueType::kInteger) {
        *integer = r.i32();
        r.skip(4);
    } else {
        return false; // a string would be a reference
    }
    return r.ok();
}

uint32_t AlterableBytes(const GlobalAlterableRecord& record) {
    uint64_t size = kGlobalAlterableRecordBase;
    for (const std::string& text : record.strings) size += text.size() + 1;
    // Held at UINT32_MAX instead of wrapping to a small size: the item's total then exceeds 32
    // bits and WriteGlobalStore refuses it.
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

// A text record's buffer: its string, the terminator, zeros up to the size it was kept with.
uint32_t TextBufferSize(const GlobalTextRecord& record) {
    // Size 0 means no string at all; an empty string still takes at least 1 byte for its
    // terminator, so the two stay distinct when read back.
    if (!record.hasString) return 0;
    // "abc" kept with 10 bytes stays at 10; kept with 2 it grows to 4.
    return uint32_t(std::max<uint64_t>(record.bufferSize, uint64_t(record.text.size()) + 1));
}

uint32_t RecordSizeOf(const GlobalObjectItem& item) {
    switch (FormOf(item.kind)) {
        case ItemForm::kText: return kGlobalTextRecordSize;
        case ItemForm::kCounter: return kGlobalCounterRecordSize;
        case ItemForm::kAlterables: break;
    }
    // All records of an item share one size, the widest needed, and never less than the size the
    // item came with. With 500 kept and records needing 480 and 530, the result is 530. The
    // minimum counts one terminator for each empty string.
    uint32_t size = std::max(item.recordSize, kGlobalAlterableRecordBase + kAlterableStringCount);
    for (const GlobalObjectRecord& record : item.records)
        size = std::max(size, AlterableBytes(record.alterables));
    return size;
}

void WriteRecord(PositionOut& out, ItemForm form, const GlobalObjectRecord& record, uint32_t size) {
    const size_t start = out.position();
    switch (form) {
        case ItemForm::kText:
            out.u32(0), out.u32(TextBufferSize(record.text)), out.i32(record.text.paragraph);
            break;
        case ItemForm::kCounter: {
            const GlobalCounterRecord& c = record.counter;
            WriteValueRecord(out, c.valueType, c.storedValue, c.doubleValue);
            out.i32(c.minimum), out.i32(c.maximum), out.f64(c.minimumDouble), out.f64(c.maximumDouble);
            break;
        }
        case ItemForm::kAlterables: {
            const GlobalAlterableRecord& a = record.alterables;
            for (const ValueRecord& v : a.values) WriteValueRecord(out, v.type, v.integer, v.number);
            out.u32(a.flags);
            for (const std::string& text : a.strings) out.bytes(text.data(), text.size()), out.u8(0);
            break;
        }
    }
    // The reader steps by the item's record size, so a record with shorter strings must still fill
    // it.
    out.padTo(start, size);
}

// The kind a key names after its last "::"; false when it names none.
bool KindOfKey(std::string_view key, int16_t* kind) {
    // The last "::" counts, so a name may contain the separator itself: "a::b::7" gives kind 7.
    const size_t at = key.rfind("::");
    if (at == std::string_view::npos || at + 2 >= key.size()) return false;
    int value = 0;
    const char* end = key.data() + key.size();
    auto [p, error] = std::from_chars(key.data() + at + 2, end, value);
    // The number must reach the end of the key: "a::7x" stops at the x and is refused.
    if (error != std::errc() || p != end || value < 0 || value > ObjectKind::kLast) return false;
    *kind = int16_t(value);
    return true;
}

// The reader is taken by value and covers one record, so padding after the strings can stay unread
// without shifting the next record.
bool ReadRecord(ByteReader r, ItemForm form, GlobalObjectRecord* record) {
    switch (form) {
        case ItemForm::kText:
            r.skip(4); // the string slot: its buffer follows the item
            record->text.bufferSize = r.u32();
            record->text.paragraph = r.i32();
            return r.ok();
        case ItemForm::kCounter: {
            GlobalCounterRecord& c = record->counter;
            if (!ReadValueRecord(r, &c.valueType, &c.storedValue, &c.doubleValue)) return false;
            // The comma operator runs left to right, so these reads follow the order in which
            // WriteRecord put the fields.
            c.minimum = r.i32(), c.maximum = r.i32(), c.minimumDouble = r.f64(), c.maximumDouble = r.f64();
            return r.ok();
        }
        case ItemForm::kAlterables: {
            GlobalAlterableRecord& a = record->alterables;
            for (ValueRecord& v : a.values) {
                v = ValueRecord{};
                int32_t integer = 0;
                double number = 0;
                if (!ReadValueRecord(r, &v.type, &integer, &number)) return false;
                if (v.type == ValueType::kDouble)
                    v.number = number;
                else
                    v.integer = integer;
            }
            a.flags = r.u32();
            for (std::string& text : a.strings) text = std::string(r.text());
            return r.ok();
        }
    }
    return false;
}

} // namespace

bool WriteGlobalStore(PositionOut& out, const std::vector<GlobalObjectItem>* items) {
    if (!items) {
        out.u32(0);
        return true;
    }
    out.u32(uint32_t(items->size()));
    for (const GlobalObjectItem& item : *items) {
        const ItemForm form = FormOf(item.kind);
        const uint32_t r = RecordSizeOf(item);
        const uint64_t n = item.records.size();
        // Counts neither its own size word nor the text buffers after the item. A 4-byte key with
        // 2 records of 100 bytes gives 4 + 200 + 13 = 217.
        const uint64_t size = item.key.size() + n * r + kItemOverhead;
        // A zero inside the key would end it early on reading, and the size would no longer add
        // up.
        if (item.key.size() > kMaxKeyLength || item.key.find('\0') != std::string::npos ||
            n > kMaxItemRecords || size > UINT32_MAX)
            return false;
        out.u32(uint32_t(size));
        out.u32(uint32_t(n)), out.u32(r);
        out.bytes(item.key.data(), item.key.size()), out.u8(0);
        for (const GlobalObjectRecord& record : item.records) WriteRecord(out, form, record, r);
        out.zeros(4);
        if (form != ItemForm::kText) continue;
        for (const GlobalObjectRecord& record : item.records) {
            const uint32_t buffer = TextBufferSize(record.text);
            out.u32(buffer);
            if (!buffer) continue;
            out.bytes(record.text.text.data(), record.text.text.size());
            // The buffer is at least one byte longer than the string, so these zeros include the
            // terminator.
            out.zeros(buffer - record.text.text.size());
        }
    }
    return true;
}

bool ReadGlobalStore(ByteReader& r, std::vector<GlobalObjectItem>* items) {
    items->clear();
    const uint32_t count = r.u32();
    // Each entry takes at least its 4-byte size word, which bounds a count the remaining bytes
    // could not hold.
    if (!r.ok() || count > r.remaining() / 4) return false;
    std::set<std::string> keys;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = r.u32();
        if (!r.ok()) return false;
        if (size == 0) continue; // an empty entry: nothing to keep
        ByteReader body = r.sub(size);
        const uint32_t n = body.u32(), recordSize = body.u32();
        const std::string_view key = body.text();
        if (!body.ok() || key.empty() || key.size() > kMaxKeyLength || n > kMaxItemRecords) return false;
        GlobalObjectItem item;
        item.key = std::string(key);
        // Keys are compared in their PlLowerAscii form, so two that become equal there are
        // duplicates; the item keeps its key as read.
        if (!KindOfKey(key, &item.kind) || !keys.insert(PlLowerAscii(key)).second) return false;
        // The record size is the kind's, and the item holds exactly its records and spare bytes.
        const ItemForm form = FormOf(item.kind);
        const bool sized = form == ItemForm::kText ? recordSize == kGlobalTextRecordSize
                           : form == ItemForm::kCounter
                               ? recordSize == kGlobalCounterRecordSize
                               : recordSize >= kGlobalAlterableRecordBase + kAlterableStringCount;
        // Worked out in 64 bits, as the record count times the record size can pass 32. It comes
        // before the resize, so records are made only for bytes the item holds.
        if (!sized || uint64_t(size) != key.size() + uint64_t(n) * recordSize + kItemOverhead) return false;
        // Kept so that RecordSizeOf does not shrink the records when the item is saved again.
        item.recordSize = recordSize;
        item.records.resize(n);
        for (GlobalObjectRecord& record : item.records)
            if (!ReadRecord(body.sub(recordSize), form, &record)) return false;
        if (form == ItemForm::kText) {
            for (GlobalObjectRecord& record : item.records) {
                GlobalTextRecord& text = record.text;
                // Read from r, not body: the string buffers lie past the item's counted size.
                const uint32_t buffer = r.u32();
                // The buffer is the one its record names, and holds a terminated string.
                if (!r.ok() || buffer != text.bufferSize || buffer > r.remaining()) return false;
                text.hasString = buffer != 0;
                if (!buffer) continue;
                ByteReader string = r.sub(buffer);
                // Bytes after the first terminator are dropped, but bufferSize keeps their room
                // and the writer fills it with zeros.
                text.text = std::string(string.text());
                if (!string.ok()) return false;
            }
        }
        items->push_back(std::move(item));
    }
    return r.ok();
}
