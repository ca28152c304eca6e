/*
 * Gives names to the numbers by which stored events reach their routines, and joins some of them
 * with an object kind into the event codes the player raises. A number has meaning only together
 * with its kind and its sort: the kinds reuse the same ranges, and conditions, actions and
 * expressions are counted separately. Conditions run downwards and the other two upwards, without
 * gaps inside a namespace, which is what the layouts of CodeRows.h need to turn a number into an
 * array position. Nothing here has state or runs at play time; the event codes at the end are
 * computed from the condition numbers above them, so a changed condition number changes its event
 * code too.
 */
#pragma once
// The condition, action and expression numbers of the system kinds, of the routines common to all
// objects and of the built-in object kinds' own routines; object kinds and event codes lie in the
// runtime, whose records hold them. Stored programs name their routines by these
// numbers, so every one of them is part of the stored format: the routine tables, the
// preparation, the evaluation and the validator read them from here, and the application
// writer's assembler writes them from here.
#include "player/runtime/ObjectKinds.h"

#include <cstdint>

// System kind (-1). Conditions are negative; the empty codes keep their places.
namespace SystemConditions {
// In a table laid out with Descending(-1) this code takes cell (-1 - -1) * -1 = 0, and the last
// one of this kind, -26, takes cell 25, so the table has 26 cells.
inline constexpr int16_t kAlways = -1;
// Where a namespace holds several conditions named kNever, the later ones carry their own number
// in the name (kNever9, kNever13), because each stored number needs an identifier of its own.
inline constexpr int16_t kNever = -2;
inline constexpr int16_t kCompareGeneralValues = -3;
inline constexpr int16_t kEveryN = -4;
inline constexpr int16_t kRepeatN = -5;
// Sharing behaviour with -23 does not make the two numbers equal. A comparison with kRunOnce does
// not match a stored -6, so code that looks for this condition by number has to test both, and a
// table laid out by CellsFromRows needs a row for both.
inline constexpr int16_t kRunOnce6 = -6; // as kRunOnce
inline constexpr int16_t kOnceWhileTrue = -7;
inline constexpr int16_t kCompareGlobalValue = -8;
inline constexpr int16_t kNever9 = -9;
inline constexpr int16_t kGroupStart = -10;
inline constexpr int16_t kGroupEnd = -11;
inline constexpr int16_t kGroupIsActive = -12;
inline constexpr int16_t kNever13 = -13;
// This number, kFilesDropped and kCloseRequested also go into RaisedEvents at the end of the
// header. The raised event and the stored condition agree because both are built from the same
// constant, so the number should not be written out a second time elsewhere.
inline constexpr int16_t kMenuChosen = -14;
inline constexpr int16_t kFilesDropped = -15;
inline constexpr int16_t kOnFastLoop = -16;
inline constexpr int16_t kMenuItemChecked = -17;
inline constexpr int16_t kMenuItemEnabled = -18;
inline constexpr int16_t kMenuBarShown = -19;
inline constexpr int16_t kCompareGlobalString = -20;
inline constexpr int16_t kCloseRequested = -21;
inline constexpr int16_t kClipboardHasText = -22;
inline constexpr int16_t kRunOnce = -23;
// The two kinds of OR separator have different numbers, so a search for the end of an alternative
// that accepts either kind must compare with both -24 and -25.
inline constexpr int16_t kOrFiltered = -24; // splits an OR group
inline constexpr int16_t kOrLogical = -25;  // splits a logical OR group
// The lowest system condition. A further one would take -27, which falls in cell 26, so the
// table's size has to grow from 26 to 27 with it; otherwise its row is out of range and the layout
// does not compile.
inline constexpr int16_t kRandomChance = -26;
} // namespace SystemConditions

namespace SystemActions {
// Codes that do nothing still count as positions. With Ascending(0), kExecuteProgram is found in
// cell 2 because 0 and 1 come before it, and CellsFromRows refuses to compile a table in which
// either of them has no row.
inline constexpr int16_t kEmpty0 = 0; // 0, 1, 23 and 24 do nothing
inline constexpr int16_t kEmpty1 = 1;
inline constexpr int16_t kExecuteProgram = 2;
// The order here is set, subtract, add (3, 4, 5), while alterable values (31 to 33) and counters
// (80 to 82) have set, add, subtract. Use the names: an offset learned from one kind picks the
// opposite operation in another.
inline constexpr int16_t kSetGlobalValue = 3;
inline constexpr int16_t kSubtractFromGlobalValue = 4;
inline constexpr int16_t kAddToGlobalValue = 5;
inline constexpr int16_t kActivateGroup = 6;
inline constexpr int16_t kDeactivateGroup = 7;
inline constexpr int16_t kEnableMenuItem = 8;
inline constexpr int16_t kDisableMenuItem = 9;
inline constexpr int16_t kCheckMenuItem = 10;
inline constexpr int16_t kUncheckMenuItem = 11;
inline constexpr int16_t kShowMenuBar = 12;
inline constexpr int16_t kHideMenuBar = 13;
inline constexpr int16_t kRunFastLoop = 14;
inline constexpr int16_t kStopFastLoop = 15;
inline constexpr int16_t kSetFastLoopIndex = 16;
inline constexpr int16_t kSetRandomSeed = 17;
inline constexpr int16_t kChooseMenuCommand = 18;
inline constexpr int16_t kSetGlobalString = 19;
inline constexpr int16_t kPutTextOnClipboard = 20;
inline constexpr int16_t kClearClipboard = 21;
// Stored under its own number, apart from kExecuteProgram at 2. Code that must recognise the
// starting of a program by number has to consider both.
inline constexpr int16_t kExecuteProgramFromExpressions = 22;
// These two empty codes lie inside the range, not at its end. Closing the gap would move
// kPrepareEmbeddedFile from 25 to 23, and programs already stored with 25 would no longer reach
// it.
inline constexpr int16_t kEmpty23 = 23;
inline constexpr int16_t kEmpty24 = 24;
inline constexpr int16_t kPrepareEmbeddedFile = 25;
inline constexpr int16_t kReleaseEmbeddedFile = 26;
} // namespace SystemActions

