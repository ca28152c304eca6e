// The player's hooks (player/runtime/PlayerHooks.h), filled here, at the top, where every
// layer's routines are in sight.
#include "player/runtime/PlayerHooks.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "player/app/FrameLoop.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/Evaluation.h"
#include "player/events/EventStandIns.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/CommandLine.h"
#include "player/shell/ErrorBox.h"
#include "player/shell/ExternalProgram.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"

#include <unistd.h>

namespace {

// The program as the system names it: a path becomes native, a bare name is looked up.
std::vector<std::string> NativeArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> native;
    for (const std::string& argument : arguments) native.push_back(PlCp1252ToUtf8(argument));
    if (native.empty() || arguments[0].find_first_of("\\/") == std::string::npos) return native;
    native[0] = PlNativePath(arguments[0]);
    // A document rather than a program opens with the system's opener, as the "open" verb would;
    // its arguments are not passed.
    if (access(native[0].c_str(), X_OK) != 0 && PlIsRegularFile(arguments[0]))
        return OpenerArguments(native[0]);
    return native;
}

PlayerHooks ShellPlayerHooks() {
    PlayerHooks hooks;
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
    shell.realizeMainPalette = RealizeMainPalette;
    shell.flushInputMessages = FlushInputMessages;
    shell.createFrameWindow = CreateFrameWindow;
    shell.destroyFrameWindow = DestroyFrameWindow;
    shell.frameWindowObject = FrameWindowObject;
    shell.frameWindowHandle = FrameWindowHandle;
    shell.frameWindowVisible = FrameWindowVisible;
    shell.placeFrameWindow = PlaceFrameWindow;
    shell.showFrameWindow = ShowFrameWindow;

    EventHost& events = hooks.events;
    events = DefaultEventHost();
    events.startProgram = [](const std::vector<std::string>& arguments) {
        return PlStartProcess(NativeArguments(arguments));
    };
    events.pauseFrame = PauseFrame;
    events.resumeFrame = ResumeFrame;
    events.commandLine = [] {
        const std::string& line = g_player.commandLine;
        return line.substr(0, FindLastScreenSaverSwitch(line));
    };

    hooks.framePause = {PauseAppFrame, ResumeAppFrame};

    // The object services of run-time plug-ins reach the frame's object list itself.
    ObjectServiceRoutines& objects = hooks.objectServices;
    objects.selectLoopRoutine = [](ObjectHeader* object) { SelectLoopRoutine(object, 0, 0); };
    objects.notifyObjectChanged = [](ObjectHeader* object) { NotifyObjectChanged(object); };
    objects.markObjectForDestroy = MarkObjectForDestroy;
    objects.requestRedraw = [](FrameRunState* frameRunState) { RequestRedraw(frameRunState, true); };

    ObjectListHooks& list = hooks.objectList;
    list.removeFromDisplayChain = RemoveFromDisplayChain;
    list.addToDisplayChain = AddToDisplayChain;
    list.killObjectBackground = KillObjectBackground;
    list.releaseObjectTransitions = ReleaseObjectTransitions;
    list.cullObject = CullObject;
    list.deleteObjectSprite = DeleteObjectSprite;
    list.removeObjectSpriteNow = RemoveObjectSpriteNow;
    list.recreateObjectSprite = RecreateObjectSprite;
    list.triggerObjectEvent = TriggerObjectEvent;

    hooks.objectKinds.rowOf = [](int32_t kind) -> const ObjectKindRoutines* {
        if (kind == ObjectKind::kText) return &kTextKindRow;
        return CounterKindRow(kind);
    };
    return hooks;
}

} // namespace

// Filled once as the program starts, before any of the player runs, so that the program and a
// test of one of its parts reach the same routines. The record's layout is fixed at build time.
PlayerHooks g_playerHooks = ShellPlayerHooks();
