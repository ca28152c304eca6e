#pragma once
// What the player's layers reach above themselves, in one record: the shell's error boxes,
// windows, menu and full screen, the host of the event engine and the layers below it (menus,
// programs, the frame's pause, the command line, the input recorder), the event engine's
// set-position routine, what the object list, the movements and the display binding ask of the
// layers above them, the built-in kinds, the child applications and the saved positions. Only
// upward calls: a routine of a layer's own or of a layer below it is called directly. The shell
// fills the record once, as the program starts (player/shell/PlayerHooks.cpp); a lower layer calls
// through it and never names what is above.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AppRecord;
struct BuiltInKindRoutines;
struct ObjectFontRecord;
struct ObjectRect;
struct ObjectTransition;
struct ObjectDefinition;
struct ObjectKindRoutines;
struct FrameRunState;
struct ObjectCreateInfo;
struct ObjectHeader;
struct PlWindow;
struct ZsSprite;
struct ZsSurface;
struct ZsWindow;

// The shell's message boxes for error codes, its windows, the application's menu, full screen and
// the frame's window hooks (player/shell/ErrorBox.h, MainWindow.h, FrameWindow.h, WindowClasses.h,
// AppMenu.h, FullScreen.h and ControlWindows.h say what each does).
struct ShellHooks {
    int (*showErrorById)(PlWindow* owner, int id, unsigned boxType) = nullptr;
    void (*showCannotFindMessage)(std::string_view name) = nullptr;
    void (*showCannotLoadMessage)(std::string_view name) = nullptr;
    int (*registerWindowClasses)() = nullptr;
    int (*createMainWindow)() = nullptr;
    ZsWindow* (*mainWindowObject)() = nullptr;
    PlWindow* (*mainWindowHandle)() = nullptr;
    bool (*mainWindowVisible)() = nullptr;
    void (*showMainWindow)(bool maximised) = nullptr;
    void (*updateMainWindowStyle)(AppRecord* app) = nullptr;
    void (*sizeMainWindow)(AppRecord* app) = nullptr;
    void (*refreshWithWindowHidden)(AppRecord* app) = nullptr;
    void (*flushInputMessages)() = nullptr;
    int (*createFrameWindow)(AppRecord* app, PlWindow* parent, uint32_t style, uint32_t exStyle) = nullptr;
    void (*destroyFrameWindow)(AppRecord* app) = nullptr;
    ZsWindow* (*frameWindowObject)(const AppRecord* app) = nullptr;
    PlWindow* (*frameWindowHandle)(const AppRecord* app) = nullptr;
    bool (*frameWindowVisible)(const AppRecord* app) = nullptr;
    void (*placeFrameWindow)(AppRecord* app) = nullptr;
    void (*showFrameWindow)(AppRecord* app) = nullptr;
    // The application's menu: made from its chunk, rebuilt at each start after the first, one
    // command taken out, the second popup's trailing separators trimmed, freed.
    void (*loadAppMenu)(AppRecord* app) = nullptr;
    void (*reloadAppMenu)(AppRecord* app) = nullptr;
    void (*removeMenuCommand)(AppRecord* app, unsigned command) = nullptr;
    void (*trimAppMenu)(AppRecord* app) = nullptr;
    void (*freeAppMenu)(AppRecord* app) = nullptr;
    // Full screen: entered at load (fromLoad) or on request, left when the application goes; the
    // display surface frames are bound to while it holds (null while windowed).
    void (*enterFullScreen)(bool fromLoad) = nullptr;
    void (*leaveFullScreen)() = nullptr;
    ZsSurface* (*fullScreenSurface)() = nullptr;
    // The timer that steps the application during modal loops (id 11) killed.
    void (*killModalTimer)() = nullptr;
    // The frame's window hooks, built as its run state is set up; the mouse captured for the
    // frame's mouse-moved players, and released.
    void (*buildWindowHookList)(FrameRunState* frameRunState) = nullptr;
    void (*captureMouse)(FrameRunState* frameRunState) = nullptr;
    // The object a hooked control window belongs to (its number in *number), or null.
    ObjectHeader* (*objectOfWindow)(PlWindow* window, int16_t* number) = nullptr;
    void (*releaseMouseCapture)(FrameRunState* frameRunState) = nullptr;
    // The docked windows laid out again along the main window's sides.
    void (*layoutDockedWindows)() = nullptr;
};