// Sound kind (-2).
namespace SoundConditions {
// The count starts again at -1 for this kind, so -1 is kSampleNotPlaying here and kAlways in the
// system kind. A condition number must therefore travel with its object kind, as it does in
// MakeEventCode.
inline constexpr int16_t kSampleNotPlaying = -1;
inline constexpr int16_t kMusicNotPlaying = -2;
inline constexpr int16_t kNoSamplePlaying = -3;
inline constexpr int16_t kNoMusicPlaying = -4;
inline constexpr int16_t kSampleFinished = -5;
inline constexpr int16_t kSamplePaused = -6;
inline constexpr int16_t kMusicPaused = -7;
inline constexpr int16_t kChannelNotPlaying = -8;
inline constexpr int16_t kChannelPaused = -9;
} // namespace SoundConditions

namespace SoundActions {
inline constexpr int16_t kPlaySample = 0;
inline constexpr int16_t kStopAllSamples = 1;
inline constexpr int16_t kPlayMusic = 2;
inline constexpr int16_t kStopAllMusic = 3;
// The looping form of a play action lies at no fixed distance from the plain one: 0 and 4 for
// samples, 2 and 5 for music, but 11 and 12 on a channel, 26 and 27 for a music file, 28 and 29
// for a sample file. It cannot be computed from the plain code.
inline constexpr int16_t kPlaySampleLoops = 4;
inline constexpr int16_t kPlayMusicLoops = 5;
inline constexpr int16_t kStopSample = 6;
inline constexpr int16_t kPauseSample = 7;
inline constexpr int16_t kResumeSample = 8;
inline constexpr int16_t kPauseMusic = 9;
inline constexpr int16_t kResumeMusic = 10;
inline constexpr int16_t kPlaySampleOnChannel = 11;
inline constexpr int16_t kPlaySampleOnChannelLoops = 12;
// Channels are ordered pause, resume, stop (13 to 15), samples stop, pause, resume (6 to 8), so
// the two groups cannot be translated into one another by adding a constant.
inline constexpr int16_t kPauseChannel = 13;
inline constexpr int16_t kResumeChannel = 14;
inline constexpr int16_t kStopChannel = 15;
// The channel setters match the sample setters at growing distances: position 16 and 19, volume 17
// and 21, pan 18 and 23, since the main volume and main pan are numbered in between.
inline constexpr int16_t kSetChannelPosition = 16;
inline constexpr int16_t kSetChannelVolume = 17;
inline constexpr int16_t kSetChannelPan = 18;
inline constexpr int16_t kSetSamplePosition = 19;
inline constexpr int16_t kSetMainVolume = 20;
inline constexpr int16_t kSetSampleVolume = 21;
inline constexpr int16_t kSetMainPan = 22;
inline constexpr int16_t kSetSamplePan = 23;
inline constexpr int16_t kPauseAllSamples = 24;
inline constexpr int16_t kResumeAllSamples = 25;
inline constexpr int16_t kPlayMusicFile = 26;
inline constexpr int16_t kPlayMusicFileLoops = 27;
inline constexpr int16_t kPlaySampleFile = 28;
inline constexpr int16_t kPlaySampleFileLoops = 29;
inline constexpr int16_t kLockChannel = 30;
inline constexpr int16_t kUnlockChannel = 31;
inline constexpr int16_t kSetChannelFrequency = 32;
// The highest sound action: with Ascending(0) it takes cell 33, so the table has 34 cells and a
// new action would be number 34.
inline constexpr int16_t kSetSampleFrequency = 33;
} // namespace SoundActions

namespace SoundExpressions {
// Expressions have a numbering of their own beside the actions of the same kind: 0 reads the main
// volume here but plays a sample in SoundActions. Volume and pan come in threes (main, sample,
// channel); from 6 on there are pairs without a main entry.
inline constexpr int16_t kMainVolume = 0;
inline constexpr int16_t kSampleVolume = 1;
inline constexpr int16_t kChannelVolume = 2;
inline constexpr int16_t kMainPan = 3;
inline constexpr int16_t kSamplePan = 4;
inline constexpr int16_t kChannelPan = 5;
inline constexpr int16_t kSamplePosition = 6;
inline constexpr int16_t kChannelPosition = 7;
inline constexpr int16_t kSampleDuration = 8;
inline constexpr int16_t kChannelDuration = 9;
inline constexpr int16_t kSampleFrequency = 10;
inline constexpr int16_t kChannelFrequency = 11;
} // namespace SoundExpressions

