#pragma once
// The state of a playing frame: its objects, the event engine's working state, pacing and input,
// and the services that extensions call. The player allocates it zero-filled when a frame starts
// and owns everything it points to. Plug-ins reach it through ObjectHeader::frameRunState and
// read the object table, the object-info list, the qualifier lists and the selection stamp
// (through the checked helpers at the end), and call the services.
#include "extension-interface/ExtensionBasics.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectTable.h"
#include "extension-interface/QualifierEntry.h"
#include "extension-interface/ValueRecord.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ExtensionRunRecord;
struct EventAction;
struct PushedEvent;
struct EventPlan;

// Services 0 to 24 take (object, a, b); see FrameRunServices for what each reads.
using ServiceRoutine = intptr_t (*)(ObjectHeader* object, intptr_t a, intptr_t b);
using AnimateObjectServiceRoutine = intptr_t (*)(ObjectHeader* object, int32_t movingState);
using RandomDirectionServiceRoutine = intptr_t (*)(ObjectHeader* object, uint32_t directionMask);
using ObjectServiceRoutine = intptr_t (*)(ObjectHeader* object);
using FindFreePositionServiceRoutine = intptr_t (*)(ObjectHeader* object, int32_t ax, int32_t ay, int32_t bx,
                                                    int32_t by, int32_t footHeight, int32_t platformFlag,
                                                    int32_t* outX, int32_t* outY);
using TestPositionFreeRoutine = intptr_t (*)(ObjectHeader* object, int32_t x, int32_t y, int32_t footHeight,
                                             int32_t platformFlag, int32_t ignoreSameDefinition);
using GetPlayerControlsServiceRoutine = intptr_t (*)(ObjectHeader* object, int32_t player);
using TestRectFreeServiceRoutine = intptr_t (*)(ObjectHeader* object, int32_t x, int32_t y, int32_t width,
                                                int32_t height, int32_t layer, int32_t flag);
using TestPointFreeServiceRoutine = intptr_t (*)(ObjectHeader* object, int32_t x, int32_t y, int32_t layer,
                                                 int32_t flag);

// The type a parameter service is asked to answer in.
namespace WantedType {
inline constexpr intptr_t kAsEvaluated = -1; // action parameters only
inline constexpr intptr_t kInteger = 0;      // a double is truncated toward zero, a string gives 0
inline constexpr intptr_t kString = 1;       // a const char*; the empty string for a number
inline constexpr intptr_t kFloat = 2;        // float bits; a string gives 0.0
} // namespace WantedType

// The answer of RoutineTablesService: the four routine master tables, owned by the caller, who
// frees the record with GeneralService code 103.
struct RoutineMasterTables {
    const void* triggeredConditions;
    const void* loopConditions;
    const void* actions;
    const void* expressions;
};

// The 41 service slots, in their fixed order; null slots are never called.
struct FrameRunServices {
    ServiceRoutine SelectLoopRoutine;                 // 0: (object): run the object each loop again
    ServiceRoutine TriggerExtensionEventService;      // 1: (object, condition, value): runs its events now
    ServiceRoutine PushExtensionEventService;         // 2: (object, condition, value): at the loop's end
    ServiceRoutine TempStringServiceB;                // 3: (-, -, size): a temporary string
    ServiceRoutine FirstExpressionParameterService;   // 4: (object, WantedType)
    ServiceRoutine NextExpressionParameterService;    // 5: (object, WantedType)
    ServiceRoutine PushExtensionEventWithIdService;   // 6: (object, condition, value)
    ServiceRoutine PauseFrameService;                 // 7
    ServiceRoutine ResumeFrameService;                // 8
    ServiceRoutine RequestRedrawService;              // 9: (object or null)
    ServiceRoutine AppPathPartService;                // 10: (-, part, buffer of kPathBufferSize bytes)
    ServiceRoutine HookObjectWindowsService;          // 11: (object, number, callback)
    ServiceRoutine ObjectChangedService;              // 12: (object)
    ServiceRoutine DestroyObjectService;              // 13: (object): destroyed at the end of the loop
    ServiceRoutine TempStringServiceA;                // 14: (-, size)
    ServiceRoutine ExecuteProgramService;             // 15: (object, -, program record)
    ServiceRoutine reserved16;                        // 16
    ServiceRoutine ActionParameterService;            // 17: (object, WantedType): the next parameter
    ServiceRoutine reserved18;                        // 18
    ServiceRoutine ComparisonValueService;            // 19: (object, 0 or 1): float bits
    ServiceRoutine EmptyService20;                    // 20
    ServiceRoutine EmptyService21;                    // 21
    ServiceRoutine MovementPluginCallService;         // 22: (object, code, parameter)
    ServiceRoutine SetPositionService;                // 23: (object, x, y)
    ServiceRoutine RoutineTablesService;              // 24: a new RoutineMasterTables
    void* reserved25[7];                              // 25..31
    AnimateObjectServiceRoutine AnimateObjectService; // 32
    RandomDirectionServiceRoutine RandomDirectionService;     // 33
    ObjectServiceRoutine MoveObjectService;                   // 34: 1 when the move was interrupted
    FindFreePositionServiceRoutine FindFreePositionService;   // 35
    ObjectServiceRoutine HandleObjectCollisionsService;       // 36
    TestPositionFreeRoutine TestPositionFree;                 // 37
    GetPlayerControlsServiceRoutine GetPlayerControlsService; // 38
    TestRectFreeServiceRoutine TestRectFreeService;           // 39
    TestPointFreeServiceRoutine TestPointFreeService;         // 40
};
inline constexpr size_t kFrameRunServiceSlots = 41;
static_assert(sizeof(FrameRunServices) == kFrameRunServiceSlots * sizeof(void*));

