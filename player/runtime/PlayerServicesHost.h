#pragma once
// The player's services for plug-ins: the PlayerServices record that load-time entry points
// receive, and the service slots of a playing frame's FrameRunState that run-time routines call.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/PlayerServices.h"
#include "platform/Window.h"
#include "player/runtime/PlayerHooks.h"

#include <cstdint>
#include <string_view>

struct AppRecord;
struct EmbeddedFile;

// ---- The services record.

// Writes the record's routine words; the player does it as it starts, and the record does it on
// first use.
void InstallServices();

// The one record of the player, its routine words installed, its handles and current records
// brought up to date with app as the current application. Plug-ins may keep the pointer.
PlayerServices* PlayerServicesFor(AppRecord* app);
// The frame run state of an application's playing frame, for the record's word 15 and for the
// modal phase; the frame code notes it when the frame starts and clears it (null) when it ends.
void NoteFrameRunState(AppRecord* app, FrameRunState* frameRunState);
FrameRunState* FrameRunStateOf(const AppRecord* app);
// The run state of the application's current frame (null without one): the one a pause reaches.
FrameRunState* CurrentFrameRunState(const AppRecord* app);

// Routine words 73 to 85.
intptr_t GetExtensionUserData(AppRecord* app, const void* module);
intptr_t SetExtensionUserData(AppRecord* app, const void* module, intptr_t value);
intptr_t RegisterModelessDialog(PlWindow* window);
intptr_t UnregisterModelessDialog(PlWindow* window);
// pathOut holds kPathBufferSize bytes; a path that does not fit fails.
intptr_t AcquireEmbeddedFile(const char* name, char* pathOut, intptr_t ignored);
intptr_t ReleaseEmbeddedFile(const char* name);
intptr_t OpenDataFileService(const char* name, uint32_t* sizeOut, intptr_t ignored);
intptr_t CloseDataFileService(intptr_t handle);
intptr_t PlayerVersionService();
intptr_t GeneralService(PlayerServices* services, intptr_t code, intptr_t a, intptr_t b, intptr_t c);

// Whether a file named by the data file may be read: only inside the current application's
// folder, its temporary folders, or a path the application was given.
bool MayOpenDataFile(std::string_view name);

// The current application's embedded data file of that name (letters compared without case).
EmbeddedFile* FindEmbeddedFile(std::string_view name);

// For the message pump: true when a registered modeless dialog (or a window inside one) is
// the message's window; the message has then been handed to it.
bool IsModelessDialogMessage(const PlMsg* message);

// The modal phase of a plug-in's own window, dialog or menu (general services 106 and 107).
void BeginModal();
void EndModal();
// Timer 11 of the main window while an application keeps running through a modal phase.
inline constexpr uintptr_t kModalTimerId = 11;
uint32_t ModalTimerPeriod(uint32_t frameRate);

// ---- Service slots of a playing frame.

// Fills the slots the runtime serves: selection of the loop routine, redraw, change, destroy,
// comparison value, the empty slots and the position. The event engine's slots are filled above
// it, with these (player/app/PlayerServicesEvents.h).
void InstallRuntimeFrameServices(FrameRunState* frameRunState);

intptr_t SelectLoopRoutineService(ObjectHeader* object, intptr_t, intptr_t);
intptr_t RequestRedrawService(ObjectHeader* object, intptr_t, intptr_t);
intptr_t ObjectChangedService(ObjectHeader* object, intptr_t, intptr_t);
intptr_t DestroyObjectService(ObjectHeader* object, intptr_t, intptr_t);
intptr_t ComparisonValueService(ObjectHeader* object, intptr_t which, intptr_t);
// Positions are held within kFarthestPosition of the frame, as frame items are at load, so that
// the display and the objects keep their arithmetic in 32 bits.
inline constexpr int32_t kFarthestPosition = int32_t(1) << 29;
int32_t HeldPosition(intptr_t coordinate);
intptr_t SetPositionService(ObjectHeader* object, intptr_t x, intptr_t y);
intptr_t EmptyService(ObjectHeader*, intptr_t, intptr_t);