// Storyboard kind (-3).
namespace StoryboardConditions {
inline constexpr int16_t kStartOfFrame = -1;
// RaisedEvents builds event codes from -2, -4 and -8 of this group. The remaining conditions here
// have no constant there.
inline constexpr int16_t kEndOfFrame = -2;
inline constexpr int16_t kNever3 = -3;
inline constexpr int16_t kEndOfApplication = -4;
inline constexpr int16_t kObstacleAt = -5;
inline constexpr int16_t kLadderAt = -6;
// The same identifier is also an action, with the value 19. Write the namespace in front: in a
// scope that imports both namespaces with using-directives, the bare name is ambiguous and does
// not compile.
inline constexpr int16_t kVerticalSyncOn = -7;
inline constexpr int16_t kApplicationResumed = -8;
inline constexpr int16_t kPositionLoaded = -9;
inline constexpr int16_t kPositionSaved = -10;
} // namespace StoryboardConditions

namespace StoryboardActions {
// Zero is a working action for this kind, whereas in SystemActions and CommonActions it does
// nothing. A zero action number therefore cannot serve as a general mark for "no action".
inline constexpr int16_t kNextFrame = 0;
inline constexpr int16_t kPreviousFrame = 1;
inline constexpr int16_t kJumpToFrame = 2;
inline constexpr int16_t kPause = 3;
inline constexpr int16_t kEndApplication = 4;
inline constexpr int16_t kRestartApplication = 5;
inline constexpr int16_t kRestartFrame = 6;
inline constexpr int16_t kCentreView = 7;
inline constexpr int16_t kScrollHorizontally = 8;
inline constexpr int16_t kScrollVertically = 9;
inline constexpr int16_t kEmpty10 = 10; // 10, 11 and 32 to 36 do nothing
inline constexpr int16_t kEmpty11 = 11;
inline constexpr int16_t kFillView = 12;
inline constexpr int16_t kFillZone = 13;
inline constexpr int16_t kFullScreen = 14;
inline constexpr int16_t kWindowed = 15;
inline constexpr int16_t kSetFrameRate = 16;
inline constexpr int16_t kPauseUntilKey = 17;
inline constexpr int16_t kPauseUntilAnyKey = 18;
inline constexpr int16_t kVerticalSyncOn = 19;
inline constexpr int16_t kVerticalSyncOff = 20;
inline constexpr int16_t kSetVirtualWidth = 21;
inline constexpr int16_t kSetVirtualHeight = 22;
inline constexpr int16_t kSetBackgroundColour = 23;
inline constexpr int16_t kRemoveBackdropsAtPoint = 24;
inline constexpr int16_t kClearLayer = 25;
inline constexpr int16_t kSetFrameWidth = 26;
inline constexpr int16_t kSetFrameHeight = 27;
inline constexpr int16_t kSavePosition = 28;
inline constexpr int16_t kLoadPosition = 29;
inline constexpr int16_t kLoadOtherFramePosition = 30;
inline constexpr int16_t kPlayInputRecording = 31;
// Unlike 10 and 11, these five end the range. Leaving them out would shrink the table from 37
// cells to 32, and a row for code 34, for example, would then hit RoutineTableCodeOutsideRange
// while the table is laid out.
inline constexpr int16_t kEmpty32 = 32;
inline constexpr int16_t kEmpty33 = 33;
inline constexpr int16_t kEmpty34 = 34;
inline constexpr int16_t kEmpty35 = 35;
inline constexpr int16_t kEmpty36 = 36;
} // namespace StoryboardActions

namespace StoryboardExpressions {
// CommonExpressions has a kFrameIndex as well, with the value 2, and this namespace a separate
// kFrameNumber at 8. The three are different stored codes.
inline constexpr int16_t kFrameIndex = 0;
inline constexpr int16_t kPlayerCount = 1;
inline constexpr int16_t kViewLeft = 2;
inline constexpr int16_t kViewRight = 3;
inline constexpr int16_t kViewTop = 4;
inline constexpr int16_t kViewBottom = 5;
inline constexpr int16_t kFrameWidth = 6;
inline constexpr int16_t kFrameHeight = 7;
inline constexpr int16_t kFrameNumber = 8;
inline constexpr int16_t kBackgroundAt = 9;
inline constexpr int16_t kFrameRate = 10;
inline constexpr int16_t kVirtualWidth = 11;
inline constexpr int16_t kVirtualHeight = 12;
inline constexpr int16_t kBackgroundColour = 13;
inline constexpr int16_t kDisplayMode = 14;
// These entries keep the later ones in place: with 15 and 16 filled, kWhite stays in cell 17. They
// yield a value, so they belong among the expressions and are not the counterpart of an empty
// action, which yields none.
inline constexpr int16_t kZero15 = 15; // 15, 16 and 18 give integer 0
inline constexpr int16_t kZero16 = 16;
inline constexpr int16_t kWhite = 17;
inline constexpr int16_t kZero18 = 18;
} // namespace StoryboardExpressions

// Timer kind (-4).
namespace TimerConditions {
inline constexpr int16_t kTimerAbove = -1;
inline constexpr int16_t kTimerAtOrBelow = -2;
inline constexpr int16_t kTimerReached = -3;
inline constexpr int16_t kEvery = -4;
inline constexpr int16_t kUserIdle = -5;
} // namespace TimerConditions

namespace TimerActions {
// Zero is the whole range of this group, so its table has a single cell.
inline constexpr int16_t kSetTimer = 0;
} // namespace TimerActions

