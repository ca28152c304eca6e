// Writing a saved position: the sections in order, gathered in memory and written to the file
// with one call; a plug-in that writes its own data writes it through a memory file over what
// comes before. A file the writer names itself is written under a temporary name in the same
// folder and put in the place of the old one only when every byte is written, so a failed save
// keeps the last one.
#include "player/saves/PositionFile.h"

#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/Files.h"
#include "player/app/FrameLoop.h"
#include "player/events/EventRecords.h"
#include "player/movement/Animation.h"
#include "player/movement/MovementPlugins.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerHooks.h"
#include "player/saves/MovementTypeFields.h"
#include "player/saves/PositionGlobalStore.h"
#include "player/saves/PositionKinds.h"
#include "player/saves/PositionShared.h"
#include "player/transitions/ObjectTransitions.h"
#include "zrvs2/ZsMemoryWriteFile.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// A current-loop list larger than its u16 byte count can hold is a fault of its owner.
constexpr size_t kMaxLoopListEntries = 0xFFFF / 4;
// Room ahead for the sections before the objects, and for each object: most objects take less,
// so that the whole file grows its buffer once or not at all.
constexpr size_t kFrameSectionsEstimate = 64 * 1024, kObjectEstimate = 640;

// The position in memory, and a memory file over it for the writers that write to a file (made
// when the first of them comes).
class PositionSink {
public:
    PositionSink(ZsByteVector& bytes, bool strings) : strings(strings), bytes_(bytes), out(bytes) {
        ZsMemoryFileInit(&memory_);
    }
    // A copy of the frame for the player alone writes string values too (with their texts).
    const bool strings;
    ~PositionSink() { ZsMemoryFileClose(&memory_); }
    PositionSink(const PositionSink&) = delete;
    PositionSink& operator=(const PositionSink&) = delete;

    ZsInputFile file() {
        out.finish();
        if (memory_.handle == kZsNoFile && ZsMemoryFileCreate(&memory_, &bytes_) == kZsNoFile)
            return kZsNoFile;
        return ZsFileSeek(memory_.handle, int64_t(out.position())) == 0 ? memory_.handle : kZsNoFile;
    }
    KindSink kindSink() {
        return KindSink{out, [](void* sink) { return static_cast<PositionSink*>(sink)->file(); }, this};
    }

private:
    ZsByteVector& bytes_;

public:
    PositionOut out;

private:
    ZsMemoryFile memory_;
};

// Inline: every object with alterable data writes 26 of them.
[[gnu::always_inline]] inline bool WriteStoredValue(PositionOut& out, const ValueRecord& v, bool strings) {
    out.i16(int16_t(v.type));
    if (v.type == ValueType::kInteger) {
        out.i32(v.integer);
    } else if (v.type == ValueType::kDouble) {
        out.f64(v.number);
    } else if (v.type == ValueType::kString && strings) {
        const std::string_view text = v.string ? std::string_view(v.string) : std::string_view();
        if (text.size() >= 0xFFFF) return false;
        out.text(text);
    } else {
        return false; // a string cannot be stored in a file
    }
    return true;
}

FrameRunImage CaptureFrameRun(const FrameRunState* s) {
    FrameRunImage r{};
    r.playerCount = s->playerCount, r.mousePlayers = s->mousePlayers, r.loopFlags = s->loopFlags;
    // The run state keeps one scroll position; it is the pending one as well.
    r.scrollX = r.pendingScrollX = s->scrollX, r.scrollY = r.pendingScrollY = s->scrollY;
    r.loopCount = s->loopCount, r.frameMilliseconds = s->frameMilliseconds;
    r.startMinusNow = int32_t(uint32_t(s->frameStartTime) - PlTimeMs());
    r.controlMask = int32_t(s->controlMask);
    r.creationCounter = s->creationCounter, r.randomSeed = s->randomSeed;
    r.displayLeft = s->displayLeft, r.displayTop = s->displayTop;
    r.viewRight = s->viewRight, r.viewBottom = s->viewBottom;
    r.activityArea = s->activityArea, r.playArea = s->playArea;
    r.loopsToRun = s->loopsToRun, r.targetLoopCount = s->targetLoopCount, r.displayCount = s->displayCount;
    r.loopDurationSum = s->loopDurationSum;
    return r;
}