// A routine of the frame's window hooks (an extension's WindowProc among them); its answer is a
// WindowHookResult: bits of what the window procedure then does.
namespace WindowHookResult {
inline constexpr int16_t kEaten = 0x04;        // the procedure answers 0
inline constexpr int16_t kStopsChain = 0x08;   // no later hook sees the message; the player still does
inline constexpr int16_t kDefaultOnly = 0x10;  // only the default procedure (a creation answers 0)
inline constexpr int16_t kStoredResult = 0x40; // the procedure answers the frame's hookResult
inline constexpr int16_t kEndsChain = kEaten | kStopsChain | kDefaultOnly | kStoredResult;
} // namespace WindowHookResult
using WindowHookRoutine = intptr_t (*)(FrameRunState* frameRunState, PlWindow* window, uint32_t message,
                                       intptr_t wParam, intptr_t lParam);
// Every extension slot and the rich-text hook fit.
inline constexpr int kWindowHookCapacity = 97;

struct WindowHookList {
    int16_t count;
    WindowHookRoutine routines[kWindowHookCapacity]; // in calling order
};

namespace FrameLoopFlags {
inline constexpr uint16_t kCatchUp = 0x0002; // machine-independent speed
inline constexpr uint16_t kScrollInsideVirtualArea = 0x0004;
inline constexpr uint16_t kWaitingForFadeIn = 0x0010;
inline constexpr uint16_t kLoadResourcesOnDemand = 0x0020;
inline constexpr uint16_t kScaleMouse = 0x0040;
inline constexpr uint16_t kKeptAcrossReallocation = 0x0080;
inline constexpr uint16_t kCreatingInitialObjects = 0x0200;
} // namespace FrameLoopFlags

namespace RedrawFlags {
inline constexpr uint8_t kScrollToPending = 0x01;
inline constexpr uint8_t kFullRedraw = 0x04;
inline constexpr uint8_t kSecondRedraw = 0x08;
} // namespace RedrawFlags

inline constexpr int kMaxPlayers = 4;
inline constexpr int kSystemKindCount = 7;
inline constexpr int kExpressionStackSize = 256;
inline constexpr int kTempStringRingSize = 256;
// The fast-loop passes whose temporary texts a frame tells apart (deeper ones count as the last).
inline constexpr int kTempStringPassCapacity = 80;
inline constexpr int kFrameRateHistorySize = 10;
inline constexpr int kObjectKindCount = 128;
inline constexpr int32_t kVirtualLimitNone = 0x7FFFF000; // the limit of a frame without one

struct FrameRunState {
    // Windows and handles.
    ZsWindow* frameWindowObject; // its surface is the frame's display surface
    ZsWindow* mainWindowObject;
    ZsInstance* bank;
    PlWindow* frameWindow;
    PlWindow* mainWindow;
    PlWindow* topLevelWindow;
    void* playerInstance;
    PlayerServices* playerServices;

    // Application and frame.
    AppRecord* app;
    FrameDefinition* frame;
    uint8_t playerCount;
    uint8_t mousePlayers; // bit p-1: player p is moved by the mouse
    uint16_t loopFlags;   // FrameLoopFlags
    uint8_t playerControls[kMaxPlayers];
    int16_t loopRequest;
    int16_t noRequest; // stays 0: answered when no request is pending
    int32_t requestArgument;