// What the event engine and the layers below it reach above themselves: the application's menu,
// the full-screen switch, the start of programs, the frame's pause, the player's command line and
// the input recorder (the shell's and player/app's).
struct EventHost {
    // Menus of the application's main window; state answers -1 when there is no menu, else
    // bit 0x08 checked and bit 0x01 greyed.
    int (*menuState)(FrameRunState* frameRunState, uint32_t command);
    void (*enableMenuItem)(FrameRunState* frameRunState, uint32_t command, bool enabled);
    void (*checkMenuItem)(FrameRunState* frameRunState, uint32_t command, bool checked);
    bool (*menuBarShown)(FrameRunState* frameRunState);
    void (*showMenuBar)(FrameRunState* frameRunState, bool shown);
    void (*postMenuCommand)(FrameRunState* frameRunState, uint32_t command);
    // The storyboard's full-screen and windowed actions.
    void (*requestFullScreen)(FrameRunState* frameRunState);
    void (*requestWindowed)(FrameRunState* frameRunState);
    // Starts a program from its arguments (no shell): the first names the program as the
    // application gives it (a player path, or a bare name looked up as the system does), the
    // others are passed as they are. Answers an id, or -1 when it was refused.
    int64_t (*startProgram)(const std::vector<std::string>& arguments);
    // The frame paused (nested: each pause needs its resume) and resumed, by the frame code: for
    // the wait for a program, a modal phase, a question, a modal child application.
    void (*pauseFrame)(FrameRunState* frameRunState);
    void (*resumeFrame)(FrameRunState* frameRunState);
    // The player's command line up to its last data-file switch.
    std::string (*commandLine)();
    // The input recorder: whether a key is down as the keyboard routines see it (a recording's
    // while one plays), each mouse button that reached the frame (the code the events see), and
    // the start of a recording's playback.
    bool (*keyDown)(FrameRunState* frameRunState, int virtualKey);
    void (*mouseButtonReached)(FrameRunState* frameRunState, uint16_t button);
    void (*playInputRecording)(FrameRunState* frameRunState, const char* fileName);
};

// The event engine's set-position routine (player/events/CommonObjectRoutines.h), which moves an
// object with a movement (flag 0x10) through it, for the plug-ins' position service and the
// display; without it positions are written directly.
struct ObjectServiceRoutines {
    void (*moveTo)(ObjectHeader* object, int32_t x, int32_t y) = nullptr;
};

// What the object list asks of the display binding, the transitions and the movements as it
// runs, takes off and destroys objects (player/display/ObjectDisplay.h, ObjectTransitions.h in
// player/transitions and Movement.h in player/movement say what each does).
struct ObjectListHooks {
    void (*removeFromDisplayChain)(ObjectHeader* object) = nullptr;
    intptr_t (*addToDisplayChain)(ObjectHeader* object) = nullptr;
    void (*killObjectBackground)(ObjectHeader* object) = nullptr;
    void (*releaseObjectTransitions)(ObjectHeader* object) = nullptr;
    intptr_t (*cullObject)(ObjectHeader* object) = nullptr;
    void (*deleteObjectSprite)(ObjectHeader* object, int fast) = nullptr;
    void (*removeObjectSpriteNow)(ObjectHeader* object, int mode) = nullptr;
    void (*recreateObjectSprite)(ObjectHeader* object, int mode) = nullptr;
    // The movement an object starts with (its create info may ask for none), and its release.
    void (*initMovement)(ObjectHeader* object, const ObjectCreateInfo* createInfo) = nullptr;
    void (*freeMovement)(ObjectHeader* object) = nullptr;
};

// What the layers below the event engine (the object list, the movements) ask of it: an
// object's event raised now, and the collision and play-area events of an object that moved
// (player/events/Evaluation.h and ObjectCollisions.h).
struct EventEngineHooks {
    void (*triggerObjectEvent)(FrameRunState* frameRunState, ObjectHeader* object, int32_t code) = nullptr;
    void (*handleObjectCollisions)(FrameRunState* frameRunState, ObjectHeader* object) = nullptr;
};

// Object transitions, made, stepped, drawn and freed by the transitions code
// (player/transitions/ObjectTransitions.h) for the display binding; without them no transition
// starts. which: 0 appearing, 1 disappearing; the offset of its record in the properties.
struct ObjectTransitionHooks {
    ObjectTransition* (*create)(ObjectHeader* object, int which, uint32_t recordOffset) = nullptr;
    bool (*ended)(ObjectTransition* transition) = nullptr;
    intptr_t (*draw)(ObjectTransition* transition, ZsSprite* sprite, int code, intptr_t parameter) = nullptr;
    void (*release)(ObjectTransition* transition) = nullptr;
};

// The sound player of the sound playback (player/sound/SoundPlayback.h), for the plug-ins'
// general services; without them there is none.
struct SoundPlayerRoutines {
    void* (*get)() = nullptr;
    void (*release)() = nullptr;
};

