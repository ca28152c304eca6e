#pragma once
// The stage-effects object: its stored data, its run object and what its exports share. Its
// conditions and actions address the stage of another display runtime and have no effect here;
// its one expression reads a pixel of the frame's display surface.
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/ParamReader.h"
#include "extension-kit/PluginKit.h"

#include <cstddef>
#include <cstdint>

namespace lumenkit {

// The stored object data, version 2: the edit header, two option bytes, reserved zeros.
inline constexpr uint32_t kEditDataSize = 84;
inline constexpr uint32_t kEditDataVersion = 2;
inline constexpr size_t kOptionByte20 = 20;
inline constexpr size_t kOptionByte21 = 21;

// The authoring tool's property sheet: three check boxes, ended by an all-zero record.
using zrkit::PropertyRecord;
extern const PropertyRecord kPropertyTable[4];

// The string table (1: the product's short name, 2: the extension's name) and the data
// resource, as the authoring tool finds them.
using zrkit::StringResource;
extern const StringResource kStringTable[2];
inline constexpr uint32_t kDataResourceId = 200;
extern const uint8_t kDataResource[4];

// What the player is told of the kind; the counts are those of the catalogue tables.
inline constexpr zrkit::PluginDescription kPlugin = {
    .identifier = FourCharCode("LMKT"), .buildNumber = 249, .editDataSize = kEditDataSize,
    .editDataVersion = kEditDataVersion, .conditionCount = 3, .actionCount = 56, .expressionCount = 1};

// Fetches expression arguments: the first fetch of each expression call goes to the player's
// first-argument service, every later one to the next-argument service.
using zrplugin::ParamReader;
using zrplugin::ReadFirstParam;

// The object's own data, after the player's header and blocks (ObjectKindData).
struct RunData {
    ParamReader* reader; // null when it could not be allocated
};

// Null when the record is too small to hold it.
inline RunData* RunDataOf(ObjectHeader* object) {
    return zrkit::KindDataOf<RunData>(object);
}

// The routine tables handed to the player.
zrkit::RoutineTables Routines();

} // namespace lumenkit