    // Objects. The object table has maxObjects entries, the object-info list objectInfoCount.
    int32_t objectCount;
    int32_t maxObjects;
    uint16_t creationCounter;
    uint16_t destroyPending;
    ObjectTableEntry* passPosition; // entry whose loop routine runs; null outside the object pass
    int16_t createdDuringPass;
    int16_t hookedControlWindows;
    int32_t controlWindowObjects;
    int32_t objectInfoCount;
    ObjectInfoEntry* objectInfos;

    // Prepared events. The qualifier lists take qualifierListsSize bytes.
    uint32_t* systemEventTables[kSystemKindCount]; // system kind k at -1 - k
    uint32_t* eventTableBuffer;
    uint8_t* eventListsBase;
    uint8_t* groupsBase;
    uint8_t* qualifierLists;
    uint32_t qualifierListsSize;
    uint16_t* obstacleBuffer;
    uint32_t* perLoopList; // null when empty
    uint32_t* timerList;
    const EventPlan* perLoopPlan; // the per-loop list decoded for evaluation; null: run as it is

    // Per-loop scratch memory: two buffers that change roles at every loop.
    int32_t scratchSizeKb;
    uint8_t* scratchPosition;
    uint8_t* scratchEnd;
    uint8_t* scratchCurrent;
    uint8_t* scratchSpare;

    // Virtual area and scroll.
    int32_t virtualRight;
    int32_t virtualBottom;
    int32_t scrollX;
    int32_t scrollY;

    // Pacing.
    int32_t lastFrameTick;
    int32_t loopCount;
    int32_t frameMilliseconds; // since the frame started, as of the last loop
    int32_t frameStartTime;
    int32_t lastLoopDuration;
    int32_t loopDurationSum;

    // Event engine: the running event and the selection state.
    EventGroup* currentGroup;
    int32_t currentEventCode;
    intptr_t eventValue1; // values the raiser of an event hands to its conditions
    intptr_t eventValue2;
    int32_t eventDepth; // event lists being evaluated now, one inside another
    int16_t currentPlayer;
    int16_t otherObjectNumber;
    uint8_t restrictedActions;
    uint8_t inActions;
    uint8_t explicitSelection;
    uint8_t moreObjects;
    uint16_t failedFlag;
    SelectionStamp selectionStamp;
    uint32_t kindSet[kObjectKindCount / 32];
    uint32_t orNumber;
    uint32_t actionRunNumber;
    uint32_t repeatPass;
    ObjectHeader* walkObject;
    int16_t* walkLink; // the next-selected link (of an entry or an object) that names walkObject
    ObjectInfoEntry* walkEntry;
    int32_t walkKind;                   // -1 = all kinds
    const QualifierPair* qualifierWalk; // null outside qualifier walks
    EventAction* currentAction;
    void (*groupEndRoutine)(FrameRunState* frameRunState);
    uint8_t* groupObjects;
    uint8_t* groupObjectsWrite;
    int32_t groupObjectCount;
    PushedEvent* pushedEvents;
    PushedEvent* pushedEventsLimit;
    PushedEvent* lastPushedEvent;
    int32_t newPushes;
    uint8_t startOfFrameReplay;
    uint8_t handled;
    int32_t lastCloseLoop;
    int32_t lastWheelLoop;
    int32_t wheelDelta;
    int32_t menuCommand;
    int32_t lastResumeLoop;
    int32_t resumeKey; // -1 = any key, 0 = none
    int32_t idleCounter;
    uint16_t droppedFileCount;
    uint16_t droppedFilesFlag;
    char* droppedFiles; // zero-terminated names one after another
    uint16_t mouseButton;
    int16_t clickedObjectNumber;
    ObjectHeader* clickedObject;
    uint16_t buttonWord; // per-loop input words, cleared at every loop end
    uint16_t menuCommandWord;
    void* eventExtraBuffer;
    void* systemKindBuffer;
    FastLoop* fastLoops; // newest first
    const char* currentFastLoop;
    int32_t fastLoopNesting; // fast loops running now, one inside another
    uint32_t loopWork;       // work done since the loop step began (see ChargeLoopWork)

    // Controls.
    uint8_t previousControls[kMaxPlayers];
    uint8_t changedControls[kMaxPlayers];
    uint32_t controlMask;     // set by actions
    uint32_t playerCountMask; // 0xFF per player used

    // Mouse and pause.
    uint8_t mouseButtons; // 0x10 left, 0x20 right
    int32_t mouseX;       // frame coordinates
    int32_t mouseY;
    int32_t mouseClientX;
    int32_t mouseClientY;
    int32_t savedCursorX;
    int32_t savedCursorY;
    int32_t pauseCount;
    int32_t pauseStartTime;
    int32_t pauseStartTick;
    uint16_t randomSeed;

