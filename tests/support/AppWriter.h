#pragma once
// The application writer: builds application data files chunk by chunk, the way the
// authoring tool stores them, with knobs that produce the broken files a loader must refuse
// (lying sizes, truncation, a missing end chunk, data after the end).
//
//   AppWriter app;
//   app.textChunk(0x2224, "Demo").compressedChunk(0x2223, header).end();
//   app.save(path);
#include "tests/support/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zrtest {

// The 16-byte file header.
struct FileHeader {
    std::string magic = "PAME"; // 4 bytes are written, cut or padded with zeros
    uint16_t version = 0x0302;
    uint16_t unused = 0;
    uint32_t mainField = 3;      // must be 3 for a main application
    uint32_t headerSumField = 0; // 200 to 244 skip the frame item lists' header-sum check
};

struct ChunkOptions {
    bool compress = false;
    uint16_t extraFlags = 0;                  // flag bits beyond bit 0
    std::optional<uint32_t> declaredSize;     // size field of the chunk header (a lie when set)
    std::optional<uint32_t> declaredUnpacked; // compressed body: unpacked-size field
    std::optional<uint32_t> declaredPacked;   // compressed body: packed-size field
    bool flagOnly = false;                    // flag bit 0 on a body that is not packed
};

// Options of a chunk whose header declares another size than its body has.
inline ChunkOptions DeclaredSize(uint32_t size) {
    ChunkOptions o;
    o.declaredSize = size;
    return o;
}

// One chunk: header and body, as stored. Bodies are packed with the library's compression.
Bytes EncodeChunk(uint16_t id, std::span<const uint8_t> body, const ChunkOptions& options = {});
// A compressed body: u32 unpacked size, u32 packed size, packed bytes.
Bytes PackBody(std::span<const uint8_t> body, const ChunkOptions& options = {});

// A list of chunks ending with 0x7F7F: the top level of a file, a frame directory entry, an
// object definition.
class ChunkList {
public:
    virtual ~ChunkList() = default;
    ChunkList& chunk(uint16_t id, const Bytes& body, const ChunkOptions& options = {});
    ChunkList& chunk(uint16_t id, std::span<const uint8_t> body, const ChunkOptions& options = {});
    ChunkList& compressedChunk(uint16_t id, const Bytes& body);
    // Text chunk: the text and, unless terminated is false, its zero byte.
    ChunkList& textChunk(uint16_t id, std::string_view text, bool terminated = true,
                         const ChunkOptions& options = {});
    ChunkList& end();
    // Bytes appended as they are (data after the end, garbage, a truncated header).
    ChunkList& raw(const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

protected:
    virtual void onChunk(uint16_t id, size_t headerPosition, std::span<const uint8_t> body);
    Bytes bytes_;
};

// A whole application data file: file header, then chunks. It tracks what the loader checks:
// the checksummed range (opened by 0x222F when 0x222E did not come before it) and the running
// header sum of the application header chunk 0x2223.
class AppWriter : public ChunkList {
public:
    explicit AppWriter(const FileHeader& header = {});

    // Chunk 0x2242 holding the checksum of the range opened by 0x222F, up to this chunk's
    // header; corruptBy is added to the stored value.
    AppWriter& checksumChunk(uint32_t corruptBy = 0);

    // The running header sum over the body of the last 0x2223 written (the start value before).
    uint32_t headerSum() const { return headerSum_; }

    std::vector<uint8_t> file() const { return bytes_.vector(); }
    // The first keep bytes only.
    std::vector<uint8_t> truncated(size_t keep) const;
    // Writes the file to a native path; false on failure.
    bool save(const std::string& nativePath) const;

protected:
    void onChunk(uint16_t id, size_t headerPosition, std::span<const uint8_t> body) override;

private:
    bool sawFolderA_ = false;
    std::optional<size_t> rangeStart_;
    uint32_t headerSum_;
};

// The checksum value stored in chunk 0x2242 for the bytes of a range.
uint32_t StoredChecksum(std::span<const uint8_t> range);

bool SaveBytes(const std::string& nativePath, std::span<const uint8_t> bytes);
// The whole file (none: no bytes).
std::vector<uint8_t> LoadBytes(const std::string& nativePath);

} // namespace zrtest
