/*
 * Answers the calls plug-ins make on the player: their user word per slot, dialogs, files, memory,
 * modal phases, and upward calls passed on through g_playerHooks. PlayerServicesFor hands out one
 * shared record, binding its routines on first use and refilling its data fields at each call.
 * File services work on the current application: a name is looked up among its embedded files
 * first, and only then on disk, where opening passes through MayOpenDataFile. BeginModal and
 * EndModal are a pair around a modal phase, and the state the first leaves in the root application
 * tells the second what to undo.
 */
#include "player/runtime/PlayerServicesHost.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "platform/Window.h"
#include "player/runtime/ScopeGuard.h"
#include "zrvs2/ZsFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One record serves every application, so filling it for one overwrites what an earlier caller saw
// through the same pointer.
PlayerServices g_services{};
bool g_servicesInstalled = false;

intptr_t PasteImageIntoBackgroundService(ZsSurface* surface, int32_t x, int32_t y, int32_t effect, int32_t parameter,
                                         int32_t obstacleType, int32_t layer) {
    // The hook is read at each call rather than when the slot is bound, so the services may be
    // installed before the hook record is filled. Without a hook the answer is 0.
    const auto paste = g_playerHooks.imageEdits.pasteImageIntoBackground;
    return paste ? paste(surface, x, y, effect, parameter, obstacleType, layer) : 0;
}

// Windows are held by pointer and not owned. A dialog has to be unregistered before its window
// goes, or later messages are compared with a stale pointer.
std::vector<PlWindow*> g_modelessDialogs;

} // namespace

void InstallServices() {
    g_services.GetExtensionUserData = GetExtensionUserData;
    g_services.SetExtensionUserData = SetExtensionUserData;
    g_services.RegisterModelessDialog = RegisterModelessDialog;
    g_services.UnregisterModelessDialog = UnregisterModelessDialog;
    g_services.PasteImageIntoBackground = PasteImageIntoBackgroundService;
    g_services.AcquireEmbeddedFile = AcquireEmbeddedFile;
    g_services.ReleaseEmbeddedFile = ReleaseEmbeddedFile;
    g_services.OpenDataFileService = OpenDataFileService;
    g_services.CloseDataFileService = CloseDataFileService;
    g_services.PlayerVersionService = PlayerVersionService;
    g_services.GeneralService = GeneralService;
    g_servicesInstalled = true;
}

namespace {

// The base address of the module that holds an address; null when none does.
const void* ModuleBase(const void* address) {
    // dladdr accepts an address anywhere inside a loaded library and answers 0 when no library
    // holds it, so a plug-in may identify itself by any routine or static of its own.
    Dl_info info{};
    if (!address || !dladdr(address, &info)) return nullptr;
    return info.dli_fbase;
}

// Any routine the slot bound tells which library it is.
const void* SlotBase(const ExtensionEntry& entry, const ExtensionRunRecord& run) {
    // The routines come from the same library, so the first one that is bound is enough. A slot
    // with none of them gives null and matches no module.
    const void* routines[] = {reinterpret_cast<const void*>(entry.GetRunObjectInfos),
                              reinterpret_cast<const void*>(run.CreateRunObject),
                              reinterpret_cast<const void*>(entry.StartApp)};
    for (const void* routine : routines)
        if (routine) return ModuleBase(routine);
    return nullptr;
}

// Finds a plug-in's slot by comparing library base addresses, not the addresses themselves: two
// different addresses in one library still lead to the same entry. The entry returned belongs to
// the application's slot table.
ExtensionEntry* EntryOfModule(AppRecord* app, const void* module) {
    if (!app) return nullptr;
    const void* base = ModuleBase(module);
    if (!base) return nullptr;
    ExtensionSlots slots = ExtensionSlotsOf(app);
    // Slots without a loaded module are skipped before their routines are looked at. Entries and
    // run records are parallel arrays that share the slot index.
    for (uint32_t slot = 0; slot < slots.count; ++slot)
        if (slots.entries[slot].module && SlotBase(slots.entries[slot], slots.runRecords[slot]) == base)
            return &slots.entries[slot];
    return nullptr;
}

// Copies a path into a plug-in's kPathBufferSize-byte buffer; false when it does not fit.
bool CopyPathOut(std::string_view path, char* out) {
    // A path of exactly kPathBufferSize bytes is refused too, since the terminating zero needs the
    // last byte. The buffer is left untouched on refusal.
    if (path.size() >= kPathBufferSize) return false;
    std::memcpy(out, path.data(), path.size());
    out[path.size()] = 0;
    return true;
}

// The file a path names with every link and "." or ".." resolved; "" when it does not exist.
std::string RealFile(std::string_view path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free once the text
    // is copied.
    char* real = realpath(PlNativePath(path).c_str(), nullptr);
    if (!real) return {};
    std::string text = real;
    std::free(real);
    return text;
}

// Expects realFile already resolved by RealFile and resolves the folder the same way, so that
// links or ".." in either cannot make the prefix test compare unlike spellings.
bool InsideFolder(const std::string& realFile, std::string_view folder) {
    if (folder.empty()) return false;
    std::string base = RealFile(folder);
    if (base.empty()) return false;
    // The slash makes the prefix end at a folder boundary: with base "/a/game/", "/a/game/x.dat"
    // is inside while "/a/game2/x.dat" is not. Without it both would match.
    if (base.back() != '/') base += '/';
    return realFile.size() > base.size() && realFile.compare(0, base.size(), base) == 0;
}

} // namespace