namespace TimerExpressions {
inline constexpr int16_t kMilliseconds = 0;
inline constexpr int16_t kHundredths = 1;
inline constexpr int16_t kSeconds = 2;
// The units are not in order of size: hours (3) come before minutes (4). Code that steps through
// these numbers to get the next larger unit would go wrong after the seconds.
inline constexpr int16_t kHours = 3;
inline constexpr int16_t kMinutes = 4;
} // namespace TimerExpressions

// Object creation kind (-5).
namespace CreateConditions {
// The group has two parallel runs, one for active objects (from -1) and one for objects of
// whatever kind (from -13). A fix or a new rule for one run usually has a twin to look at in the
// other.
inline constexpr int16_t kNoActiveInZone = -1;
inline constexpr int16_t kCompareActiveInZone = -2;
inline constexpr int16_t kCompareActiveCount = -3;
inline constexpr int16_t kPickActiveInZone = -4;
inline constexpr int16_t kPickActive = -5;
inline constexpr int16_t kActiveInZone = -6;
inline constexpr int16_t kPickActiveByFixedValue = -7;
inline constexpr int16_t kCompareActiveValue = -8;
// These two places have no twin in the second run, which is why the distance between the runs
// changes after them.
inline constexpr int16_t kNever9 = -9;
inline constexpr int16_t kNever10 = -10;
inline constexpr int16_t kActiveFlagOn = -11;
inline constexpr int16_t kActiveFlagOff = -12;
// From here to kCompareAnyValue the twin of an active condition lies 12 lower: -1 and -13, -4 and
// -16, -8 and -20.
inline constexpr int16_t kNoObjectInZone = -13;
inline constexpr int16_t kCompareObjectsInZone = -14;
inline constexpr int16_t kCompareFrameObjects = -15;
inline constexpr int16_t kPickAnyInZone = -16;
inline constexpr int16_t kPickAny = -17;
inline constexpr int16_t kAnyInZone = -18;
inline constexpr int16_t kPickAnyByFixedValue = -19;
inline constexpr int16_t kCompareAnyValue = -20;
// For the flags the distance is 10 instead of 12 (-11 and -21, -12 and -22), because -9 and -10
// are not repeated in this run. Subtracting 12 from kActiveFlagOn would give -23, which is
// kCrossedByLine.
inline constexpr int16_t kAnyFlagOn = -21;
inline constexpr int16_t kAnyFlagOff = -22;
inline constexpr int16_t kCrossedByLine = -23;
} // namespace CreateConditions

namespace CreateActions {
inline constexpr int16_t kCreateObject = 0;
} // namespace CreateActions

namespace CreateExpressions {
inline constexpr int16_t kFrameObjectCount = 0;
} // namespace CreateExpressions

// Keyboard and mouse kind (-6).
namespace KeyboardConditions {
inline constexpr int16_t kKeyPressed = -1;
inline constexpr int16_t kKeyDown = -2;
inline constexpr int16_t kPointerInZone = -3;
inline constexpr int16_t kPointerOverObject = -4;
// The three click conditions are raised as three separate events in RaisedEvents, so a program's
// condition on a zone or an object is reached through its own event code, not through the plain
// click's.
inline constexpr int16_t kButtonClicked = -5;
inline constexpr int16_t kButtonClickedInZone = -6;
inline constexpr int16_t kButtonClickedOnObject = -7;
// A separate stored number for the same test. Code that treats kKeyDown specially by number has to
// name -8 too, or programs stored with it are handled differently.
inline constexpr int16_t kKeyDown8 = -8; // as kKeyDown
inline constexpr int16_t kAnyKeyPressed = -9;
inline constexpr int16_t kCursorShown = -10;
inline constexpr int16_t kWheelUp = -11;
inline constexpr int16_t kWheelDown = -12;
} // namespace KeyboardConditions

namespace KeyboardActions {
// Hiding comes before showing here, and kMakeInvisible (26) before kMakeVisible (27), but
// kShowMenuBar (12) before kHideMenuBar (13). The parity of a code says nothing about which half
// of the pair it is.
inline constexpr int16_t kHideCursor = 0;
inline constexpr int16_t kShowCursor = 1;
} // namespace KeyboardActions

namespace KeyboardExpressions {
inline constexpr int16_t kPointerX = 0;
inline constexpr int16_t kPointerY = 1;
inline constexpr int16_t kWheelDelta = 2;
} // namespace KeyboardExpressions

// Player kind (-7).
namespace PlayerConditions {
// This code holds the first place, so kCompareScore takes cell 1 of a table laid out with
// Descending(-1), not cell 0.
inline constexpr int16_t kNever1 = -1;
inline constexpr int16_t kCompareScore = -2;
inline constexpr int16_t kCompareLives = -3;
inline constexpr int16_t kControlPressed = -4;
inline constexpr int16_t kNoLivesLeft = -5;
inline constexpr int16_t kControlHeld = -6;
} // namespace PlayerConditions

namespace PlayerActions {
// Score and lives alternate, the lives action one above its score action: 0 and 1, 4 and 5, 6 and
// 7. The control actions at 2 and 3 break the run, so adding to the score is 4, not 2.
inline constexpr int16_t kSetScore = 0;
inline constexpr int16_t kSetLives = 1;
inline constexpr int16_t kIgnoreControls = 2;
inline constexpr int16_t kRestoreControls = 3;
inline constexpr int16_t kAddToScore = 4;
inline constexpr int16_t kAddToLives = 5;
inline constexpr int16_t kSubtractFromScore = 6;
inline constexpr int16_t kSubtractFromLives = 7;
inline constexpr int16_t kSetControlType = 8;
inline constexpr int16_t kSetControlKey = 9;
inline constexpr int16_t kSetName = 10;
} // namespace PlayerActions

