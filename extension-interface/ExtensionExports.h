#pragma once
// The entry points of a plug-in, by export name: the one list that the player's loader binds by
// and that the plug-ins' definitions are checked against (PluginExports.h). Each row is
// X(name, answer, (parameters)); the row order is the order of the player's slot records.
//
// Edit data is the object's stored data (see ExtensionEditHeader.h); the player hands it over
// only when its total size lies inside the block it was read into.
#include "extension-interface/ExtensionBasics.h"
#include "extension-interface/ObjectFontRecord.h"

#include <cstdint>

struct ObjectCreateInfo;

// Rewrites a path of kPathBufferSize bytes in place (the player's own paths become usable ones).
using PathRewriteRoutine = intptr_t (*)(intptr_t context, char* path);
// Called for each bank item a definition uses: the item's number (rewritten in place by the
// remapping pass), its type (0 image, 1 font, 2 sample, 3 music) and the caller's two words.
using ResourceEnumRoutine = intptr_t (*)(uint16_t* item, intptr_t type, intptr_t a, intptr_t b);

// Looked up by name at load and before release; not kept in the slot records.
// Initialize: a non-zero answer refuses the plug-in.
#define ZR_LIFETIME_EXPORTS(X)                                                                               \
    X(Initialize, intptr_t, (PlayerServices * services, intptr_t zero))                                      \
    X(Free, intptr_t, (PlayerServices * services))

// Bound into ExtensionEntry. GetRunObjectInfos answers 0 in its low 16 bits to refuse the load.
// UpdateEditStructure answers 0 to keep the stored data, or a new block allocated with the C
// runtime (malloc, calloc or GeneralService 100 and 101) whose ExtensionEditHeader gives its size;
// the player owns it from then on and releases it with free.
#define ZR_LOAD_TIME_EXPORTS(X)                                                                              \
    X(GetInfos, intptr_t, (intptr_t code))                                                                   \
    X(LoadObject, intptr_t,                                                                                  \
      (PlayerServices * services, ObjectDefinition * definition, uint8_t * editData, intptr_t one))          \
    X(UnloadObject, intptr_t, (PlayerServices * services, uint8_t * editData, intptr_t one))                 \
    X(UpdateFileNames, intptr_t,                                                                             \
      (PlayerServices * services, intptr_t zero, uint8_t * editData, PathRewriteRoutine rewrite))            \
    X(GetRunObjectInfos, intptr_t, (PlayerServices * services, ExtensionRunInfo * info))                     \
    X(WindowProc, intptr_t,                                                                                  \
      (FrameRunState * frameRunState, PlWindow * window, uint32_t message, intptr_t wParam,                  \
       intptr_t lParam))                                                                                     \
    X(EnumElts, intptr_t,                                                                                    \
      (PlayerServices * services, uint8_t * editData, ResourceEnumRoutine routine, intptr_t zero,            \
       intptr_t a, intptr_t b))                                                                              \
    X(StartApp, intptr_t, (PlayerServices * services, AppRecord * app))                                      \
    X(EndApp, intptr_t, (PlayerServices * services, AppRecord * app))                                        \
    X(StartFrame, intptr_t, (PlayerServices * services, AppRecord * app, intptr_t frameNumber))              \
    X(EndFrame, intptr_t, (PlayerServices * services, AppRecord * app, intptr_t frameNumber))                \
    X(UpdateEditStructure, void*, (PlayerServices * services, const uint8_t* editData))

