// The player's hooks (player/runtime/PlayerHooks.h), filled here, at the top, where every
// layer's routines are in sight.
#include "player/runtime/PlayerHooks.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "player/app/FrameLoop.h"
#include "player/app/InputRecorder.h"
#include "player/display/BackdropEdits.h"
#include "player/display/ImageEdits.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/Evaluation.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/EventServices.h"
#include "player/events/ObjectCollisions.h"
#include "player/movement/Movement.h"
#include "player/movement/MovementPlugins.h"
#include "player/objects/BuiltInKindRoutines.h"
#include "player/objects/ObjectFonts.h"
#include "player/objects/QuestionObject.h"
#include "player/movement/Animation.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/objects/RichTextObject.h"
#include "player/objects/SubApplication.h"
#include "player/app/AppDisplay.h"
#include "player/app/AppLoader.h"
#include "player/app/AppRelease.h"
#include "player/app/AppStateMachine.h"
#include "player/saves/PositionFile.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "platform/Menu.h"
#include "player/runtime/AppList.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/shell/AppMenu.h"
#include "player/shell/CommandLine.h"
#include "player/sound/SoundPlayback.h"
#include "player/shell/ControlWindows.h"
#include "player/shell/FullScreen.h"
#include "player/shell/ErrorBox.h"
#include "player/shell/ExternalProgram.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"
#include "player/transitions/ObjectTransitions.h"

#include <unistd.h>

namespace {

// The program as the system names it: a path becomes native, a bare name is looked up.
std::vector<std::string> NativeArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> native;
    // Each argument is converted from code page 1252 to UTF-8, the program's own name included;
    // the first element is replaced below when it is a path.
    for (const std::string& argument : arguments) native.push_back(PlCp1252ToUtf8(argument));
    // The empty test comes first because arguments[0] exists only in a non-empty list. Either
    // slash marks a path: "tools\view.exe" goes on to be resolved, while a bare "view.exe" returns
    // here with only its text converted.
    if (native.empty() || arguments[0].find_first_of("\\/") == std::string::npos) return native;
    // PlNativePath takes the argument as it came, not the UTF-8 copy made above. Only the program
    // is resolved this way; later arguments that happen to be paths keep their player spelling.
    native[0] = PlNativePath(arguments[0]);
    // A document rather than a program opens with the system's opener, as the "open" verb would;
    // its arguments are not passed.
    if (access(native[0].c_str(), X_OK) != 0 && PlIsRegularFile(arguments[0]))
        return OpenerArguments(native[0]);
    // Also reached when the path is neither executable nor a regular file, so a missing program is
    // left for PlStartProcess to deal with.
    return native;
}