namespace PlayerExpressions {
inline constexpr int16_t kScore = 0;
inline constexpr int16_t kLives = 1;
// Reading and setting the same property have unrelated numbers: the control type is read with 2
// and set with action 8.
inline constexpr int16_t kControlType = 2;
inline constexpr int16_t kKeyName = 3;
inline constexpr int16_t kName = 4;
} // namespace PlayerExpressions

// Conditions and actions common to all objects that preparation and evaluation look for.
namespace CommonConditions {
// The numbers start at -1 like those of the system kinds, so -1 alone does not tell a frame
// comparison from kAlways; the object kind beside it decides.
inline constexpr int16_t kCompareFrameIndex = -1;
inline constexpr int16_t kAnimationEnded = -2;
inline constexpr int16_t kAnimationPlaying = -3;
inline constexpr int16_t kOverlapping = -4;
inline constexpr int16_t kReversing = -5;
inline constexpr int16_t kBounced = -6;
inline constexpr int16_t kStopped = -7;
inline constexpr int16_t kFacing = -8;
inline constexpr int16_t kInPlayArea = -9;
inline constexpr int16_t kOutsidePlayArea = -10;
inline constexpr int16_t kEnteredPlayArea = -11;
inline constexpr int16_t kLeftPlayArea = -12;
inline constexpr int16_t kOverlapsBackdrop = -13;
inline constexpr int16_t kCollision = -14;
inline constexpr int16_t kCompareSpeed = -15;
// The vertical coordinate comes first here (-16, then -17), while the setters have the horizontal
// one first (kSetX 2, kSetY 3).
inline constexpr int16_t kCompareY = -16;
inline constexpr int16_t kCompareX = -17;
inline constexpr int16_t kCompareDeceleration = -18;
inline constexpr int16_t kCompareAcceleration = -19;
inline constexpr int16_t kPathNodeReached = -20;
inline constexpr int16_t kPathEndReached = -21;
inline constexpr int16_t kNearWindowBorder = -22;
inline constexpr int16_t kOnBackdrop = -23;
// Off comes before on in this pair, the reverse of kActiveFlagOn and kActiveFlagOff (-11, -12) and
// of the actions kFlagOn and kFlagOff (35, 36). Mapping the pairs by position would invert the
// test.
inline constexpr int16_t kFlagOff = -24;
inline constexpr int16_t kFlagOn = -25;
inline constexpr int16_t kCompareFixedValue = -26;
inline constexpr int16_t kCompareAlterableValue = -27;
inline constexpr int16_t kHidden = -28;
inline constexpr int16_t kShown = -29;
inline constexpr int16_t kCompareCountInZone = -30;
inline constexpr int16_t kNoneInZone = -31;
inline constexpr int16_t kCompareCount = -32;
inline constexpr int16_t kNoneLeft = -33;
inline constexpr int16_t kPickAtRandom = -34;
inline constexpr int16_t kNamedNodeReached = -35;
inline constexpr int16_t kCompareAlterableString = -36;
inline constexpr int16_t kBold = -37;
inline constexpr int16_t kItalic = -38;
inline constexpr int16_t kUnderlined = -39;
// The lowest common condition. The numbers from -41 to -80 have no name here; the object kinds'
// own conditions begin at -81, which leaves room for common ones to be added without moving them.
inline constexpr int16_t kStruckOut = -40;
} // namespace CommonConditions

