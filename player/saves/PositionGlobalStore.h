#pragma once
// The global object store in a saved position: a count, then each item as its byte size and its
// stored form (object count, record size, key, the records, 4 spare bytes); a text item's string
// buffers follow it, one size and buffer per record. No reference is written: a text record's
// string slot is 0 and its string follows the item.
#include "base/ByteStream.h"
#include "player/app/GlobalObjectStore.h"
#include "player/saves/PositionCodec.h"

#include <vector>

// items null: no store (a count of 0). False when an item cannot be written in the stored form.
bool WriteGlobalStore(PositionOut& out, const std::vector<GlobalObjectItem>* items);
// Reads and checks the section; false when it is damaged. Items of size 0 hold nothing and are
// left out.
bool ReadGlobalStore(ByteReader& r, std::vector<GlobalObjectItem>* items);