// A data file a plug-in names by itself is read only inside the application's folder, the
// temporary folders of the application and of its embedded files, or when the application was
// given the path (a readable copy of an embedded file, a file dropped on its window); no name
// from a data file reaches the rest of the disk.
bool MayOpenDataFile(std::string_view name) {
    const AppRecord* app = g_player.currentApp;
    // A file that does not exist resolves to "" and is refused here, before any folder is
    // compared.
    const std::string real = RealFile(name);
    if (!app || real.empty()) return false;
    if (InsideFolder(real, FolderOf(app->dataFilePath)) || InsideFolder(real, app->tempFolder) ||
        InsideFolder(real, g_player.pluginFolder))
        return true;
    // The cursor holds the place in the list between calls and must start at 0. A temporary copy
    // has a path only while the embedded file is acquired.
    uint32_t cursor = 0;
    while (void* item = ZsListNext(&app->embeddedFiles, &cursor)) {
        const auto* file = static_cast<const EmbeddedFile*>(item);
        if (!file->tempCopy.empty() && RealFile(file->tempCopy) == real) return true;
    }
    const FrameRunState* frameRunState = FrameRunStateOf(app);
    if (frameRunState && frameRunState->droppedFiles) {
        // The dropped paths lie one after another, each ended by a zero, so the step is the length
        // plus one: from "ab" the next path starts 3 bytes on.
        const char* dropped = frameRunState->droppedFiles;
        for (uint32_t i = 0; i < frameRunState->droppedFileCount; ++i, dropped += std::strlen(dropped) + 1)
            if (RealFile(dropped) == real) return true;
    }
    return false;
}

PlayerServices* PlayerServicesFor(AppRecord* app) {
    // The routine slots are the same for every application and are bound once. The fields below
    // are set anew each time, because windows, frame and display mode can change between calls.
    if (!g_servicesInstalled) InstallServices();
    PlayerServices& s = g_services;
    s.playerInstance = &g_player;
    s.library = g_player.instance;
    s.mainWindowObject = Shell().mainWindowObject();
    s.mainWindow = static_cast<PlWindow*>(g_player.mainWindow);
    s.frameWindowObject = app ? Shell().frameWindowObject(app) : nullptr;
    s.frameWindow = app ? Shell().frameWindowHandle(app) : nullptr;
    s.displayMode = intptr_t(g_player.displayModeWord);
    s.app = app;
    s.frame = app ? app->currentFrame : nullptr;
    s.frameRunState = FrameRunStateOf(app);
    s.soundFlags = g_player.soundFlags;
    // Points into the application's own string, so it holds only while that string is neither
    // changed nor destroyed.
    s.applicationPath = app ? app->dataFilePath.c_str() : nullptr;
    return &s;
}

// Reaches the run state through the current frame, whereas FrameRunStateOf returns the pointer
// last given to NoteFrameRunState. The modal code below uses this one to pause and resume.
FrameRunState* CurrentFrameRunState(const AppRecord* app) {
    return app && app->currentFrame ? app->currentFrame->runState : nullptr;
}

void NoteFrameRunState(AppRecord* app, FrameRunState* frameRunState) {
    if (app) app->frameRunState = frameRunState;
}