namespace CommonActions {
inline constexpr int16_t kEmpty0 = 0; // 0, 62, 64, 66 and 67 do nothing
inline constexpr int16_t kSetPosition = 1;
inline constexpr int16_t kSetX = 2;
inline constexpr int16_t kSetY = 3;
inline constexpr int16_t kStop = 4;
inline constexpr int16_t kStart = 5;
inline constexpr int16_t kSetSpeed = 6;
inline constexpr int16_t kSetMaximumSpeed = 7;
inline constexpr int16_t kWrap = 8; // marks the object's border flags for wrapping
inline constexpr int16_t kBounce = 9;
inline constexpr int16_t kReverse = 10;
inline constexpr int16_t kNextMovement = 11;
inline constexpr int16_t kPreviousMovement = 12;
inline constexpr int16_t kSelectMovement = 13;
inline constexpr int16_t kLookAt = 14;
inline constexpr int16_t kStopAnimation = 15;
inline constexpr int16_t kStartAnimation = 16;
// The restoring actions follow 3 higher in the same order: animation 17 and 20, direction 18 and
// 21, speed 19 and 22. The frame does not follow this pattern; its pair is 40 and 41.
inline constexpr int16_t kForceAnimation = 17;
inline constexpr int16_t kForceAnimationDirection = 18;
inline constexpr int16_t kForceAnimationSpeed = 19;
inline constexpr int16_t kRestoreAnimation = 20;
inline constexpr int16_t kRestoreAnimationDirection = 21;
inline constexpr int16_t kRestoreAnimationSpeed = 22;
inline constexpr int16_t kSetDirection = 23;
inline constexpr int16_t kDestroy = 24;
inline constexpr int16_t kSwapPosition = 25;
inline constexpr int16_t kMakeInvisible = 26;
inline constexpr int16_t kMakeVisible = 27;
inline constexpr int16_t kFlash = 28;
inline constexpr int16_t kShoot = 29;
inline constexpr int16_t kShootToward = 30;
inline constexpr int16_t kSetAlterableValue = 31;
inline constexpr int16_t kAddToAlterableValue = 32;
inline constexpr int16_t kSubtractFromAlterableValue = 33;
inline constexpr int16_t kSpreadValue = 34;
inline constexpr int16_t kFlagOn = 35;
inline constexpr int16_t kFlagOff = 36;
inline constexpr int16_t kToggleFlag = 37;
inline constexpr int16_t kSetInkEffect = 38;
inline constexpr int16_t kSetSemiTransparency = 39;
inline constexpr int16_t kForceAnimationFrame = 40;
inline constexpr int16_t kRestoreAnimationFrame = 41;
inline constexpr int16_t kSetAcceleration = 42;
inline constexpr int16_t kSetDeceleration = 43;
inline constexpr int16_t kSetRotationSpeed = 44;
inline constexpr int16_t kSetDirections = 45;
inline constexpr int16_t kPathGoToNode = 46;
inline constexpr int16_t kSetGravity = 47;
inline constexpr int16_t kPathStopAtNode = 48;
inline constexpr int16_t kSetAlterableString = 49;
inline constexpr int16_t kSetFontName = 50;
inline constexpr int16_t kSetFontSize = 51;
inline constexpr int16_t kSetBold = 52;
inline constexpr int16_t kSetItalic = 53;
inline constexpr int16_t kSetUnderline = 54;
inline constexpr int16_t kSetStrikeOut = 55;
inline constexpr int16_t kSetTextColour = 56;
inline constexpr int16_t kBringToFront = 57;
inline constexpr int16_t kSendToBack = 58;
inline constexpr int16_t kMoveInFront = 59;
inline constexpr int16_t kMoveBehind = 60;
inline constexpr int16_t kSetLayer = 61;
// The empty codes alternate with working ones here (62, 63, 64, 65), so they cannot be dropped or
// gathered at the end without renumbering kSetEffectByName and kSetBlendCoefficient.
inline constexpr int16_t kEmpty62 = 62;
inline constexpr int16_t kSetEffectByName = 63;
inline constexpr int16_t kEmpty64 = 64;
inline constexpr int16_t kSetBlendCoefficient = 65;
inline constexpr int16_t kEmpty66 = 66;
// The highest common action. 68 to 79 have no name here, and the own actions of the object kinds
// start at 80.
inline constexpr int16_t kEmpty67 = 67;
} // namespace CommonActions

namespace CommonExpressions {
// Having no routine does not excuse the code from having a row: CellsFromRows puts its empty cell
// only past the first Count codes, so a table that covers 0 must state the cell for it.
inline constexpr int16_t kZero0 = 0; // no routine: integer 0
inline constexpr int16_t kY = 1;
inline constexpr int16_t kFrameIndex = 2;
inline constexpr int16_t kSpeed = 3;
inline constexpr int16_t kAcceleration = 4;
inline constexpr int16_t kDeceleration = 5;
inline constexpr int16_t kDirection = 6;
inline constexpr int16_t kLeft = 7;
inline constexpr int16_t kRight = 8;
inline constexpr int16_t kTop = 9;
inline constexpr int16_t kBottom = 10;
inline constexpr int16_t kX = 11;
inline constexpr int16_t kFixedValue = 12;
inline constexpr int16_t kFlag = 13;
inline constexpr int16_t kAnimation = 14;
inline constexpr int16_t kCount = 15;
inline constexpr int16_t kAlterableValue = 16;
inline constexpr int16_t kEffectParameter = 17;
inline constexpr int16_t kMovementIndex = 18;
inline constexpr int16_t kAlterableString = 19;
inline constexpr int16_t kFontName = 20;
inline constexpr int16_t kFontSize = 21;
inline constexpr int16_t kTextColour = 22;
inline constexpr int16_t kLayer = 23;
inline constexpr int16_t kGravity = 24;
inline constexpr int16_t kActionPointX = 25;
inline constexpr int16_t kActionPointY = 26;
inline constexpr int16_t kBlendCoefficient = 27;
inline constexpr int16_t kWhite = 28;
inline constexpr int16_t kNoArgument = 29; // reads no argument
// The "At" forms are codes of their own, 14 above kAlterableValue (16) and 12 above
// kAlterableString (19), so there is no common offset between the two forms.
inline constexpr int16_t kAlterableValueAt = 30;
inline constexpr int16_t kAlterableStringAt = 31;
} // namespace CommonExpressions

// Own routines of the built-in object kinds: conditions from -81, actions and expressions from
// 80 (below them lie the routines common to all objects).

// Active (2).

namespace ActiveConditions {
// With Descending(-81) this code takes cell 0. Laid out with Descending(-1) it would ask for cell
// 80, so an own table must start its order at its own first code.
inline constexpr int16_t kNever81 = -81;
} // namespace ActiveConditions

namespace ActiveActions {
// Own actions are laid out from 80: Ascending(80) puts this one in cell 0 and kLoadImage, 89, in
// cell 9.
inline constexpr int16_t kPasteIntoBackground = 80;
// Not the same code as CommonActions::kBringToFront (57), and kToBack not the same as kSendToBack
// (58). Code that watches for changes of order by action number has to know both pairs.
inline constexpr int16_t kToFront = 81;
inline constexpr int16_t kToBack = 82;
inline constexpr int16_t kAddBackdrop = 83;
inline constexpr int16_t kReplaceColour = 84;
// There is one action for the scale as a whole beside the two for the axes, but the expressions
// read only the axes (81 and 82).
inline constexpr int16_t kSetScale = 85;
inline constexpr int16_t kSetXScale = 86;
inline constexpr int16_t kSetYScale = 87;
inline constexpr int16_t kSetAngle = 88;
inline constexpr int16_t kLoadImage = 89;
} // namespace ActiveActions

