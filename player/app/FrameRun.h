#pragma once
// The run state of a playing frame (extension-interface/FrameRunState.h): its allocation and
// release, the start of the frame (object-info list, initial objects, events), one frame loop
// as the state machine sees it, and the end of the frame.
#include <cstddef>
#include <cstdint>

struct AppRecord;
struct FrameDefinition;
struct FrameRunState;

// Makes the frame's run state and its tables: 0, or -1 when memory is short.
int AllocFrameRunState(AppRecord* app, FrameDefinition* frame);
void FreeFrameRunState(AppRecord* app, FrameDefinition* frame);
// Also the frame's prepared events and its event data.
void FreeFrameRunStateAndEvents(AppRecord* app, FrameDefinition* frame);

// 0 or an error code.
int BeginFrame(AppRecord* app, FrameDefinition* frame, bool hasFadeIn);
// One loop of the current frame and the wait for the next one; the request that ends the frame,
// or 0 while it goes on.
int16_t RunFrameLoop(AppRecord* app);
// (request argument << 16) | end code, a code above 100 becoming -2; both halves 16 bits.
int32_t FinishFrame(AppRecord* app, int16_t endCode, bool keep);

// The frame made anew without any object (a saved position re-creates them): its sounds stopped,
// its run state, layers, object-info list and events rebuilt. 0, or -1 when that failed.
int RebuildFrameWithoutObjects(AppRecord* app, FrameDefinition* frame);
int BuildObjectInfoList(FrameRunState* frameRunState);
int CreateInitialObjects(FrameRunState* frameRunState, bool hasFadeIn);
// When the fade-in has ended: the objects that waited for it, and the clocks shifted by it.
int CreateDeferredObjects(FrameRunState* frameRunState);
void DestroyAllObjects(FrameRunState* frameRunState);
int ResetFrameSprites(FrameRunState* frameRunState);

// Per-loop scratch memory: two buffers of this many bytes each, for a frame's object count.
size_t ScratchBufferSize(int32_t maxObjects);
// Room taken from the current buffer (8-byte aligned), good until the end of the next loop;
// null when the buffer has no more room, or before the frame's first loop.
void* AllocScratch(FrameRunState* frameRunState, size_t bytes);
// The buffers change roles: what the previous loop took stays readable during this one.
void SwapScratchBuffers(FrameRunState* frameRunState);
