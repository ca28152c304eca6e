#pragma once
// Object definitions and their properties blocks, from readable descriptions.
//
//   PropertiesSpec active;
//   active.animations = {Animation{{0, {3, 4}}}};   // direction 0 shows images 3 and 4
//   DefinitionSpec d{.number = 1, .kind = 2, .name = "Hero", .properties = PropertiesBody(active)};
#include "tests/support/AppWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zrtest {

enum : uint16_t {
    kIdDefinitionHeader = 0x4444,
    kIdDefinitionName = 0x4445,
    kIdDefinitionProperties = 0x4446,
};

// A movement entry of the movement block and its record (player, type, then data).
struct MovementSpec {
    std::string name;
    uint32_t identifier = 0;
    uint16_t player = 0;
    uint16_t type = 0;
    Bytes data; // after player and type
};

// One animation: the images of each direction that has any (direction 0 to 31).
using Animation = std::map<int, std::vector<uint16_t>>;

// Properties of an object kind (2 and more). Blocks are laid out after the 62-byte header in
// this order: movements, animations, kind block, extension data; their offsets are filled in.
struct PropertiesSpec {
    uint32_t objectFlags = 0;  // 0x10 is added when there are movements
    uint16_t displayFlags = 8; // visible at start
    std::array<uint16_t, 8> qualifiers{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint32_t inkParameter = 0;
    std::vector<MovementSpec> movements;
    std::vector<Animation> animations;
    Bytes kindBlock;
    Bytes editData; // an extension's stored data, its 20-byte header first
};
Bytes PropertiesBody(const PropertiesSpec& spec);

// Backdrop properties: obstacle type, then the image (kind 1) or a shape (kind 0, fill type 3
// for a motif of that image).
Bytes ImageBackdropProperties(uint16_t image, uint16_t obstacle = 0);
Bytes ShapeBackdropProperties(uint16_t fillType, uint32_t fillValue, uint16_t obstacle = 0);

// Kind blocks: text and question (font numbers of their entries), score, lives and counters
// (display type 1 images, 5 font), a sub-application's file name.
Bytes TextKindBlock(const std::vector<uint16_t>& fonts);
Bytes CounterKindBlock(uint16_t displayType, const std::vector<uint16_t>& images, uint16_t font = 0);
Bytes SubAppKindBlock(const std::string& fileName);
// An extension's stored data: the header (total size, version) and the plug-in's bytes.
Bytes ExtensionEditData(uint32_t version, const Bytes& payload);

struct DefinitionSpec {
    uint16_t number = 0;
    int16_t kind = 2;
    uint16_t headerWord = 0;
    uint16_t headerWord2 = 0;
    uint32_t inkEffect = 0;
    uint32_t effectParameter = 0;
    std::string name = "Object";
    Bytes properties; // default: PropertiesBody({}) for object kinds, an image backdrop else
    bool compressProperties = false;
};
// A definition's sub-chunk list (header, name, properties, end).
Bytes DefinitionChunks(const DefinitionSpec& definition);
// The body of chunk 0x2229: the count, then each definition's list.
Bytes DefinitionListBody(const std::vector<DefinitionSpec>& definitions);

} // namespace zrtest