namespace ActiveExpressions {
inline constexpr int16_t kPixelColour = 80; // (x, y) of the current image
inline constexpr int16_t kXScale = 81;
inline constexpr int16_t kYScale = 82;
inline constexpr int16_t kAngle = 83;
} // namespace ActiveExpressions

// Text (3).

namespace TextActions {
// CommonActions has a kDestroy too, with the value 24. A check for destruction by number must name
// the namespace it means, and both if a text object can receive either.
inline constexpr int16_t kDestroy = 80; // or park
inline constexpr int16_t kShowAt = 81;
inline constexpr int16_t kShowAtAndFlash = 82;
inline constexpr int16_t kSetColour = 83;
inline constexpr int16_t kShowParagraph = 84;
// Previous comes before next, as with kFocusPrevious and kFocusNext in rich text, but the frame
// actions have next first (0 and 1, 82 and 83).
inline constexpr int16_t kPrevious = 85;
inline constexpr int16_t kNext = 86;
inline constexpr int16_t kShowString = 87;
inline constexpr int16_t kSetString = 88;
} // namespace TextActions

namespace TextExpressions {
inline constexpr int16_t kParagraph = 80; // from 1; 0 while the string shows
inline constexpr int16_t kString = 81;
inline constexpr int16_t kParagraphText = 82;
inline constexpr int16_t kNumber = 83;
inline constexpr int16_t kCount = 84;
} // namespace TextExpressions

// Question (4).

namespace QuestionConditions {
inline constexpr int16_t kRightAnswer = -81;
inline constexpr int16_t kWrongAnswer = -82;
inline constexpr int16_t kAnswerNumber = -83;
} // namespace QuestionConditions

namespace QuestionActions {
inline constexpr int16_t kCreateAt = 80;
} // namespace QuestionActions

// Counter (7).

namespace CounterConditions {
inline constexpr int16_t kCompareValue = -81;
} // namespace CounterConditions

namespace CounterActions {
inline constexpr int16_t kSet = 80;
inline constexpr int16_t kAdd = 81;
inline constexpr int16_t kSubtract = 82;
// The limits are set with 83 and 84 but read with expressions 81 and 82, since adding and
// subtracting take two action numbers in between.
inline constexpr int16_t kSetMinimum = 83;
inline constexpr int16_t kSetMaximum = 84;
inline constexpr int16_t kSetColour1 = 85;
inline constexpr int16_t kSetColour2 = 86;
} // namespace CounterActions

namespace CounterExpressions {
inline constexpr int16_t kValue = 80;
inline constexpr int16_t kMinimum = 81;
inline constexpr int16_t kMaximum = 82;
inline constexpr int16_t kColour1 = 83;
inline constexpr int16_t kColour2 = 84;
} // namespace CounterExpressions

// Rich text (8).

namespace RichTextActions {
// Scrolling has the same numbers, 80 and 81, among the expressions, but this is no rule: kZoom is
// 82 as an action and 84 as an expression.
inline constexpr int16_t kScrollX = 80;
inline constexpr int16_t kScrollY = 81;
inline constexpr int16_t kZoom = 82;
inline constexpr int16_t kClearRanges = 83;
inline constexpr int16_t kFind = 84;
inline constexpr int16_t kFindNext = 85;
inline constexpr int16_t kFindAll = 86;
inline constexpr int16_t kSelectWord = 87;
inline constexpr int16_t kSelectLine = 88;
inline constexpr int16_t kSelectParagraph = 89;
inline constexpr int16_t kSelectGroup = 90;
inline constexpr int16_t kSelectAll = 91;
inline constexpr int16_t kSelectWords = 92;
inline constexpr int16_t kEmpty93 = 93; // 93, 110 and 111 do nothing
inline constexpr int16_t kFocusWord = 94;
inline constexpr int16_t kResetFormat = 95;
inline constexpr int16_t kTextColour = 96;
inline constexpr int16_t kBold = 97;
inline constexpr int16_t kItalic = 98;
inline constexpr int16_t kUnderline = 99;
inline constexpr int16_t kOutline = 100;
inline constexpr int16_t kBackColour = 101;
// A second stored number for the same action, so both 101 and 102 need a row, and a comparison
// with kBackColour misses programs stored with 102.
inline constexpr int16_t kBackColour102 = 102; // as kBackColour
inline constexpr int16_t kMarker = 103;
inline constexpr int16_t kHatch = 104;
inline constexpr int16_t kInverse = 105;
inline constexpr int16_t kRedraw = 106;
inline constexpr int16_t kFocusPrevious = 107;
inline constexpr int16_t kFocusNext = 108;
inline constexpr int16_t kRemoveFocus = 109;
// 110 and 111 keep the three file and text actions after them at 112 to 114, the last of which
// takes cell 114 - 80 = 34 of 35.
inline constexpr int16_t kEmpty110 = 110;
inline constexpr int16_t kEmpty111 = 111;
inline constexpr int16_t kInsertText = 112;
inline constexpr int16_t kLoadFile = 113;
inline constexpr int16_t kInsertFile = 114;
} // namespace RichTextActions