bool Live(const ObjectHeader* o) {
    return o && o->creationId != 0;
}

MotionImage CaptureMotion(ObjectHeader* o, const MotionPart& m) {
    MotionImage r{};
    r.movementWaitsDisappear = m.movementRoutine == WaitDisappearEnd ? 1 : 0;
    r.animationWait = m.animationRoutine == WaitAppearEnd ? 1 : m.animationRoutine == WaitDisappearEnd ? 2 : 0;
    r.controllingPlayer = m.controllingPlayer, r.movementType = m.movementType;
    r.movingState = m.movingState, r.image = m.image, r.scaleX = m.scaleX, r.scaleY = m.scaleY;
    r.angle = m.angle, r.direction = m.direction, r.speed = m.speed;
    r.minimumSpeed = m.minimumSpeed, r.maximumSpeed = m.maximumSpeed;
    r.previousX = m.previousX, r.previousY = m.previousY;
    r.previousImage = m.previousImage, r.previousAngle = m.previousAngle;
    r.directionAtLoopStart = m.directionAtLoopStart, r.previousRect = m.previousRect;
    // A running transition's step + 1; 0 for none.
    if ((o->stateFlags & ObjectStateFlags::kAppearing) && m.appearingTransition)
        r.appearingStep = ObjectTransitionStep(m.appearingTransition) + 1;
    if ((o->stateFlags & ObjectStateFlags::kDisappearing) && m.disappearingTransition)
        r.disappearingStep = ObjectTransitionStep(m.disappearingTransition) + 1;
    return r;
}

