/*
 * Turns an application's plug-in lists into loaded modules and passes the player's later calls on
 * to them. A list entry goes through a name check, a folder search, module loading and export
 * binding, and ends in a slot of two parallel arrays kept in the application record; an object's
 * kind leads back to that slot. A module pointer in the slot marks it as served, which lookups and
 * broadcasts test. The sub-name travels separately, through a field of the player services that
 * must be set before run information is requested. A failed list load unloads the slots filled
 * before it as well.
 */
#include "player/runtime/ExtensionHost.h"

#include "base/ByteStream.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/PlayerHooks.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

ExtensionSlots* SlotsOf(AppRecord* app) {
    return app ? &app->extensionSlots : nullptr;
}

// Grows the application's arrays to count slots, keeping the slots already loaded (a second
// list chunk adds to the first). False when memory is short: nothing changes then.
bool ReserveSlots(AppRecord* app, uint32_t count) {
    ExtensionSlots* slots = SlotsOf(app);
    if (!slots) return false;
    if (slots->count >= count) return true;
    const uint32_t old = slots->count;
    ExtensionEntry* entries = nullptr;
    ExtensionRunRecord* runRecords = nullptr;
    // Both new arrays must exist before the old ones are touched, so a failure of the second only
    // has to release the first.
    if (!AllocZeroedWithRetry(count * sizeof(ExtensionEntry), &entries)) return false;
    if (!AllocZeroedWithRetry(count * sizeof(ExtensionRunRecord), &runRecords)) {
        FreeAndClear(&entries);
        return false;
    }
    // The byte copy hands modules and name texts over to the new arrays. The old arrays are
    // therefore freed without unloading their slots, which would release what the copies now hold.
    if (old) {
        std::memcpy(static_cast<void*>(entries), slots->entries, old * sizeof(ExtensionEntry));
        std::memcpy(static_cast<void*>(runRecords), slots->runRecords, old * sizeof(ExtensionRunRecord));
        FreeAndClear(&slots->entries);
        FreeAndClear(&slots->runRecords);
    }
    *slots = {count, entries, runRecords};
    return true;
}

// Adds the terminator that a string view need not have. Null means memory was short; otherwise the
// caller owns the copy.
char* CopyText(std::string_view text) {
    char* copy = nullptr;
    if (!AllocWithRetry(text.size() + 1, &copy)) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

void ShowPluginMessage(int id, std::string_view fileName) {
    if (id == kErrorCannotFind)
        Shell().showCannotFindMessage(fileName);
    else
        Shell().showCannotLoadMessage(fileName);
}

template <class Routine> Routine Symbol(PlModule* module, const char* name) {
    return reinterpret_cast<Routine>(PlModuleSymbol(module, name));
}

// Fills the entry from the load-time table and the run record from the run-time table. The run
// record is reset first, but the entry is not, because it already holds the module and the names.
void BindExports(PlModule* module, ExtensionEntry* entry, ExtensionRunRecord* run) {
    for (const ExportSlot& slot : kLoadTimeExportSlots)
        BindExport(entry, slot, PlModuleSymbol(module, slot.name));
    *run = ExtensionRunRecord{};
    for (const ExportSlot& slot : kRunTimeExportSlots)
        BindExport(run, slot, PlModuleSymbol(module, slot.name));
}

// Tables that are missing serve no code.
void SanitizeRunInfo(ExtensionRunInfo* info) {
    if (!info->conditions) info->conditionCount = 0;
    if (!info->actions) info->actionCount = 0;
    if (!info->expressions) info->expressionCount = 0;
}

// The sub-name has to be in the services before the call, and it stays there afterwards, so
// unloading the slot must clear it. The information is zeroed first so that nothing from an
// earlier call remains.
bool CallRunObjectInfos(AppRecord* app, ExtensionEntry* entry, ExtensionRunRecord* run) {
    PlayerServices* services = PlayerServicesFor(app);
    services->extensionSubName = entry->subName;
    run->info = ExtensionRunInfo{};
    const intptr_t answer = entry->GetRunObjectInfos(services, &run->info);
    SanitizeRunInfo(&run->info);
    // The low 16 bits decide: an answer of 0x10000 counts as a refusal, 1 as acceptance.
    return (answer & 0xFFFF) != 0;
}

// An object's slot records, when its kind is served by a loaded plug-in.
bool ObjectSlot(AppRecord* app, const ObjectHeader* object, ExtensionEntry** entry,
                ExtensionRunRecord** run) {
    // A null object leaves both output pointers unset, so callers must test the answer before
    // using them.
    if (!object) return false;
    *entry = GetExtensionEntry(app, object->kind);
    *run = GetExtensionRunRecord(app, object->kind);
    return *entry && *run;
}

} // namespace