    // Display area.
    int32_t viewRight;
    int32_t viewBottom;
    int32_t displayLeft;
    int32_t displayTop;
    ObjectRect activityArea;
    ObjectRect playArea;
    uint16_t moveCounter;
    uint8_t redrawFlags; // RedrawFlags
    uint8_t firstLoopDrawn;
    uint8_t keepSprites; // ResetFrameSprites leaves the sprites and the object table

    // Extensions: one run record per slot of the application, and the window hooks.
    ExtensionRunRecord* extensionRunRecords;
    int32_t extensionSlotCount;
    WindowHookList windowHooks;

    // Services, application stamp, comparison slots.
    FrameRunServices services;
    uint32_t applicationStamp;
    ValueRecord comparisonSlots[2];

    // Input recorder and saved positions.
    uint16_t recorderMode; // 0 none, 1 recording, 2 playing
    uint16_t saveRequest;
    InputRecorder* recorder;
    int32_t minusThree; // starts at -3
    double movementFactor;
    uint32_t positionIdentifier;
    char* pendingPositionFile; // owned
    int32_t lastLoadLoop;
    int32_t pauseKey; // -1 = any key

    // Cursor and display mode.
    int16_t cursorShowCount;
    int32_t grantedDisplayMode;
    void* playerPalette;

    // Catch-up.
    int32_t loopsToRun;
    int32_t targetLoopCount;
    int32_t displayCount;

    // Deferred draws and the display chain.
    DeferredDraw* deferredDraws;
    int16_t displayChainHead; // 0x8000 = empty
    int16_t displayChainTail;

    int32_t pausedMilliseconds;
    int32_t mouseCentreX; // 100, 100 until set
    int32_t mouseCentreY;

    // Copies of the window atoms "knum", "krdp" and "kprc", for plug-ins.
    int32_t atomKnum;
    int32_t atomKrdp;
    int32_t atomKprc;
    // What the window procedure answers when a window hook asks for it (result 0x40).
    int32_t hookResult;

    // Expressions.
    ValueRecord* valueStack[kExpressionStackSize];
    uint32_t operatorStack[kExpressionStackSize];
    int32_t stackIndex;
    const uint8_t* tokenPointer;
    char* tempStrings[kTempStringRingSize];
    int32_t tempStringIndex;

    // Frame-rate history.
    int32_t loopDurations[kFrameRateHistorySize];
    int32_t loopDurationIndex;

    uint32_t* destroyBitmap; // one bit per object number
    ObjectTableEntry* objectTable;
    // A shooter ever held a shot here: only then can a destroyed object have shots to let go, so
    // destroying every object of a large frame does not search the table once per object.
    uint8_t shotsHeld;
    // The frame began from a loaded position and waits for its fade-in: its objects are the
    // saved ones, so none is made when the fade-in ends.
    uint8_t objectsRestored;
    // The frame's fast-loop passes running now, outermost first, how deep they go, and the serial
    // of the last one begun: a temporary text carries the pass that made it, and the ring takes it
    // back only once that pass is over. Each frame its own, so a child application stepped inside
    // a parent's pass keeps its texts by its own passes.
    uint32_t tempStringPasses[kTempStringPassCapacity];
    int32_t tempStringPassDepth;
    uint32_t tempStringPassSerial;
    // Objects of the frame placed outside its layers take z-orders from this counter.
    int32_t layerlessZOrder;
    // Set as a movement routine starts and cleared by a move that no event interrupted: whether
    // its object's back-off after a bounce goes on.
    int32_t moveInterrupted;
};
static_assert(std::is_standard_layout_v<FrameRunState>);

// Checked look-ups for plug-ins: null (or no members) for anything outside the frame's tables.
inline ObjectHeader* ObjectByNumber(const FrameRunState* frameRunState, int32_t number) {
    if (!frameRunState || !frameRunState->objectTable || number < 0 || number >= frameRunState->maxObjects)
        return nullptr;
    return frameRunState->objectTable[number].object;
}

inline ObjectInfoEntry* ObjectInfoAt(const FrameRunState* frameRunState, uint32_t index) {
    if (!frameRunState || !frameRunState->objectInfos || frameRunState->objectInfoCount < 0 ||
        index >= uint32_t(frameRunState->objectInfoCount))
        return nullptr;
    return &frameRunState->objectInfos[index];
}

// The members of the qualifier a reference names; each member's index leads to its entry
// through ObjectInfoAt.
inline const QualifierPair* QualifierMembersOf(const FrameRunState* frameRunState, uint16_t reference,
                                               size_t* count) {
    *count = 0;
    if (!frameRunState) return nullptr;
    return QualifierMembers(frameRunState->qualifierLists, frameRunState->qualifierListsSize, reference,
                            count);
}