FrameRunState* FrameRunStateOf(const AppRecord* app) {
    return app ? app->frameRunState : nullptr;
}

// An unknown module answers 0, which a caller cannot tell from a stored word of 0.
intptr_t GetExtensionUserData(AppRecord* app, const void* module) {
    ExtensionEntry* entry = EntryOfModule(app, module);
    return entry ? entry->userWord : 0;
}

intptr_t SetExtensionUserData(AppRecord* app, const void* module, intptr_t value) {
    ExtensionEntry* entry = EntryOfModule(app, module);
    if (!entry) return 0;
    // Answers the word that was stored before, so a plug-in can release or restore it.
    return std::exchange(entry->userWord, value);
}

intptr_t RegisterModelessDialog(PlWindow* window) {
    // A window is listed once however often it registers, so a single unregister takes it out.
    if (window &&
        std::find(g_modelessDialogs.begin(), g_modelessDialogs.end(), window) == g_modelessDialogs.end())
        g_modelessDialogs.push_back(window);
    return 0;
}

intptr_t UnregisterModelessDialog(PlWindow* window) {
    auto it = std::find(g_modelessDialogs.begin(), g_modelessDialogs.end(), window);
    if (it != g_modelessDialogs.end()) g_modelessDialogs.erase(it);
    // Erasing keeps the vector's capacity; swapping with an empty one gives the memory back once
    // the last dialog is gone.
    if (g_modelessDialogs.empty()) std::vector<PlWindow*>().swap(g_modelessDialogs);
    return 0;
}

bool IsModelessDialogMessage(const PlMsg* message) {
    if (!message || !message->window || g_modelessDialogs.empty()) return false;
    for (PlWindow* dialog : g_modelessDialogs) {
        // The message is usually for a control inside the dialog, so the search climbs from its
        // window through the parents until it meets a registered one.
        for (PlWindow* w = message->window; w; w = PlGetParent(w)) {
            if (w != dialog) continue;
            // The dialog handles its own messages, keys turned into characters as usual.
            PlTranslateMessage(message);
            // Handling the message may close the dialog and change the list being walked, so the
            // loop is left at once. True tells the caller the message has already been dispatched.
            PlDispatchMessage(message);
            return true;
        }
    }
    return false;
}

// Searches the current application only, ignoring case, and answers the first match. The entry
// stays owned by the application's list.
EmbeddedFile* FindEmbeddedFile(std::string_view name) {
    AppRecord* app = g_player.currentApp;
    if (!app || name.empty()) return nullptr;
    uint32_t cursor = 0;
    while (void* item = ZsListNext(&app->embeddedFiles, &cursor)) {
        auto* file = static_cast<EmbeddedFile*>(item);
        if (PlEqualsNoCase(file->name, name)) return file;
    }
    return nullptr;
}

// Gives the plug-in a path it can open itself. A name that is not embedded is passed back
// unchanged; an embedded file is copied to a temporary file, shared by further acquires and
// counted. A result of 1 means pathOut is filled, and for an embedded file it calls for one
// ReleaseEmbeddedFile.
intptr_t AcquireEmbeddedFile(const char* name, char* pathOut, intptr_t) {
    if (!pathOut) return 0;
    if (!name || !*name) {
        pathOut[0] = 0;
        return 0;
    }
    // The scan stops at the buffer size, so a name with no zero in that range is cut to
    // kPathBufferSize bytes, which CopyPathOut then refuses.
    const std::string_view text(name, strnlen(name, kPathBufferSize));
    EmbeddedFile* file = FindEmbeddedFile(text);
    if (!file) return CopyPathOut(text, pathOut) ? 1 : 0;
    if (file->size == 0) return 0;
    if (!file->tempCopy.empty()) {
        // The count rises only after the path has been handed over, so a failed call needs no
        // release.
        if (!CopyPathOut(file->tempCopy, pathOut)) return 0;
        ++file->useCount;
        return 1;
    }
    const AppRecord* app = g_player.currentApp;
    std::string copy = PlMakeTempFile(PlTempDirectory(), "tmp");
    if (copy.empty()) return 0;
    bool copied = false;
    // The length is tested before copying, so the CopyPathOut at the end cannot fail and leave a
    // counted copy the plug-in knows nothing about.
    if (copy.size() < kPathBufferSize) {
        ZsInputFile out = ZsFileCreate(copy);
        ZsInputFile in = ZsFileOpen(app->dataFilePath, 0);
        copied = out != kZsNoFile && in != kZsNoFile && ZsFileSeek(in, file->offset) == 0 &&
                 CopyFileBlocks(out, in, file->size) == 0;
        ZsFileClose(in);
        ZsFileClose(out);
    }
    if (!copied) {
        // PlMakeTempFile has already made the file, so a failed or skipped copy must remove it.
        // The entry is unchanged and a later acquire tries again.
        PlDeleteFile(copy);
        return 0;
    }
    file->tempCopy = std::move(copy);
    file->useCount = 1;
    CopyPathOut(file->tempCopy, pathOut);
    return 1;
}