// The built-in object kinds written above the runtime and the event engine (player/objects): the
// runtime's row of each kind 0 to 9 (an empty cell keeps the runtime's own row); the event
// engine's own routines of kinds 2 to 9; an object's font and text colour whatever its kind
// (player/objects/ObjectFonts.h); the text object's destroy action; the score or lives objects
// of a player shown anew.
struct ObjectKindHooks {
    const ObjectKindRoutines* rows[10] = {};
    const BuiltInKindRoutines* const* eventRoutines = nullptr;
    ObjectFontRecord (*font)(ObjectHeader* object) = nullptr;
    void (*setFont)(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize) = nullptr;
    uint32_t (*textColour)(ObjectHeader* object) = nullptr;
    void (*setTextColour)(ObjectHeader* object, uint32_t colour) = nullptr;
    void (*destroyText)(FrameRunState* frameRunState, ObjectHeader* object) = nullptr;
    void (*updatePlayerCounters)(FrameRunState* frameRunState, int player, int16_t kind, int32_t stored) = nullptr;
};

// What object creation asks of the animations, above the display: the appearing animation of an
// object that has one (player/movement/Animation.h), and its start for an object whose animation
// state the caller sets next.
struct ObjectCreationHooks {
    void (*startAnimation)(ObjectHeader* object) = nullptr;
    void (*startSavedAnimation)(ObjectHeader* object) = nullptr;
};

// The display's image edits behind the plug-ins' services: a surface pasted into a layer, and a
// picture file loaded in place of an image (options: a word not read, hot x, hot y, action x,
// action y, transparent colour).
struct ImageEditHooks {
    intptr_t (*pasteImageIntoBackground)(ZsSurface* surface, int32_t x, int32_t y, int32_t effect,
                                         int32_t effectParameter, int32_t obstacleType, int32_t layer) = nullptr;
    int (*loadImageFile)(AppRecord* app, uint16_t* image, const char* name, const int32_t options[6]) = nullptr;
};

// The movement plug-ins (player/movement/MovementPlugins.h), which the definition loader hands each
// plug-in movement record of a definition and whose instances it frees with the definition;
// without them a plug-in movement gets no instance and plays as the static movement.
struct MovementPluginHooks {
    void (*create)(AppRecord* app, ObjectDefinition* definition, uint32_t movement, const char* name,
                   uint32_t identifier, const uint8_t* data, uint32_t size) = nullptr;
    void (*freeAll)(AppRecord* app, ObjectDefinition* definition) = nullptr;
};

// What a sub-application object (player/objects) runs its child application with: the loader,
// the state machine and the release (player/app), and the icon it gives its child. Without them no
// child is made.
struct ChildAppHooks {
    AppRecord* (*load)(const char* path, int32_t startFrame, AppRecord* parent, const uint32_t* options,
                       uint32_t style, uint32_t extra) = nullptr;
    int (*start)(AppRecord* app) = nullptr;
    int (*step)(AppRecord* app, bool startOnly) = nullptr;
    // Ends what the state machine is doing (a fade, the running frame) and frees the frame.
    void (*endState)(AppRecord* app) = nullptr;
    // The running frame finished and the next one chosen, as at the end of a frame.
    void (*endFrame)(AppRecord* app) = nullptr;
    void (*stop)(AppRecord* app) = nullptr;
    void (*release)(AppRecord* app) = nullptr;
    // The application's icon from a device-independent bitmap; false when it does not fit.
    bool (*setIcon)(AppRecord* app, const uint8_t* bitmap, size_t size) = nullptr;
};

// What a load of a saved position did.
enum class LoadOutcome {
    kUnchanged, // cancelled or refused before the frame was touched (the refusal was shown)
    kLoaded,
    kFailed, // refused after the frame was rebuilt: the caller restarts it
};

// Saved positions (player/saves/PositionFile.h says what each does), for the frame's save and
// load requests (player/app) and the position a sub-application nests its child's in
// (player/objects). A file is a handle of the services library, -1 for none.
struct PositionHooks {
    int (*save)(FrameRunState* frameRunState, int file) = nullptr;
    LoadOutcome (*load)(FrameRunState* frameRunState, int file) = nullptr;
    int32_t (*ask)(FrameRunState* frameRunState) = nullptr;
    bool (*waiting)(const AppRecord* app) = nullptr;
    void (*forgetWaiting)(AppRecord* app) = nullptr;
    LoadOutcome (*loadWaiting)(FrameRunState* frameRunState) = nullptr;
};

struct PlayerHooks {
    ShellHooks shell;
    EventHost events;
    ObjectServiceRoutines objectServices;
    ObjectListHooks objectList;
    EventEngineHooks eventEngine;
    ObjectTransitionHooks objectTransitions;
    SoundPlayerRoutines soundPlayer;
    ObjectKindHooks objectKinds;
    ObjectCreationHooks objectCreation;
    ImageEditHooks imageEdits;
    MovementPluginHooks movementPlugins;
    ChildAppHooks childApps;
    PositionHooks positions;
};
extern PlayerHooks g_playerHooks;

// The shell's part, for the layers below it.
inline const ShellHooks& Shell() {
    return g_playerHooks.shell;
}