// The copy shares the application's arrays. Its pointers go stale when a later list enlarges the
// arrays or the extensions are unloaded.
ExtensionSlots ExtensionSlotsOf(const AppRecord* app) {
    return app ? app->extensionSlots : ExtensionSlots{};
}

std::string PluginFileName(std::string_view listedName) {
    if (listedName.empty() || listedName.find_first_of("\\/:") != std::string_view::npos) return {};
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (listedName.find("..") != std::string_view::npos) return {};
    std::string name(listedName);
    SetFileExtension(name, ".zrx");
    // The extension alone takes 4 characters, so a name no longer than that has nothing in front
    // of it.
    if (name.size() <= 4 || name.size() >= kPathBufferSize) return {};
    return name;
}

std::string FindPluginFile(std::string_view fileName) {
    std::vector<std::string> folders;
    // The plug-in folder is trusted only when it is the player's own folder of extracted
    // binaries; a folder an application names is never searched for code.
    if (g_player.pluginFolderOwned && !g_player.pluginFolder.empty())
        folders.push_back(g_player.pluginFolder);
    folders.push_back(FolderOf(PlProgramPath()));
    for (std::string& folder : folders) {
        AppendBackslash(folder);
        std::string path = folder + std::string(fileName);
        // A path that is too long or not a regular file does not end the search; the next folder
        // is still tried.
        if (path.size() < kPathBufferSize && PlIsRegularFile(path)) return path;
    }
    return {};
}

int LoadExtension(AppRecord* app, uint32_t slot, std::string_view fileName, std::string_view subName) {
    ExtensionSlots* slots = SlotsOf(app);
    // A slot the list does not count is a damaged list.
    if (!slots || slot >= slots->count) return kErrorFile;
    ExtensionEntry* entry = &slots->entries[slot];
    ExtensionRunRecord* run = &slots->runRecords[slot];
    if (entry->module) return 0; // the first listing wins
    *entry = ExtensionEntry{};
    // An entry without a file name leaves the slot zeroed, with no module, so lookups treat its
    // kind as unserved.
    if (fileName.empty()) return 0;

    const std::string name = PluginFileName(fileName);
    if (name.empty()) {
        ShowPluginMessage(kErrorCannotFind, fileName);
        return kErrorSilent;
    }
    const std::string path = FindPluginFile(name);
    if (path.empty()) {
        ShowPluginMessage(kErrorCannotFind, name);
        return kErrorSilent;
    }
    PlModule* module = PlLoadModule(PlNativePath(path));
    if (!module) {
        ShowPluginMessage(kErrorPluginLoad, name);
        return kErrorSilent;
    }
    // The initialize export is optional, and 0 means success. The slot does not hold the module
    // yet at this point, so a refusal has to free it here, and the plug-in's free export is not
    // called.
    if (auto initialize = Symbol<InitializeRoutine>(module, kInitializeExport)) {
        if (initialize(PlayerServicesFor(app), 0) != 0) {
            ShowPluginMessage(kErrorPluginLoad, name);
            PlFreeModule(module);
            return kErrorSilent;
        }
    }
    // The names are copied because the views point into the chunk body, which is freed once the
    // list has been read.
    entry->fileName = CopyText(name);
    entry->subName = subName.empty() ? nullptr : CopyText(subName);
    // From here the slot owns the module. The failures below just return, and LoadExtensions
    // unloads the slot along with the others.
    entry->module = module;
    if (!entry->fileName || (!subName.empty() && !entry->subName))
        return kErrorNoMemory; // unloaded by the caller
    BindExports(module, entry, run);
    if (!entry->GetRunObjectInfos) return kErrorSilent;
    return CallRunObjectInfos(app, entry, run) ? 0 : kErrorSilent;
}