// Runs during static initialisation, before PlayerMain resets g_player. The lambdas therefore
// capture nothing and look at g_player or the windows only when called; reading such state
// directly in this body would freeze a value from before start-up.
PlayerHooks ShellPlayerHooks() {
    PlayerHooks hooks;
    // A reference into the record being built, like events, list, child and kinds below; a copy
    // would lose the assignments made through it.
    ShellHooks& shell = hooks.shell;
    shell.showErrorById = ShowErrorById;
    shell.showCannotFindMessage = ShowCannotFindMessage;
    shell.showCannotLoadMessage = ShowCannotLoadMessage;
    shell.registerWindowClasses = RegisterWindowClasses;
    shell.createMainWindow = CreateMainWindow;
    shell.mainWindowObject = MainWindowObject;
    shell.mainWindowHandle = MainWindowHandle;
    shell.mainWindowVisible = MainWindowVisible;
    shell.showMainWindow = ShowMainWindow;
    shell.updateMainWindowStyle = UpdateMainWindowStyle;
    shell.sizeMainWindow = SizeMainWindow;
    shell.refreshWithWindowHidden = RefreshWithWindowHidden;
    shell.flushInputMessages = FlushInputMessages;
    shell.createFrameWindow = CreateFrameWindow;
    shell.destroyFrameWindow = DestroyFrameWindow;
    shell.frameWindowObject = FrameWindowObject;
    shell.frameWindowHandle = FrameWindowHandle;
    shell.frameWindowVisible = FrameWindowVisible;
    shell.placeFrameWindow = PlaceFrameWindow;
    shell.showFrameWindow = ShowFrameWindow;
    shell.loadAppMenu = LoadAppMenu;
    shell.reloadAppMenu = ReloadAppMenu;
    shell.removeMenuCommand = RemoveMenuCommand;
    // Only the submenu at index 1 is trimmed, not the whole menu bar.
    shell.trimAppMenu = [](AppRecord* app) { TrimMenuSeparators(PlGetSubMenu(AppMenuOf(app), 1)); };
    shell.freeAppMenu = FreeAppMenu;
    shell.enterFullScreen = EnterFullScreen;
    shell.leaveFullScreen = LeaveFullScreen;
    shell.fullScreenSurface = FullScreenSurface;
    shell.buildWindowHookList = BuildWindowHookList;
    shell.captureMouse = CaptureMouse;
    shell.objectOfWindow = GetObjectOfWindow;
    shell.releaseMouseCapture = ReleaseMouseCapture;
    // Stops the timer but leaves the application's modalTimer flag as it is. The main window's
    // procedure steps on this timer only while that flag is set, so a caller has to keep the two
    // in agreement.
    shell.killModalTimer = [] { PlKillTimer(MainWindowHandle(), kModalTimerId); };
    shell.layoutDockedWindows = LayoutDockedWindows;

    EventHost& events = hooks.events;
    // Replaces the whole event host, so it has to come before the single assignments below; placed
    // after them it would wipe them out.
    events = DefaultEventHost();
    events.startProgram = [](const std::vector<std::string>& arguments) {
        return PlStartProcess(NativeArguments(arguments));
    };
    // The menu routines of the system kind work on the menu of the application on top.
    events.menuState = [](FrameRunState*, uint32_t command) {
        // The root is looked up at each call, so an event of a sub-application reaches the same
        // menu as one of its parent. The frame argument plays no part.
        return PlGetMenuState(AppMenuOf(RootApp(g_player.currentApp)), command, 0);
    };
    events.enableMenuItem = [](FrameRunState*, uint32_t command, bool enabled) {
        PlEnableMenuItem(AppMenuOf(RootApp(g_player.currentApp)), command, 0, enabled ? 0u : unsigned(kPlMenuGrayed));
    };
    events.checkMenuItem = [](FrameRunState*, uint32_t command, bool checked) {
        PlCheckMenuItem(AppMenuOf(RootApp(g_player.currentApp)), command, 0, checked);
    };
    events.menuBarShown = [](FrameRunState*) { return MenuBarShown(RootApp(g_player.currentApp)); };
    events.showMenuBar = [](FrameRunState*, bool shown) {
        AppRecord* app = RootApp(g_player.currentApp);
        if (shown)
            ShowMenuBar(app);
        else
            HideMenuBar(app);
    };
    events.postMenuCommand = [](FrameRunState*, uint32_t command) {
        // Posted, not sent, so the command runs once the message loop takes it and not inside the
        // event that asked for it. The zero lparam matters: MainWindowProc hands a command to
        // RunPlayerCommand only then. The mask keeps the low 16 bits, so 0x1F123 is posted as
        // 0xF123. While a modal sub-application runs, the main window drops the command.
        PlPostMessage(MainWindowHandle(), kPlMsgCommand, PlWParam(command & 0xFFFF), 0);
    };
    // These two pass the current application itself, where the menu routines above pass its root.
    events.requestFullScreen = [](FrameRunState*) { RequestFullScreen(g_player.currentApp); };
    events.requestWindowed = [](FrameRunState*) { RequestWindowed(g_player.currentApp); };
    events.pauseFrame = PauseFrame;
    events.resumeFrame = ResumeFrame;
    events.commandLine = [] {
        const std::string& line = g_player.commandLine;
        // The text before the switch, still led by the quoted program path that PlayerMain puts in
        // front. substr clamps its count, so a position of npos yields the whole line.
        return line.substr(0, FindLastScreenSaverSwitch(line));
    };

    events.keyDown = FrameKeyDown;
    events.mouseButtonReached = RecordMouseButton;
    events.playInputRecording = StartRecordingPlayback;

    // The position service of run-time plug-ins moves an object through its movement.
    hooks.objectServices.moveTo = SetObjectPosition;

    ObjectListHooks& list = hooks.objectList;
    list.removeFromDisplayChain = RemoveFromDisplayChain;
    list.addToDisplayChain = AddToDisplayChain;
    list.killObjectBackground = KillObjectBackground;
    list.releaseObjectTransitions = ReleaseObjectTransitions;
    list.cullObject = CullObject;
    list.deleteObjectSprite = DeleteObjectSprite;
    list.removeObjectSpriteNow = RemoveObjectSpriteNow;
    list.recreateObjectSprite = RecreateObjectSprite;
    list.initMovement = InitObjectMovement;
    list.freeMovement = FreeObjectMovement;
    hooks.eventEngine.triggerObjectEvent = TriggerObjectEvent;
    hooks.eventEngine.handleObjectCollisions = HandleObjectCollisions;
    hooks.movementPlugins.create = CreatePluginMovement;
    hooks.movementPlugins.freeAll = FreePluginMovements;

    // The hook's type is a bare void*, so a caller must cast back to exactly the pointer type
    // GetSoundPlayer returns. The player is asked for at each call, not while this record is
    // filled.
    hooks.soundPlayer.get = [] { return static_cast<void*>(GetSoundPlayer()); };
    hooks.soundPlayer.release = ReleaseSoundPlayer;

    // The table keeps the row's address, not a copy, so a row must live as long as the hooks do.
    hooks.objectKinds.rows[ObjectKind::kQuestion] = &kQuestionKindRoutines;

    hooks.objectCreation.startAnimation = StartAppearAnimation;
    hooks.objectCreation.startSavedAnimation = StartSavedAnimation;
    hooks.imageEdits.pasteImageIntoBackground = PasteImageIntoBackground;
    hooks.imageEdits.loadImageFile = [](AppRecord* app, uint16_t* image, const char* name, const int32_t o[6]) {
        ImageFileOptions options;
        // The six numbers fill the options by position, so reordering the members of
        // ImageFileOptions would shift them silently. The last becomes unsigned: -1 arrives as
        // 0xFFFFFFFF. With a null array the options stay as constructed.
        if (o) options = {o[0], o[1], o[2], o[3], o[4], uint32_t(o[5])};
        return LoadImageFile(app, image, name, options);
    };
    // Object transitions are drawn by the display binding through the transition plug-ins.
    hooks.objectTransitions = {CreateObjectTransition, IsObjectTransitionFinished, DrawObjectTransition,
                               FreeObjectTransition};
    hooks.objectKinds.rows[ObjectKind::kText] = &kTextKindRow;
    hooks.objectKinds.rows[ObjectKind::kRichText] = &kRichTextKindRow;
    hooks.objectKinds.rows[ObjectKind::kSubApplication] = &kSubApplicationKindRow;
    ChildAppHooks& child = hooks.childApps;
    child.load = [](const char* path, int32_t startFrame, AppRecord* parent, const uint32_t* options, uint32_t style,
                    uint32_t extra) { return LoadApplication(path, startFrame, parent, options, style, extra); };
    // PlayerMain drives the main application through the same routines: start, step until the
    // answer is false, stop, release. After a failed start it releases without stopping.
    child.start = StartApplication;
    child.step = StepApplication;
    child.endState = EndApplicationState;
    child.endFrame = [](AppRecord* app) {
        // EndFrameAndChooseNext takes no argument and works on the current application, so the
        // child is made current for the call. The previous one is put back afterwards, or the
        // caller would carry on with the child as current.
        AppRecord* previous = SetCurrentApp(app);
        EndFrameAndChooseNext();
        SetCurrentApp(previous);
    };
    child.stop = StopApplication;
    child.release = FreeApplication;
    child.setIcon = [](AppRecord* app, const uint8_t* bitmap, size_t size) {
        std::unique_ptr<AppIcon> icon = CreateIconFromDib(bitmap, size);
        // The icon field is assigned only after the bitmap was turned into an icon, so a failure
        // leaves the application with the icon it had.
        if (!icon) return false;
        app->icon = std::move(icon);
        return true;
    };
    // Filled by position: the order must match the members of the record, and two routines of the
    // same type swapped here would still compile.
    hooks.positions = {SavePosition,    LoadPositionFile,      AskPositionFile,
                       PositionWaiting, ForgetWaitingPosition, LoadWaitingPosition};
    ObjectKindHooks& kinds = hooks.objectKinds;
    // The three kinds share the counter code, but each gets its own call of CounterKindRow, which
    // is told the kind it answers for.
    for (int16_t kind : {ObjectKind::kScore, ObjectKind::kLives, ObjectKind::kCounter})
        kinds.rows[kind] = CounterKindRow(kind);
    // A pointer to the shared table's first element; it carries no length, so the index has to be
    // kept in range by whoever reads it.
    kinds.eventRoutines = kBuiltInKindRoutines.data();
    kinds.font = GetObjectLogFont;
    kinds.setFont = SetObjectLogFont;
    kinds.textColour = GetObjectTextColor;
    kinds.setTextColour = SetObjectTextColor;
    kinds.destroyText = DestroyTextObject;
    kinds.updatePlayerCounters = UpdatePlayerCounters;
    return hooks;
}

} // namespace

// Filled once as the program starts, before any of the player runs, so that the program and a
// test of one of its parts reach the same routines. The record's layout is fixed at build time.
PlayerHooks g_playerHooks = ShellPlayerHooks();
