#pragma once
// The player's two records per extension slot (kind k is served by slot k - 32): the
// ExtensionEntry with the library and its load-time entry points, and the ExtensionRunRecord
// with its run-time entry points and the ExtensionRunInfo the plug-in filled. The player's loader
// fills both, binding each export named in ExtensionExports.h into the field of the same name; a
// missing export leaves its field null.
#include "extension-interface/ExtensionExports.h"
#include "extension-interface/ExtensionRunInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct ExtensionEntry {
    PlModule* module;  // null = the slot is empty
    char* fileName;    // owned copy
    char* subName;     // owned copy, null when empty
    intptr_t userWord; // see GetExtensionUserData in PlayerServices
    GetInfosRoutine GetInfos;
    LoadObjectRoutine LoadObject;
    UnloadObjectRoutine UnloadObject;
    UpdateFileNamesRoutine UpdateFileNames;
    GetRunObjectInfosRoutine GetRunObjectInfos;
    WindowProcRoutine WindowProc;
    EnumEltsRoutine EnumElts;
    void* unnamed7; // two places without an export name; they stay null
    void* unnamed8;
    StartAppRoutine StartApp;
    EndAppRoutine EndApp;
    StartFrameRoutine StartFrame;
    EndFrameRoutine EndFrame;
    UpdateEditStructureRoutine UpdateEditStructure;
};

struct ExtensionRunRecord {
#define ZR_RUN_RECORD_FIELD(name, answer, parameters) name##Routine name;
    ZR_RUN_TIME_EXPORTS(ZR_RUN_RECORD_FIELD)
#undef ZR_RUN_RECORD_FIELD
    ExtensionRunInfo info;
};

static_assert(std::is_standard_layout_v<ExtensionEntry> && std::is_standard_layout_v<ExtensionRunRecord>);

// Where the loader stores each export: the field of the record named like the export.
struct ExportSlot {
    const char* name;
    uint32_t offset; // in ExtensionEntry or ExtensionRunRecord
};

#define ZR_ENTRY_SLOT(name, answer, parameters) {#name, offsetof(ExtensionEntry, name)},
inline constexpr ExportSlot kLoadTimeExportSlots[] = {ZR_LOAD_TIME_EXPORTS(ZR_ENTRY_SLOT)};
#undef ZR_ENTRY_SLOT
#define ZR_RUN_SLOT(name, answer, parameters) {#name, offsetof(ExtensionRunRecord, name)},
inline constexpr ExportSlot kRunTimeExportSlots[] = {ZR_RUN_TIME_EXPORTS(ZR_RUN_SLOT)};
#undef ZR_RUN_SLOT

// Each field has the routine type of its export, so binding by copying the address is sound
// (routine and data addresses have one size and representation here).
static_assert(sizeof(void*) == sizeof(CreateRunObjectRoutine));
#define ZR_CHECK_ENTRY_FIELD(name, answer, parameters)                                                       \
    static_assert(std::is_same_v<decltype(ExtensionEntry::name), name##Routine>);
ZR_LOAD_TIME_EXPORTS(ZR_CHECK_ENTRY_FIELD)
#undef ZR_CHECK_ENTRY_FIELD

// Stores a symbol found for slot into record (an ExtensionEntry for the load-time slots, an
// ExtensionRunRecord for the run-time ones).
inline void BindExport(void* record, const ExportSlot& slot, void* symbol) {
    std::memcpy(static_cast<uint8_t*>(record) + slot.offset, &symbol, sizeof symbol);
}
