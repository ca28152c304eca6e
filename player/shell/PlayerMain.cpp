#include "player/shell/ControlWindows.h"
#include "player/shell/PlayerMain.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "player/app/AppRelease.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionFiles.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/TempFolders.h"
#include "player/shell/CommandLine.h"
#include "player/shell/ErrorBox.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"
#include "player/sound/SoundPlayback.h"
#include "player/transitions/TransitionPlugins.h"
#include "zrvs2/ZsSound.h"

#include <cstring>
#include <string>
#include <utility>

// The data-location header inside the player's own data. The packaging step finds it by its
// marker and writes the offset of the application data it appends to the program file.
extern "C" {
__attribute__((used)) volatile uint8_t g_zrDataLocation[kDataLocationSize] = {
    0x77, 0x77, 0x00, 0x00, 0x49, 0x87, 0x47, 0x12, // marker
};
}

namespace {

constexpr uint16_t kSoundFlagsAtStart = 0xC000;

DataLocation OwnDataLocation() {
    uint8_t bytes[kDataLocationSize];
    for (size_t i = 0; i < kDataLocationSize; ++i) bytes[i] = g_zrDataLocation[i];
    DataLocation location;
    ParseDataLocation(bytes, &location);
    return location;
}

void ShowStartError(int code) {
    if (code > 0 && g_player.errorMessages) ShowErrorById(nullptr, code, kPlBoxIconInformation);
}

} // namespace

void ShutdownPlayer() {
    DeleteExtractedFiles();
    // The music stops, and releasing the sound player stops every sample, before the filters
    // and the window go.
    if (g_player.instance) {
        ZsSoundStop(g_player.instance, kZsSoundTypeMusic, 0);
        ZsSoundStop(g_player.instance, kZsSoundTypeSample, 0);
    }
    FreeSoundFilterManager(); // pictures are read by a stateless importer: no image filters to free
    CloseMainWindow(); // frees the instance and the palette too
    DeleteWindowAtoms();
    FreeAppList();
    FreeTransitionPlugins();
    // The classes go once no window of theirs is left.
    UnregisterWindowClasses();
    if (g_player.pluginFolderOwned && !g_player.pluginFolder.empty()) PlRemoveFolder(g_player.pluginFolder);
    UnmarkPlayerRunning();
    g_player = PlayerGlobals{};
}

int PlayerMain(std::string_view commandLine) {
    g_player = PlayerGlobals{};
    // The line the command-line expressions read: the program first, as the system shows it.
    // Appended piece by piece: GCC's -Wrestrict misreads the chained operator+ at -O2.
    std::string shown = "\"";
    shown += PlProgramPath();
    shown += "\" ";
    shown += commandLine;
    g_player.commandLine = std::move(shown);
    InstallServices();
    CommandLine line;
    DataLocation location = OwnDataLocation();
    std::string programPath = PlProgramPath();
    ParseCommandLine(commandLine, &line, &programPath, &location, ReadDataLocationAt);

    g_player.errorMessages = line.errorMessages;
    g_player.debugTitle = line.debugTitle;
    g_player.catchUp = line.catchUp;
    g_player.noCloseBox = line.noCloseBox;
    SetImageLoadFlags(line.noBankColourFlag ? kImageLoadFlagsNoColourHint : kImageLoadFlags);
    g_player.display.overrideMode = line.displayOverride;
    g_player.display.requestedMode = line.requestedMode;
    g_player.display.noFullScreen = line.noFullScreen;
    g_player.display.noAspectTest = line.noAspectTest;
    g_player.display.verticalSync = line.verticalSync || (location.options & kDataOptionVerticalSync);
    g_player.programPath = AbsolutePlayerPath(programPath);
    g_player.dataOffset = location.dataOffset;
    if (!line.programPath.empty()) {
        // /SF: the player's own folder holds the plug-ins, and is not ours to remove.
        g_player.programPathFromSwitch = true;
        g_player.pluginFolder = FolderOf(PlProgramPath());
        g_player.pluginFolderOwned = false;
    }
    // The program's arguments arrive as player paths already (JoinArguments). The application's
    // folder, where the files it names are looked for and allowed, is absolute from the start.
    const std::string file = AbsolutePlayerPath(line.file);

    if (location.dataOffset == 0 && file.empty()) {
        ShutdownPlayer();
        return kExitNormal; // nothing to play
    }

    if (MarkPlayerRunning()) CleanStaleTempFolders();
    CreateWindowAtoms();
    if (int rc = RegisterWindowClasses()) {
        ShowStartError(rc);
        ShutdownPlayer();
        return kExitStartFailed;
    }
    g_player.soundFlags = kSoundFlagsAtStart;
    if (!ExtractEmbeddedFiles()) {
        ShutdownPlayer();
        return kExitStartFailed;
    }
    g_player.instance = ZsInstanceCreate(nullptr, 0);
    if (ZsHandleFailed(g_player.instance)) {
        int code =
            reinterpret_cast<uintptr_t>(g_player.instance) == 1 ? kErrorNoInstance : kErrorCannotInitApp;
        g_player.instance = nullptr;
        ShowStartError(code);
        ShutdownPlayer();
        return kExitStartFailed;
    }
    AppRecord* app = LoadApplication(file.empty() ? nullptr : file.c_str(), 0, nullptr, nullptr,
                                     kMainFrameWindowStyle, kMainFrameWindowExtra);
    if (!app) { // LoadApplication has shown its own message
        ShutdownPlayer();
        return kExitStartFailed;
    }
    // Pictures need no filter manager (zrvs2 reads them without one); sounds have theirs.
    SetSampleDeviceOption(!line.noDeviceSoundOption);
    InitSoundFilterManager(g_player.pluginFolder);
    if (!StartApplication(app)) {
        FreeApplication(app);
        ShutdownPlayer();
        return kExitStartFailed;
    }
    while (StepApplication(app, false)) {
    }
    // A frame that could not open ends the run as a failed start does.
    const bool failed = app->endError != 0;
    StopApplication(app);
    FreeApplication(app);
    ShutdownPlayer();
    return failed ? kExitStartFailed : kExitNormal;
}