// Looks the name up in the current application, which must therefore be the one that acquired it.
// After two acquires the first release lowers the count to 1 and keeps the copy; the second
// reaches 0 and deletes it.
intptr_t ReleaseEmbeddedFile(const char* name) {
    if (!name) return 0;
    EmbeddedFile* file = FindEmbeddedFile(std::string_view(name, strnlen(name, kPathBufferSize)));
    if (!file || file->tempCopy.empty()) return 0;
    if (--file->useCount <= 0) {
        PlDeleteFile(file->tempCopy);
        file->tempCopy.clear();
        file->useCount = 0;
    }
    return 0;
}

intptr_t OpenDataFileService(const char* name, uint32_t* sizeOut, intptr_t) {
    if (!name || !*name) return -1;
    const std::string_view text(name, strnlen(name, kPathBufferSize));
    // An embedded file is read in place: the handle is opened on the application's data file and
    // moved to the file's offset. Nothing stops a read at its end, so the reader has to keep to
    // the size given.
    if (EmbeddedFile* file = FindEmbeddedFile(text)) {
        ZsInputFile handle = ZsFileOpen(g_player.currentApp->dataFilePath, 0);
        if (handle == kZsNoFile) return -1;
        if (ZsFileSeek(handle, file->offset) != 0) {
            ZsFileClose(handle);
            return -1;
        }
        if (sizeOut) *sizeOut = file->size;
        return handle;
    }
    if (!MayOpenDataFile(text)) return -1;
    ZsInputFile handle = ZsFileOpen(text, 0);
    if (handle == kZsNoFile) return -1;
    // The size goes out in 32 bits; a larger file is reported as UINT32_MAX instead of wrapping
    // round to a small number.
    if (sizeOut) *sizeOut = uint32_t(std::min<int64_t>(ZsFileSize(handle), UINT32_MAX));
    return handle;
}

intptr_t CloseDataFileService(intptr_t handle) {
    const AppRecord* app = g_player.currentApp;
    // The application's own data file handle is left open, as the player still reads through it.
    if (handle == -1 || (app && handle == app->dataFile)) return 0;
    ZsFileClose(ZsInputFile(handle));
    return 0;
}

intptr_t PlayerVersionService() {
    return kPlayerVersion;
}

intptr_t GeneralService(PlayerServices*, intptr_t code, intptr_t a, intptr_t b, intptr_t c) {
    switch (code) {
        case GeneralServiceCode::kLayoutDockedWindows:
            if (auto layout = g_playerHooks.shell.layoutDockedWindows) layout();
            return 1;
        // Plain malloc for the memory services: plug-ins free these blocks with the free service
        // or with their own free, and hand theirs back the same way.
        case GeneralServiceCode::kAllocate:
            // A negative size answers null; converted to size_t it would become a huge request.
            return reinterpret_cast<intptr_t>(a >= 0 ? std::malloc(size_t(a)) : nullptr);
        case GeneralServiceCode::kAllocateZeroed:
            return reinterpret_cast<intptr_t>(a >= 0 ? std::calloc(1, size_t(a)) : nullptr);
        case GeneralServiceCode::kResize:
            // On null the old block is still valid and still the plug-in's to free, whether the
            // size was negative or memory ran out.
            return reinterpret_cast<intptr_t>(b >= 0 ? std::realloc(reinterpret_cast<void*>(a), size_t(b))
                                                     : nullptr);
        case GeneralServiceCode::kFree: std::free(reinterpret_cast<void*>(a)); return 1;
        case GeneralServiceCode::kGetSoundPlayer: {
            auto get = g_playerHooks.soundPlayer.get;
            return get ? reinterpret_cast<intptr_t>(get()) : 0;
        }
        case GeneralServiceCode::kReleaseSoundPlayer:
            if (auto release = g_playerHooks.soundPlayer.release) release();
            return 1;
        case GeneralServiceCode::kBeginModal: BeginModal(); return 1;
        case GeneralServiceCode::kEndModal: EndModal(); return 1;
        case GeneralServiceCode::kParseEffectName: {
            int32_t effect = 0, parameter = 0; // a plug-in may leave either answer out
            intptr_t known =
                ParseEffectName(g_player.currentApp, reinterpret_cast<const char*>(a), &effect, &parameter);
            // Either output address may be 0 when the plug-in does not want that value.
            if (b) *reinterpret_cast<int32_t*>(b) = effect;
            if (c) *reinterpret_cast<int32_t*>(c) = parameter;
            return known;
        }
        case GeneralServiceCode::kNothing: return 1;
        // a: the image word to replace, b: the file name, c: the options.
        case GeneralServiceCode::kLoadImageFile:
            if (!g_playerHooks.imageEdits.loadImageFile) return 0;
            return g_playerHooks.imageEdits.loadImageFile(g_player.currentApp, reinterpret_cast<uint16_t*>(a),
                                                          reinterpret_cast<const char*>(b),
                                                          reinterpret_cast<const int32_t*>(c));
        default: return 0;
    }
}

