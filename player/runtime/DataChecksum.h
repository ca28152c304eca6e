#pragma once
// The running checksum of the application data file. It covers both the data checksum and
// the header sum of the application header; its constants are in zrvs2/ZsFormats.h.
#include <cstddef>
#include <cstdint>

// Adds a block to a running value: each whole little-endian 32-bit word in turn (rotate left,
// then add), then each of the 0 to 3 bytes left over the same way.
uint32_t DataChecksum(uint32_t sum, const void* block, size_t size);