void UnloadExtension(AppRecord* app, uint32_t slot) {
    ExtensionSlots* slots = SlotsOf(app);
    if (!slots || slot >= slots->count) return;
    ExtensionEntry* entry = &slots->entries[slot];
    if (entry->module) {
        // The plug-in's own release routine must run while its module is still loaded, since its
        // code lies there.
        if (auto release = Symbol<FreeRoutine>(entry->module, kFreeExport)) release(PlayerServicesFor(app));
        PlFreeModule(entry->module);
    }
    PlayerServices* services = PlayerServicesFor(app);
    // The services may still point at this very text, so the pointer is compared and cleared
    // before the text is freed.
    if (entry->subName && services->extensionSubName == entry->subName) services->extensionSubName = nullptr;
    FreeAndClear(&entry->fileName);
    FreeAndClear(&entry->subName);
    *entry = ExtensionEntry{};
    // The run record holds routine addresses inside the module just unloaded, so it must not
    // outlive it.
    slots->runRecords[slot] = ExtensionRunRecord{};
}

// Safe to repeat: the count becomes 0 and the array pointers are cleared, so a second call finds
// no slots to unload.
void UnloadExtensions(AppRecord* app) {
    ExtensionSlots* slots = SlotsOf(app);
    if (!slots) return;
    for (uint32_t slot = 0; slot < slots->count; ++slot) UnloadExtension(app, slot);
    FreeAndClear(&slots->entries);
    FreeAndClear(&slots->runRecords);
    slots->count = 0;
}

// Entry: i16 size (negative: skip by -size, not loaded; 0: not loaded), u16 slot, 4 or 12 bytes
// not read, the file name, the sub-name. Every entry, and both names with their terminators,
// must lie inside the chunk.
int LoadExtensions(AppRecord* app, const uint8_t* chunk, size_t size, bool newFormat) {
    ByteReader in(chunk, size);
    const uint16_t entryCount = in.u16();
    // Slots past the last extension kind could never serve an object.
    const uint32_t slotCount = std::min<uint32_t>(in.u16(), kMaxExtensionSlots);
    if (!in.ok()) return kErrorFile;
    // A stored count of 200 has been cut to 96 here. An entry naming a slot beyond the
    // application's count then fails in LoadExtension with kErrorFile.
    if (slotCount && !ReserveSlots(app, slotCount)) {
        UnloadExtensions(app);
        return kErrorNoMemory;
    }
    // The size and the slot take 2 bytes each; the 4 or 12 unread bytes after them put the names
    // at 8 or 16.
    const size_t nameOffset = newFormat ? 16 : 8;
    int rc = 0;
    for (uint32_t i = 0; i < entryCount && rc == 0; ++i) {
        // The size is read through a second reader so that the main one stays at the entry's start
        // and the sub-reader covers the size field too.
        ByteReader sizeField = in.from(in.position()); // the size counts itself
        const int16_t entrySize = sizeField.i16();
        // Widening before the negation keeps the extreme case in range: -32768 becomes 32768,
        // which 16 signed bits cannot hold.
        const size_t extent = entrySize < 0 ? size_t(-int32_t(entrySize)) : size_t(entrySize);
        ByteReader entry = in.sub(extent);
        if (!sizeField.ok() || !in.ok()) {
            rc = kErrorFile;
            break;
        }
        if (entrySize > 0) {
            entry.skip(2);
            const uint16_t slot = entry.u16();
            entry.seek(nameOffset);
            // The two names are read in the order declared, so the sub-name starts where the file
            // name ended.
            const std::string_view name = entry.text(), subName = entry.text();
            if (!entry.ok()) {
                rc = kErrorFile; // a name runs past its entry
                break;
            }
            rc = LoadExtension(app, slot, name, subName);
        }
    }
    // This also unloads slots that earlier list chunks had filled.
    if (rc != 0) UnloadExtensions(app);
    return rc;
}