// Flattened: the field lists inline, so that each block's cursor stays in a register.
[[gnu::flatten]] bool WriteObject(PositionSink& sink, ObjectHeader* o) {
    PositionOut& out = sink.out;
    ObjectHeaderImage h{o->number, o->frameItem, o->definitionNumber, o->creationId, o->xFraction, o->x,
                        o->yFraction, o->y, o->hotSpotX, o->hotSpotY, o->width, o->height, o->rectangle,
                        o->flags, o->stateFlags, o->layer, o->definitionValue};
    FixedBlock(out, kObjectHeaderBlockSize, [&](auto& io) { ObjectHeaderFields(io, h); });

    size_t entries = 0;
    if (o->currentLoopList) {
        while (entries < kMaxLoopListEntries && o->currentLoopList[entries] != 0) ++entries;
        if (entries == kMaxLoopListEntries) return false;
        out.u16(uint16_t((entries + 1) * 4));
        for (size_t i = 0; i <= entries; ++i) out.i32(o->currentLoopList[i]);
    } else {
        out.u16(0);
    }

    if (o->flags & ObjectFlags::kMotion) {
        MotionPart* m = MotionPartOf(o);
        if (!m) return false;
        MotionImage motion = CaptureMotion(o, *m);
        FixedBlock(out, kMotionBlockSize, [&](auto& io) { MotionFields(io, motion); });
    }
    if (o->flags & ObjectFlags::kMovement) {
        MovementBlock* b = MovementBlockOf(o);
        MotionPart* m = MotionPartOf(o);
        if (!b || !m) return false;
        // Written from a copy: the field lists convert references in place.
        MovementBlock copy = *b;
        if (m->movementType == MovementType::kShot) copy.movementIndex = -1;
        FixedBlock(out, kMovementBlockSize - kMovementTypeBlockSize, [&](auto& io) { MovementFields(io, copy); });
        MovementTypeFields(out, m->movementType, copy);
        // A plug-in movement's own state follows, counted (none for an instance that keeps none).
        if (m->movementType == MovementType::kPlugin) {
            if (!PluginKeepsState(o)) {
                out.u32(0);
            } else {
                KindSink movementSink = sink.kindSink();
                auto save = [o](ZsInputFile file) { return PluginSaveState(o, file); };
                if (!WriteCountedFileData(movementSink, save)) return false;
            }
        }
    }
    if (o->flags & ObjectFlags::kAnimation) {
        AnimationBlock* b = AnimationBlockOf(o);
        if (!b) return false;
        AnimationImage a{*b, 0, 0};
        AnimationRecordOffsets(o, &a.animationOffset, &a.directionOffset);
        FixedBlock(out, kAnimationBlockSize, [&](auto& io) { AnimationFields(io, a); });
    }
    if (o->flags & ObjectFlags::kSprite) {
        SpriteBlock* b = SpriteBlockOf(o);
        if (!b) return false;
        // The depth is the sprite's own while it has one: the block keeps it only for the times
        // the object is without (culled, or between two transitions).
        SpriteBlock sprite = *b;
        if (const MotionPart* m = MotionPartOf(o); m && m->sprite) sprite.zOrder = m->sprite->zOrder;
        FixedBlock(out, kSpriteBlockSize, [&](auto& io) { SpriteFields(io, sprite); });
    }
    if (o->flags & ObjectFlags::kAlterableData) {
        AlterableData* d = AlterableDataOf(o);
        if (!d) return false;
        // Most objects hold integers and no texts: their block is written at once.
        // Read once: the stores through the file's bytes could otherwise alias it.
        const ValueRecord* values = d->values;
        static_assert(ValueType::kInteger == 0);
        int32_t types = 0;
        if (values)
            for (int i = 0; i < kAlterableValueCount; ++i) types |= values[i].type;
        bool plain = types == 0;
        for (const char* text : d->strings) plain &= !text || !*text;
        constexpr size_t kValuesSize = kAlterableValueCount * 6, kTextsSize = kAlterableStringCount * 2;
        if (plain) {
            uint8_t* p = out.room(kValuesSize + kTextsSize + 4);
            if (!p) return false;
            // Each value's type (0, integer), its integer; the texts' counts (0, empty); the flags.
            for (int i = 0; i < kAlterableValueCount; ++i) {
                byte_order::StoreU16(p + 6 * i, 0);
                byte_order::StoreU32(p + 6 * i + 2, values ? uint32_t(values[i].integer) : 0);
            }
            std::memset(p + kValuesSize, 0, kTextsSize);
            byte_order::StoreU32(p + kValuesSize + kTextsSize, d->alterableFlags);
        } else {
            for (int i = 0; i < kAlterableValueCount; ++i)
                if (!WriteStoredValue(out, d->values ? d->values[i] : ValueRecord{}, sink.strings)) return false;
            for (const char* text : d->strings) {
                const std::string_view string = text ? std::string_view(text) : std::string_view();
                if (string.size() >= 0xFFFF) return false;
                out.text(string);
            }
            out.u32(d->alterableFlags);
        }
    }
    KindSink kindSink = sink.kindSink();
    return KindSerialiserOf(o->kind).write(kindSink, o);
}

// The objects are written in number order, each record and its values block read once and long
// out of the cache: their lines are asked for a few objects ahead, the header first, the rest of
// the record once the header (its size) has come, the values block once the record's pointer to
// it has.
constexpr size_t kPrefetchedRecordBytes = 2048;
void PrefetchObjectsToWrite(const FrameRunState* s, int32_t n) {
    constexpr int32_t kHeaderAhead = 12, kRecordAhead = 6, kValuesAhead = 3;
    if (n + kHeaderAhead < s->maxObjects)
        if (const ObjectHeader* o = s->objectTable[n + kHeaderAhead].object) __builtin_prefetch(o);
    if (n + kRecordAhead < s->maxObjects)
        if (const ObjectHeader* o = s->objectTable[n + kRecordAhead].object; o && o->size > 0) {
            const char* record = reinterpret_cast<const char*>(o);
            const size_t size = std::min(size_t(o->size), kPrefetchedRecordBytes);
            for (size_t at = 64; at < size; at += 64) __builtin_prefetch(record + at);
            __builtin_prefetch(record + size - 1);
        }
    if (n + kValuesAhead < s->maxObjects)
        if (ObjectHeader* o = s->objectTable[n + kValuesAhead].object)
            if (const AlterableData* d = AlterableDataOf(o); d && d->values) {
                const char* values = reinterpret_cast<const char*>(d->values);
                constexpr size_t kValuesBytes = kAlterableValueCount * sizeof(ValueRecord);
                for (size_t at = 0; at < kValuesBytes; at += 64) __builtin_prefetch(values + at);
                __builtin_prefetch(values + kValuesBytes - 1);
            }
}

