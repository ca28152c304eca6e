/*
 * Writes animation blocks, the object properties that carry them and the images their frames show.
 * Offset tables precede the data they point to, so table and data grow in separate buffers and are
 * joined at the end. The block's position and the total size are patched into the properties as
 * they become known.
 */
#include "tests/support/AnimationElements.h"

#include "extension-interface/ObjectHeader.h"
#include "tests/support/BankWriter.h"
#include "tests/support/RenderApp.h"

#include <string>

namespace zrtest {

namespace {
constexpr uint32_t kDirectionTable = 64; // 32 offsets
}

Bytes AnimationHeader(const AnimationSet& animations, std::optional<uint16_t> count,
                      const std::map<int, int16_t>& rawEntries) {
    const uint16_t n = count ? *count : uint16_t(animations.empty() ? 0 : animations.rbegin()->first + 1);
    const uint32_t header = 4 + 2 * uint32_t(n);
    Bytes entries, body;
    for (int k = 0; k < n; ++k) {
        auto raw = rawEntries.find(k);
        auto it = animations.find(k);
        int16_t offset = 0;
        if (it != animations.end()) {
            // Counted from the block's start: with animations 0 and 2 the header takes 4 + 2 * 3 =
            // 10 bytes, so animation 0 lies at 10; animation 1 keeps entry 0.
            offset = int16_t(header + body.size());
            Bytes table, directions;
            for (int d = 0; d < 32; ++d) {
                auto dir = it->second.find(d);
                if (dir == it->second.end()) {
                    table.i16(0);
                    continue;
                }
                const Direction& r = dir->second;
                // Relative to this animation's own table, so the first direction present is at 64,
                // whatever its number.
                table.i16(int16_t(kDirectionTable + directions.size()));
                directions.u8(r.minRate).u8(r.maxRate).i16(r.repeat).i16(r.loopBack);
                directions.i16(r.frameCount ? *r.frameCount : int16_t(r.images.size()));
                for (uint16_t image : r.images) directions.u16(image);
            }
            body.raw(table).raw(directions);
        }
        // A raw entry replaces only the offset; the record itself is still written.
        entries.i16(raw != rawEntries.end() ? raw->second : offset);
    }
    Bytes b;
    b.u16(0).u16(n).raw(entries).raw(body);
    return b;
}

Bytes AnimatedActiveProperties(const Bytes& animationHeader, uint16_t displayFlags) {
    PropertiesSpec spec;
    spec.objectFlags = ObjectFlags::kMovement | ObjectFlags::kAnimation | ObjectFlags::kSprite;
    spec.displayFlags = displayFlags;
    Bytes b = PropertiesBody(spec);
    if (b.size() % 2) b.u8(0);
    // Taken before the block is appended, so it is where the block starts.
    b.patchU16(6, uint16_t(b.size()));
    b.raw(animationHeader);
    b.patchU32(0, uint32_t(b.size()));
    return b;
}

void AddNumberedImages(AppSpec& spec, int count) {
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    for (int n = 1; n <= count; ++n) {
        const std::string row(size_t(n + 1), char('a' + (n - 1) % 8));
        images.push_back(ImageItem(Picture(row + "\n" + row + "\n")));
    }
    AddBankChunks(spec, kBankImages, images);
}

} // namespace zrtest