int LoadApplicationExtensions(AppRecord* app) {
    for (const AppChunkPlace& place : app->extensionLists) {
        if (int rc = ZsFileSeek(app->dataFile, place.position)) {
            UnloadExtensions(app);
            return rc;
        }
        // The chunk's recorded id, flags and size stand in for a header read from the file.
        ChunkHeader header{place.id, place.flags, place.size};
        uint8_t* body = nullptr;
        uint32_t size = 0;
        if (int rc = ReadChunk(app->dataFile, header, &body, nullptr, &size)) {
            UnloadExtensions(app);
            return rc;
        }
        const int rc = LoadExtensions(app, body, size, place.id == kChunkExtensionListNewFormat);
        // The body is released before the result is tested, so both outcomes free it.
        FreeAndClear(&body);
        if (rc) return rc; // every slot is unloaded already
    }
    return 0;
}

ExtensionEntry* GetExtensionEntry(AppRecord* app, int32_t kind) {
    ExtensionSlots* slots = SlotsOf(app);
    if (!slots || kind < kFirstExtensionKind || kind > kLastExtensionKind) return nullptr;
    // Kind 35 gives slot 3. The range test must come first, as kind 31 would wrap to a huge
    // unsigned slot.
    const uint32_t slot = uint32_t(kind - kFirstExtensionKind);
    if (slot >= slots->count || !slots->entries[slot].module) return nullptr;
    return &slots->entries[slot];
}

// Goes through the entry lookup so that both records are served under the same conditions: when
// one is non-null, so is the other.
ExtensionRunRecord* GetExtensionRunRecord(AppRecord* app, int32_t kind) {
    if (!GetExtensionEntry(app, kind)) return nullptr;
    return &SlotsOf(app)->runRecords[kind - kFirstExtensionKind];
}

namespace {
template <class Call> void Broadcast(AppRecord* app, Call call) {
    ExtensionSlots* slots = SlotsOf(app);
    if (!slots) return;
    PlayerServices* services = PlayerServicesFor(app);
    for (uint32_t slot = 0; slot < slots->count; ++slot) {
        // Re-read each time: a plug-in's call may not unload others, but the arrays are the
        // application's and stay where they are while it broadcasts.
        ExtensionEntry& entry = slots->entries[slot];
        if (entry.module) call(entry, services);
    }
}
} // namespace

// The callback tests the entry point itself, because each broadcast uses a different pointer of
// the entry and adds its own arguments.
void BroadcastStartApp(AppRecord* app) {
    Broadcast(app, [app](ExtensionEntry& e, PlayerServices* s) {
        if (e.StartApp) e.StartApp(s, app);
    });
}

void BroadcastEndApp(AppRecord* app) {
    Broadcast(app, [app](ExtensionEntry& e, PlayerServices* s) {
        if (e.EndApp) e.EndApp(s, app);
    });
}

void BroadcastStartFrame(AppRecord* app, int32_t frameNumber) {
    Broadcast(app, [app, frameNumber](ExtensionEntry& e, PlayerServices* s) {
        if (e.StartFrame) e.StartFrame(s, app, frameNumber);
    });
}

void BroadcastEndFrame(AppRecord* app, int32_t frameNumber) {
    Broadcast(app, [app, frameNumber](ExtensionEntry& e, PlayerServices* s) {
        if (e.EndFrame) e.EndFrame(s, app, frameNumber);
    });
}

bool RefreshExtensionRunInfo(AppRecord* app, int32_t kind) {
    ExtensionEntry* entry = GetExtensionEntry(app, kind);
    // A kind without a plug-in also answers true. Without a sub-name, the information obtained at
    // load time stays in use.
    if (!entry || !entry->subName) return true;
    return CallRunObjectInfos(app, entry, GetExtensionRunRecord(app, kind));
}