bool WriteSections(PositionSink& sink, FrameRunState* s) {
    AppRecord* app = s->app;
    FrameDefinition* frame = s->frame;
    PositionOut& out = sink.out;

    out.bytes(kPositionMagic, kPositionMagicSize);
    out.u16(kPositionVersion);
    if (app->name.size() >= 0xFFFF) return false;
    out.text(app->name);
    out.u32(s->positionIdentifier);
    out.u16(uint16_t(app->currentFrameNumber));

    FrameRunImage run = CaptureFrameRun(s);
    FixedBlock(out, kFrameRunBlockSize, [&](auto& io) { FrameRunFields(io, run); });
    FrameImage f{frame->scrollX,      frame->scrollY,      frame->layerScrollX, frame->layerScrollY,
                 frame->header.width, frame->header.height, frame->virtualRect,  frame->header.background};
    FixedBlock(out, kFrameBlockSize, [&](auto& io) { FrameFields(io, f); });
    for (const LayerRecord& layer : frame->layers) {
        LayerImage l{layer.offsetX,       layer.offsetY,           layer.pendingOffsetX, layer.pendingOffsetY,
                     layer.current.flags, layer.current.coefficientX, layer.current.coefficientY};
        FixedBlock(out, kLayerBlockSize, [&](auto& io) { LayerFields(io, l); });
    }
    for (int p = 0; p < kMaxPlayers; ++p) out.i32(app->scores ? app->scores[p] : 0);
    for (int p = 0; p < kMaxPlayers; ++p) out.i32(app->lives ? app->lives[p] : 0);

    const AppRecord* values = GlobalValuesOwner(app);
    out.u32(uint32_t(values->values.size()));
    for (const ValueRecord& v : values->values)
        if (!WriteStoredValue(out, v, sink.strings)) return false;
    const AppRecord* strings = GlobalStringsOwner(app);
    out.u32(uint32_t(strings->strings.size()));
    for (const std::string& text : strings->strings) {
        if (text.size() >= 0xFFFF) return false;
        out.text(text);
    }
    out.u32(CountPositionDefinitions(app));

    uint32_t live = 0;
    for (int32_t n = 0; n < s->maxObjects; ++n) live += Live(s->objectTable[n].object) ? 1 : 0;
    out.u32(live);
    out.reserve(kFrameSectionsEstimate + size_t(live) * kObjectEstimate);
    // The owners of the sprites, for the display orders, noted while each object is at hand.
    std::unordered_map<const ZsSprite*, const ObjectHeader*> owners;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = s->objectTable[n].object;
        if (!Live(o)) continue;
        PrefetchObjectsToWrite(s, n);
        if (!WriteObject(sink, o)) return false;
        if (MotionPart* m = MotionPartOf(o); m && m->sprite) owners[m->sprite] = o;
    }

    // Display orders: the objects of each layer's sprites, back to front.
    ZsWindow* window = s->frameWindowObject;
    for (size_t layer = 0; layer < frame->layers.size(); ++layer) {
        std::vector<uint16_t> numbers;
        for (ZsSprite* sp = window ? ZsWindowFirstSprite(window, int(layer), 0) : nullptr; sp;
             sp = ZsWindowNextSprite(window, sp, 2)) {
            auto owner = owners.find(sp);
            if (owner != owners.end()) numbers.push_back(uint16_t(owner->second->number));
        }
        out.u32(uint32_t(numbers.size() * 2));
        for (uint16_t number : numbers) out.u16(number);
    }

    // Definition chains: the live objects of each entry in chain order.
    std::vector<uint16_t> chains;
    for (int32_t e = 0; e < s->objectInfoCount; ++e) {
        int32_t steps = 0;
        for (int16_t n = s->objectInfos[e].firstObject; n >= 0 && steps < s->maxObjects; ++steps) {
            ObjectHeader* o = ObjectByNumber(s, n);
            if (!o) break;
            if (Live(o)) chains.push_back(uint16_t(n));
            n = o->nextOfDefinition;
        }
        chains.push_back(kNoMoreNumbers);
    }
    out.u32(uint32_t(chains.size() * 2));
    for (uint16_t number : chains) out.u16(number);

    if (!WriteGlobalStore(out, GlobalObjectItems(app))) return false;

    // Event group states.
    EventProgram& program = frame->events;
    out.u32(EventGroupsTotalSize(program));
    if (program.groups && program.loaded) {
        for (EventGroup* g = reinterpret_cast<EventGroup*>(program.groups); !IsProgramEnd(g); g = NextGroup(g)) {
            out.u16(g->flags), out.u16(g->runWord1), out.u16(g->runWord2), out.u16(g->everyNextTime[0]);
            EventElement* e = FirstElement(g);
            for (int i = 0; i < g->conditionCount + g->actionCount; ++i, e = NextElement(e))
                out.u8(e->flags), out.u8(e->options);
        }
    }
    out.u32(0);
    return out.ok();
}