namespace RichTextExpressions {
inline constexpr int16_t kScrollX = 80;
inline constexpr int16_t kScrollY = 81;
inline constexpr int16_t kWidth = 82;
inline constexpr int16_t kHeight = 83;
inline constexpr int16_t kZoom = 84;
// Words, lines and paragraphs follow in three blocks. A line's entry and its paragraph twin are 6
// apart throughout (92 and 98, 97 and 103), but words have the extra kWordText: 85 and 92 are 7
// apart, 88 and 94 only 6.
inline constexpr int16_t kWordUnderMouse = 85;
inline constexpr int16_t kWordAt = 86;
inline constexpr int16_t kWordText = 87;
inline constexpr int16_t kWordX = 88;
inline constexpr int16_t kWordY = 89;
inline constexpr int16_t kWordWidth = 90;
inline constexpr int16_t kWordHeight = 91;
inline constexpr int16_t kLineUnderMouse = 92;
inline constexpr int16_t kLineAt = 93;
inline constexpr int16_t kLineX = 94;
inline constexpr int16_t kLineY = 95;
inline constexpr int16_t kLineWidth = 96;
inline constexpr int16_t kLineHeight = 97;
inline constexpr int16_t kParagraphUnderMouse = 98;
inline constexpr int16_t kParagraphAt = 99;
inline constexpr int16_t kParagraphX = 100;
inline constexpr int16_t kParagraphY = 101;
inline constexpr int16_t kParagraphWidth = 102;
inline constexpr int16_t kParagraphHeight = 103;
inline constexpr int16_t kWordLeft = 104;
inline constexpr int16_t kWordTop = 105;
inline constexpr int16_t kLineLeft = 106;
inline constexpr int16_t kLineTop = 107;
inline constexpr int16_t kParagraphLeft = 108;
inline constexpr int16_t kParagraphTop = 109;
inline constexpr int16_t kMemory = 110;
// An expression at 111; the action of the same name is 94, and action 111 does nothing.
inline constexpr int16_t kFocusWord = 111;
} // namespace RichTextExpressions

// Sub-application (9).

namespace SubAppConditions {
inline constexpr int16_t kFrameChanged = -81;
inline constexpr int16_t kEnded = -82;
inline constexpr int16_t kShown = -83;
inline constexpr int16_t kPaused = -84;
} // namespace SubAppConditions

namespace SubAppActions {
// These resemble the storyboard actions but are ordered differently: there next, previous and jump
// are 0, 1 and 2, here 82, 83 and 86. Forwarding one to the other needs a mapping by name.
inline constexpr int16_t kRestart = 80;
inline constexpr int16_t kRestartFrame = 81;
inline constexpr int16_t kNextFrame = 82;
inline constexpr int16_t kPreviousFrame = 83;
inline constexpr int16_t kEnd = 84;
inline constexpr int16_t kReplace = 85;
inline constexpr int16_t kJump = 86;
inline constexpr int16_t kSetValue = 87;
inline constexpr int16_t kShow = 88;
inline constexpr int16_t kHide = 89;
inline constexpr int16_t kSetString = 90;
inline constexpr int16_t kPause = 91;
inline constexpr int16_t kResume = 92;
} // namespace SubAppActions

namespace SubAppExpressions {
inline constexpr int16_t kFrame = 80;
inline constexpr int16_t kValue = 81;
inline constexpr int16_t kString = 82;
} // namespace SubAppExpressions

// The events the player raises itself.
namespace RaisedEvents {
// The kind and the number are separate arguments, and the condition constants are plain int16_t
// values, so the compiler does not notice a number taken from another kind's namespace. The pair
// must be kept matching by hand: SystemConditions with kSystem.
inline constexpr EventCode kMenuChosen = MakeEventCode(ObjectKind::kSystem, SystemConditions::kMenuChosen);
inline constexpr EventCode kFilesDropped =
    MakeEventCode(ObjectKind::kSystem, SystemConditions::kFilesDropped);
inline constexpr EventCode kCloseRequested =
    MakeEventCode(ObjectKind::kSystem, SystemConditions::kCloseRequested);
// The namespace before the number is needed: inside this initialiser a bare kEndOfFrame would name
// the constant being defined. The two differ in meaning as well: StoryboardConditions::kEndOfFrame
// is the number -2, this one the number joined with its kind.
inline constexpr EventCode kEndOfFrame =
    MakeEventCode(ObjectKind::kStoryboard, StoryboardConditions::kEndOfFrame);
inline constexpr EventCode kEndOfApplication =
    MakeEventCode(ObjectKind::kStoryboard, StoryboardConditions::kEndOfApplication);
inline constexpr EventCode kApplicationResumed =
    MakeEventCode(ObjectKind::kStoryboard, StoryboardConditions::kApplicationResumed);
inline constexpr EventCode kButtonClicked =
    MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kButtonClicked);
inline constexpr EventCode kButtonClickedInZone =
    MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kButtonClickedInZone);
inline constexpr EventCode kButtonClickedOnObject =
    MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kButtonClickedOnObject);
inline constexpr EventCode kAnyKeyPressed =
    MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kAnyKeyPressed);
inline constexpr EventCode kWheelUp = MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kWheelUp);
// Like the others here it is a constant expression, so it can be used where the language wants
// one, such as a case label.
inline constexpr EventCode kWheelDown = MakeEventCode(ObjectKind::kKeyboard, KeyboardConditions::kWheelDown);
} // namespace RaisedEvents