uint32_t CheckedUpgradedEditDataSize(const void* block) {
    if (!block) return 0;
    // The block comes from the C runtime, which knows how much it holds.
    const size_t held = malloc_usable_size(const_cast<void*>(block));
    // The first 4 bytes may be read only once the block is known to hold a header. A header giving
    // 400 in a block holding 200 is then answered with 0.
    if (held < kExtensionEditHeaderSize) return 0;
    const uint32_t size = ByteReader(block, held).u32();
    if (size < kExtensionEditHeaderSize || size > held) return 0;
    return size;
}

int UpgradeExtensionEditData(AppRecord* app, int32_t kind, const uint8_t* editData, void** upgraded,
                             uint32_t* size) {
    *upgraded = nullptr;
    *size = 0;
    ExtensionEntry* entry = GetExtensionEntry(app, kind);
    ExtensionRunRecord* run = GetExtensionRunRecord(app, kind);
    ExtensionEditHeader header;
    if (!entry || !entry->UpdateEditStructure ||
        !ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header))
        return 0;
    // The run record needs no null test of its own, since it exists whenever the entry does.
    if (!EditDataNeedsUpgrade(header.version, run->info.editDataVersion)) return 0;
    void* block = entry->UpdateEditStructure(PlayerServicesFor(app), editData);
    if (!block) return 0;
    const uint32_t checked = CheckedUpgradedEditDataSize(block);
    if (!checked) {
        // The refused block already belongs to the host, and the caller gets no pointer to it, so
        // it is released here.
        std::free(block);
        ShowPluginMessage(kErrorPluginLoad, entry->fileName);
        return kErrorSilent;
    }
    *upgraded = block;
    *size = checked;
    return 0;
}

uint32_t ExtensionObjectAllocationSize(AppRecord* app, int32_t kind, FrameRunState* frameRunState,
                                       const uint8_t* editData, uint32_t objectFlags) {
    ExtensionRunRecord* run = GetExtensionRunRecord(app, kind);
    if (!run || !run->GetRunObjectDataSize) return 0;
    const uint32_t size = uint32_t(run->GetRunObjectDataSize(frameRunState, editData) & 0xFFFF);
    // The size must reach the offset where the plug-in's data begins: if the header and blocks
    // take 200 bytes, an answer of 120 is refused and 200 is accepted.
    if (size == 0 || size < PlaceObjectBlocks(objectFlags, 0).kindData) return 0;
    return size;
}

bool CreateExtensionObject(AppRecord* app, ObjectHeader* object, const uint8_t* editData,
                           ObjectCreateInfo* createInfo) {
    ExtensionEntry* entry;
    ExtensionRunRecord* run;
    if (!ObjectSlot(app, object, &entry, &run)) return false;
    if (!run->CreateRunObject) return true;
    // Here a low word of 0 means success, the reverse of GetRunObjectInfos. A plug-in without the
    // routine counts as accepting.
    return (run->CreateRunObject(object, editData, createInfo) & 0xFFFF) == 0;
}

void DestroyExtensionObject(AppRecord* app, ObjectHeader* object, bool fast) {
    ExtensionEntry* entry;
    ExtensionRunRecord* run;
    // The slot lookup must stay on the left of the test, as it sets the run pointer that the right
    // side reads.
    if (ObjectSlot(app, object, &entry, &run) && run->DestroyRunObject)
        run->DestroyRunObject(object, fast ? 1 : 0);
}

ZsSurface* ExtensionObjectSurface(AppRecord* app, ObjectHeader* object) {
    ExtensionEntry* entry;
    ExtensionRunRecord* run;
    if (!ObjectSlot(app, object, &entry, &run) || !run->GetRunObjectSurface) return nullptr;
    return run->GetRunObjectSurface(object);
}

void PauseExtensionObject(AppRecord* app, ObjectHeader* object) {
    ExtensionEntry* entry;
    ExtensionRunRecord* run;
    if (ObjectSlot(app, object, &entry, &run) && run->PauseRunObject) run->PauseRunObject(object);
}

void ContinueExtensionObject(AppRecord* app, ObjectHeader* object) {
    ExtensionEntry* entry;
    ExtensionRunRecord* run;
    if (ObjectSlot(app, object, &entry, &run) && run->ContinueRunObject) run->ContinueRunObject(object);
}