// The file to write: the pending name of the save action (kept inside the application's
// folder), else the save dialog's choice.
bool AskSaveFileName(FrameRunState* s, std::string* path) {
    if (s->pendingPositionFile) {
        const std::string name = s->pendingPositionFile;
        std::free(s->pendingPositionFile);
        s->pendingPositionFile = nullptr;
        if (!name.empty()) return ConfinedPositionPath(s->app, PlWithDefaultExtension(name, kPositionExtension), path);
    }
    PlFileDialogRequest request;
    request.save = true;
    request.filter = kPositionFilter;
    request.defaultExtension = kPositionExtension;
    request.owner = Shell().frameWindowHandle ? Shell().frameWindowHandle(s->app) : nullptr;
    PauseFrame(s);
    const bool chosen = PlAskFileName(request, path);
    ResumeFrame(s);
    return chosen;
}

} // namespace

bool WritePositionToMemory(FrameRunState* s, ZsByteVector* bytes, bool strings) {
    bytes->clear();
    bool written;
    {
        PositionSink sink(*bytes, strings);
        written = WriteSections(sink, s);
        sink.out.finish();
    }
    if (!written) bytes->clear();
    return written;
}

bool WritePositionTo(FrameRunState* s, ZsInputFile file) {
    ZsByteVector bytes;
    return WritePositionToMemory(s, &bytes, false) && ZsFileWrite(file, bytes.data(), bytes.size()) == 0;
}

int SavePosition(FrameRunState* s, ZsInputFile file) {
    if (!s || !s->app || !s->frame) return 0;
    bool ok = false;
    if (file != kZsNoFile) {
        ok = WritePositionTo(s, file);
    } else {
        std::string path;
        const bool named = s->pendingPositionFile && *s->pendingPositionFile;
        if (!AskSaveFileName(s, &path)) {
            // A cancelled dialog ends quietly; a name the events gave that cannot be used is an error.
            if (!named) return 0;
        } else {
            std::string folder = FolderOf(path);
            AppendBackslash(folder);
            const std::string temporary = PlMakeTempFile(folder.empty() ? std::string(".\\") : folder, "zrp");
            ZsInputFile own = temporary.empty() ? kZsNoFile : ZsFileCreate(temporary);
            if (own != kZsNoFile) {
                ok = WritePositionTo(s, own);
                ZsFileClose(own);
            }
            ok = ok && PlReplaceFile(temporary, path);
            if (!ok && !temporary.empty()) PlDeleteFile(temporary);
        }
    }
    if (!ok) {
        ShowPositionMessage(s, kPositionWriteMessage);
        return 0;
    }
    s->minusThree = s->loopCount; // the loop of the last save
    return 1;
}