uint32_t ModalTimerPeriod(uint32_t frameRate) {
    // Whole milliseconds per frame, at least 10: a rate of 50 gives 20, 60 gives 16, 200 would
    // give 5 and is raised to 10. A rate of 0 gives one second and avoids the division.
    return std::max<uint32_t>(frameRate ? 1000 / frameRate : 1000, 10);
}

void BeginModal() {
    // A second begin before the end does nothing, so it must not be matched by an end of its own.
    if (g_player.modal) return;
    g_player.modal = true;
    AppRecord* current = g_player.currentApp;
    if (!current) return;
    AppRecord* app = RootApp(current);
    // The timer or pause belongs to the root application even when a child is current; the guard
    // switches back on every way out.
    ScopeGuard restoreApp([previous = SetCurrentApp(app)] { SetCurrentApp(previous); });
    if (app->modalNesting++ == 0 && app->state == kAppStateRunning) {
        const FrameRunState* frameRunState = FrameRunStateOf(app);
        if (frameRunState && frameRunState->pauseCount != 0) {
            // The frame was already paused, so it is left alone and marked. EndModal sees the mark
            // and does not resume a pause it did not make.
            app->stateWord |= kAppStatePausedBeforeModal;
        } else {
            app->stateWord &= uint16_t(~kAppStatePausedBeforeModal);
            // Inside a frame loop the frame is paused instead: a timer step there would run
            // a loop within the loop.
            if ((app->header.flagsB & kAppFlagBRunInModalLoops) && !(app->stateWord & kAppStateLoopRunning)) {
                if (!app->modalTimer) {
                    PlSetTimer(static_cast<PlWindow*>(g_player.mainWindow), kModalTimerId,
                               ModalTimerPeriod(app->header.frameRate));
                    app->modalTimer = true;
                }
            } else if (FrameRunState* running = CurrentFrameRunState(app)) {
                g_playerHooks.events.pauseFrame(running);
            }
        }
    }
}

void EndModal() {
    if (!g_player.modal) return;
    g_player.modal = false;
    AppRecord* current = g_player.currentApp;
    if (!current) return;
    AppRecord* app = RootApp(current);
    ScopeGuard restoreApp([previous = SetCurrentApp(app)] { SetCurrentApp(previous); });
    // The zero test comes first so that an end whose begin was not counted cannot wrap the
    // counter.
    if (app->modalNesting != 0 && --app->modalNesting == 0 && app->state == kAppStateRunning) {
        // The order mirrors BeginModal: a frame paused beforehand just loses its mark, a running
        // timer is killed, and what remains is the frame that was paused for the phase.
        if (app->stateWord & kAppStatePausedBeforeModal) {
            app->stateWord &= uint16_t(~kAppStatePausedBeforeModal);
        } else if (app->modalTimer) {
            PlKillTimer(static_cast<PlWindow*>(g_player.mainWindow), kModalTimerId);
            app->modalTimer = false;
        } else if (FrameRunState* running = CurrentFrameRunState(app)) {
            // The phase paused the frame (no timer was started for it).
            g_playerHooks.events.resumeFrame(running);
        }
    }
}