// Bound into ExtensionRunRecord. CreateRunObject answers non-zero low 16 bits on failure;
// GetRunObjectDataSize answers the bytes of the whole object in its low 16 bits (see
// ExtensionObjectSize); HandleRunObject answers bit 0 to stop being called, bit 1 to be
// redisplayed; SaveRunObject and LoadRunObject answer non-zero on success. The file handles are
// those of the outside library.
#define ZR_RUN_TIME_EXPORTS(X)                                                                               \
    X(CreateRunObject, intptr_t,                                                                             \
      (ObjectHeader * object, const uint8_t* editData, ObjectCreateInfo* createInfo))                        \
    X(DestroyRunObject, intptr_t, (ObjectHeader * object, intptr_t fast))                                    \
    X(HandleRunObject, intptr_t, (ObjectHeader * object))                                                    \
    X(DisplayRunObject, intptr_t, (ObjectHeader * object))                                                   \
    X(GetRunObjectSurface, ZsSurface*, (ObjectHeader * object))                                              \
    X(ReInitRunObject, intptr_t, (ObjectHeader * object))                                                    \
    X(PauseRunObject, intptr_t, (ObjectHeader * object))                                                     \
    X(ContinueRunObject, intptr_t, (ObjectHeader * object))                                                  \
    X(PrepareToSaveRunObject, intptr_t, (ObjectHeader * object))                                             \
    X(RestartRunObject, intptr_t, (ObjectHeader * object))                                                   \
    X(GetRunObjectDataSize, intptr_t, (FrameRunState * frameRunState, const uint8_t* editData))              \
    X(SaveBackground, intptr_t, (ObjectHeader * object))                                                     \
    X(RestoreBackground, intptr_t, (ObjectHeader * object))                                                  \
    X(ChangeRunData, intptr_t, (ObjectHeader * object, intptr_t a, intptr_t b))                              \
    X(KillBackground, intptr_t, (ObjectHeader * object))                                                     \
    X(GetZoneInfo, intptr_t, (ObjectHeader * object))                                                        \
    X(GetDebugTree, intptr_t, (ObjectHeader * object))                                                       \
    X(GetDebugItem, intptr_t, (ObjectHeader * object, intptr_t a, intptr_t b))                               \
    X(EditDebugItem, intptr_t, (ObjectHeader * object, intptr_t a))                                          \
    X(GetRunObjectFont, intptr_t, (ObjectHeader * object, ObjectFontRecord * font))                          \
    X(SetRunObjectFont, intptr_t,                                                                            \
      (ObjectHeader * object, const ObjectFontRecord* font, const ObjectRect* newSize))                      \
    X(GetRunObjectTextColor, intptr_t, (ObjectHeader * object))                                              \
    X(SetRunObjectTextColor, intptr_t, (ObjectHeader * object, intptr_t colour))                             \
    X(GetRunObjectWindow, PlWindow*, (ObjectHeader * object))                                                \
    X(GetRunObjectCollisionMask, intptr_t, (ObjectHeader * object, intptr_t parameter))                      \
    X(SaveRunObject, intptr_t, (ObjectHeader * object, intptr_t file))                                       \
    X(LoadRunObject, intptr_t, (ObjectHeader * object, intptr_t file))                                       \
    X(GetRunObjectMemoryUsage, intptr_t, (ObjectHeader * object))

// One routine type per entry point: InitializeRoutine, CreateRunObjectRoutine, ...
#define ZR_DECLARE_ROUTINE_TYPE(name, answer, parameters) using name##Routine = answer(*) parameters;
ZR_LIFETIME_EXPORTS(ZR_DECLARE_ROUTINE_TYPE)
ZR_LOAD_TIME_EXPORTS(ZR_DECLARE_ROUTINE_TYPE)
ZR_RUN_TIME_EXPORTS(ZR_DECLARE_ROUTINE_TYPE)
#undef ZR_DECLARE_ROUTINE_TYPE

#define ZR_EXPORT_NAME(name, answer, parameters) #name,
inline constexpr const char* kLoadTimeExportNames[] = {ZR_LOAD_TIME_EXPORTS(ZR_EXPORT_NAME)};
inline constexpr const char* kRunTimeExportNames[] = {ZR_RUN_TIME_EXPORTS(ZR_EXPORT_NAME)};
#undef ZR_EXPORT_NAME

inline constexpr const char* kInitializeExport = "Initialize";
inline constexpr const char* kFreeExport = "Free";
