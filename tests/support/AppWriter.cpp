/*
 * Encodes chunks and collects them into an application file held in memory, with loading and
 * saving of raw bytes beside it. Chunks pass through one chunk() overload, which calls onChunk
 * before appending; AppWriter uses that hook to note the application header's sum and the start of
 * the checksummed range. Bytes added with raw() or end() skip the hook, so an application header
 * added raw leaves headerSum_ unchanged.
 */
#include "tests/support/AppWriter.h"

#include "player/runtime/DataChecksum.h"
#include "zrvs2/ZsDecompress.h"
#include "zrvs2/ZsFormats.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zrtest {

namespace {
constexpr uint16_t kChunkAppHeader = 0x2223;
constexpr uint16_t kChunkFolderA = 0x222E;
constexpr uint16_t kChunkFolderB = 0x222F;
constexpr uint16_t kChunkChecksum = 0x2242;
constexpr uint16_t kChunkEndId = 0x7F7F;
} // namespace

Bytes PackBody(std::span<const uint8_t> body, const ChunkOptions& options) {
    std::vector<uint8_t> packed(ZsCompressBound(body.size()));
    size_t n = ZsCompress(packed.data(), packed.size(), body.data(), body.size());
    packed.resize(n);
    Bytes out;
    // Declared sizes may be overridden to disagree with the data; the data itself stays intact.
    out.u32(options.declaredUnpacked.value_or(uint32_t(body.size())));
    out.u32(options.declaredPacked.value_or(uint32_t(n)));
    out.raw(packed);
    return out;
}

Bytes EncodeChunk(uint16_t id, std::span<const uint8_t> body, const ChunkOptions& options) {
    Bytes stored;
    if (options.compress)
        stored = PackBody(body, options);
    else
        stored.raw(body);
    uint16_t flags = options.extraFlags;
    // flagOnly marks a body as compressed though it is stored plain.
    if (options.compress || options.flagOnly) flags |= 0x0001;
    Bytes out;
    // For a compressed body this size includes the 8 bytes of unpacked and packed sizes in front
    // of the data.
    out.u16(id).u16(flags).u32(options.declaredSize.value_or(uint32_t(stored.size())));
    out.raw(stored);
    return out;
}

ChunkList& ChunkList::chunk(uint16_t id, std::span<const uint8_t> body, const ChunkOptions& options) {
    size_t at = bytes_.size();
    onChunk(id, at, body);
    bytes_.raw(EncodeChunk(id, body, options));
    return *this;
}

ChunkList& ChunkList::chunk(uint16_t id, const Bytes& body, const ChunkOptions& options) {
    return chunk(id, body.view(), options);
}

ChunkList& ChunkList::compressedChunk(uint16_t id, const Bytes& body) {
    ChunkOptions options;
    options.compress = true;
    return chunk(id, body, options);
}

ChunkList& ChunkList::textChunk(uint16_t id, std::string_view text, bool terminated,
                                const ChunkOptions& options) {
    Bytes body;
    body.text(text);
    if (terminated) body.u8(0);
    return chunk(id, body, options);
}

ChunkList& ChunkList::end() {
    bytes_.u16(kChunkEndId).u16(0).u32(0);
    return *this;
}

ChunkList& ChunkList::raw(const Bytes& bytes) {
    bytes_.raw(bytes);
    return *this;
}

void ChunkList::onChunk(uint16_t, size_t, std::span<const uint8_t>) {}

AppWriter::AppWriter(const FileHeader& header) : headerSum_(zs_format::kChecksumStart) {
    std::string magic = header.magic;
    // Pads or cuts the magic to exactly 4 bytes, so the fields after it keep their places.
    magic.resize(4, '\0');
    bytes_.text(magic)
        .u16(header.version)
        .u16(header.unused)
        .u32(header.mainField)
        .u32(header.headerSumField);
}

void AppWriter::onChunk(uint16_t id, size_t headerPosition, std::span<const uint8_t> body) {
    if (id == kChunkFolderA) sawFolderA_ = true;
    // Only the first folder B chunk counts, and only when no folder A chunk came before it.
    if (id == kChunkFolderB && !sawFolderA_ && !rangeStart_) rangeStart_ = headerPosition;
    // Summed over the body before compression, so compressing the header leaves the sum the same.
    if (id == kChunkAppHeader) headerSum_ = DataChecksum(zs_format::kChecksumStart, body.data(), body.size());
}

AppWriter& AppWriter::checksumChunk(uint32_t corruptBy) {
    // Without a range start the sum covers no bytes. Otherwise it runs over the chunks as encoded,
    // headers included, and stops before the checksum chunk itself.
    size_t start = rangeStart_.value_or(bytes_.size());
    uint32_t stored = StoredChecksum(bytes_.view().subspan(start)) + corruptBy;
    Bytes body;
    body.u32(stored);
    chunk(kChunkChecksum, body);
    return *this;
}

std::vector<uint8_t> AppWriter::truncated(size_t keep) const {
    std::vector<uint8_t> out = bytes_.vector();
    if (keep < out.size()) out.resize(keep);
    return out;
}

bool AppWriter::save(const std::string& nativePath) const {
    return SaveBytes(nativePath, bytes_.view());
}

uint32_t StoredChecksum(std::span<const uint8_t> range) {
    uint32_t sum = DataChecksum(zs_format::kChecksumStart, range.data(), range.size());
    return sum ^ zs_format::kChecksumMask;
}

bool SaveBytes(const std::string& nativePath, std::span<const uint8_t> bytes) {
    FILE* f = std::fopen(nativePath.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a failed write, and an error on closing also counts as
    // failure.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> LoadBytes(const std::string& nativePath) {
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(nativePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace zrtest
