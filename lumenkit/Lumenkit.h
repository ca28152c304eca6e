#pragma once
// The stage-effects object: its stored data, its run object and what its exports share. Its
// conditions and actions address the stage of another display runtime and have no effect here;
// its one expression reads a pixel of the frame's display surface.
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/ParamReader.h"

#include <cstddef>
#include <cstdint>

namespace lumenkit {

// The stored object data, version 2: the edit header, two option bytes, reserved zeros.
inline constexpr uint32_t kEditDataSize = 84;
inline constexpr uint32_t kEditDataVersion = 2;
inline constexpr size_t kOptionByteA = 20;
inline constexpr size_t kOptionByteB = 21;

// A property of the authoring tool's sheet: three check boxes, ended by an all-zero record.
struct PropertyRecord {
    uint32_t id;
    const char* name;
    const char* information;
    uint32_t type; // 10 check box
    uint32_t option;
    uint32_t parameter;
};
extern const PropertyRecord kPropertyTable[4];

// The string table (1: the product's short name, 2: the extension's name) and the data
// resource, as the authoring tool finds them.
struct StringResource {
    uint32_t id;
    const char* text;
};
extern const StringResource kStringTable[2];
inline constexpr uint32_t kDataResourceId = 200;
extern const uint8_t kDataResource[4];

inline constexpr uint32_t kIdentifier = FourCharCode("LMKT");
inline constexpr uint32_t kRunInfoFlags = 0x100;
inline constexpr uint8_t kHookPriority = 100;

inline constexpr uint16_t kConditionCount = 3;
inline constexpr uint16_t kActionCount = 56;
inline constexpr uint16_t kExpressionCount = 1;

// Fetches expression arguments: the first fetch of each expression call goes to the player's
// first-argument service, every later one to the next-argument service.
using zrplugin::FetchRoutine;
using zrplugin::ParamReader;
using zrplugin::ReadFirstParam;
using zrplugin::ReadNextParam;

// The object's own data, after the player's header and blocks (ObjectKindData).
struct RunData {
    ParamReader* reader; // null when it could not be allocated
};

// Null when the record is too small to hold it.
RunData* RunDataOf(ObjectHeader* object);

// The routine tables for GetRunObjectInfos.
const ConditionRoutine* ConditionRoutines();
const ActionRoutine* ActionRoutines();
const ExpressionRoutine* ExpressionRoutines();

} // namespace lumenkit
