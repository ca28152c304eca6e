// Loading a saved position. The file is read whole and checked into a PositionImage first: every
// number, flag, count and size against the frame and the application it must fit, no reference
// taken from it. Only a file that passed goes into the frame, which is then rebuilt without its
// objects and given the saved ones under their old numbers. A plug-in judges its own data only
// once its object exists: before such a file goes in, the frame as it stands is saved aside, and
// a plug-in that refuses its data gets the frame back from that copy.
#include "player/saves/PositionFile.h"

#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/Files.h"
#include "player/app/FrameLoop.h"
#include "player/app/FrameRun.h"
#include "player/display/CreateObject.h"
#include "player/display/FrameDisplay.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/EventRecords.h"
#include "player/movement/Animation.h"
#include "player/movement/Movement.h"
#include "player/movement/MovementPlugins.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameLimits.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/ScopeGuard.h"
#include "player/runtime/SpareBlocks.h"
#include "player/saves/MovementTypeFields.h"
#include "player/saves/PositionGlobalStore.h"
#include "player/saves/PositionKinds.h"
#include "player/saves/PositionShared.h"
#include "player/transitions/ObjectTransitions.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A position larger than this is no position of a frame this player can hold: far more than a
// frame's objects and the application's values and strings take.
constexpr int64_t kMaxPositionFileSize = int64_t(256) << 20;
// The header at its longest: the marker, the version, the application's name (a counted text),
// the identifier and the frame number.
constexpr int64_t kPositionHeaderLimit = int64_t(kPositionMagicSize) + 2 + 2 + 0xFFFF + 4 + 2;
// The fewest bytes an object takes in the file: its header and an empty loop list.
constexpr size_t kMinObjectSize = kObjectHeaderBlockSize + 2;
constexpr size_t kMinStoredValueSize = 2 + 4;

// The ranges of what a position puts back: those a frame and its items have at load, so that the
// display's cull test, the collision pass, the movements and the windows placed from objects keep
// their arithmetic in 32 bits. A place lies within the farthest place of a frame item; a size or
// a hot spot within the largest frame's side (an image's are smaller still; text and
// sub-application objects take theirs from their definitions); an edge within both.
constexpr int32_t kFarthest = kFarthestPosition;
constexpr int32_t kLargestSide = kMaxFrameSide;
constexpr int32_t kFarthestEdge = kFarthest + 2 * kLargestSide;
// Speeds, accelerations and decelerations are held to what a movement has; their 1/256 steps too.
constexpr int32_t kFastest = 250;
constexpr int32_t kFastestStep = kFastest * 256;
constexpr uint32_t kStoppedBit = 0x8000; // a stopped movement keeps its speed in the low bits
// The play area is the virtual area with margins around it, and a frame's virtual area may reach
// the virtual limit.
constexpr int32_t kFarthestPlayEdge = kVirtualLimit + 0x800;

bool Within(int32_t v, int32_t limit) {
    return v >= -limit && v <= limit;
}
bool Between(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}
bool RectWithin(const ObjectRect& r, int32_t limit) {
    return Within(r.left, limit) && Within(r.top, limit) && Within(r.right, limit) && Within(r.bottom, limit);
}
// Any angle: the physics object writes its bodies' angles unreduced (negative ones, and float bits
// for a host of real angles), and every reader takes the angle modulo 360.
bool Angle(int32_t) {
    return true;
}

bool FrameRunFits(const FrameRunImage& r) {
    return Within(r.scrollX, kFarthest) && Within(r.scrollY, kFarthest) && Within(r.displayLeft, kFarthest) &&
           Within(r.displayTop, kFarthest) && Between(r.viewRight, 0, kLargestSide) &&
           Between(r.viewBottom, 0, kLargestSide) && RectWithin(r.activityArea, kFarthestEdge) &&
           RectWithin(r.playArea, kFarthestPlayEdge) && Between(r.loopsToRun, 0, kMaxCatchUpLoops) &&
           Within(r.pendingScrollX, kFarthest) && Within(r.pendingScrollY, kFarthest);
}

bool FrameFits(const FrameImage& f) {
    auto virtualEdge = [](int32_t v) { return v == -1 || Within(v, kVirtualLimit); };
    return Within(f.scrollX, kFarthest) && Within(f.scrollY, kFarthest) && Within(f.layerScrollX, kFarthest) &&
           Within(f.layerScrollY, kFarthest) && f.width > 0 && f.height > 0 && f.width <= kMaxFrameSide &&
           f.height <= kMaxFrameSide && virtualEdge(f.virtualRect.left) && virtualEdge(f.virtualRect.top) &&
           virtualEdge(f.virtualRect.right) && virtualEdge(f.virtualRect.bottom);
}

bool LayerFits(const LayerImage& l) {
    return Within(l.offsetX, kFarthest) && Within(l.offsetY, kFarthest) && Within(l.pendingOffsetX, kFarthest) &&
           Within(l.pendingOffsetY, kFarthest) && std::isfinite(l.coefficientX) && std::isfinite(l.coefficientY);
}

bool HeaderFits(const ObjectHeaderImage& h) {
    return Within(h.x, kFarthest) && Within(h.y, kFarthest) && Within(h.hotSpotX, kLargestSide) &&
           Within(h.hotSpotY, kLargestSide) && Between(h.width, 0, kLargestSide) &&
           Between(h.height, 0, kLargestSide) && RectWithin(h.rectangle, kFarthestEdge);
}

bool MotionFits(const MotionImage& m) {
    auto speed = [](int32_t v) { return Between(v, 0, kFastest); };
    auto image = [](int32_t v) { return Between(v, 0, 0xFFFF); };
    return Between(m.direction, 0, 31) && Between(m.directionAtLoopStart, 0, 31) &&
           Between(m.controllingPlayer, 0, kMaxPlayers) && m.movementWaitsDisappear <= 1 && m.animationWait <= 2 &&
           m.appearingStep >= 0 && m.disappearingStep >= 0 && image(m.image) && image(m.previousImage) &&
           std::isfinite(m.scaleX) && std::isfinite(m.scaleY) && Angle(m.angle) && Angle(m.previousAngle) &&
           speed(m.speed) && speed(m.minimumSpeed) && speed(m.maximumSpeed) && Within(m.previousX, kFarthest) &&
           Within(m.previousY, kFarthest) && RectWithin(m.previousRect, kFarthestEdge);
}

bool MovementFits(const MovementBlock& b) {
    const uint32_t stopped = uint32_t(b.stopped);
    return Between(b.acceleration, 0, kFastest) && Between(b.deceleration, 0, kFastest) &&
           Between(b.accelerationStep, 0, kFastestStep) && Between(b.decelerationStep, 0, kFastestStep) &&
           stopped <= 0xFFFF && (stopped & ~kStoppedBit) <= uint32_t(kFastest);
}

// The blocks of an object's flags that decide its record's layout: they must be the definition's.
constexpr uint32_t kLayoutFlags = ObjectFlags::kMotion | ObjectFlags::kAlterableData | ObjectFlags::kOwnBackground |
                                  ObjectFlags::kDisplayChain | ObjectFlags::kControlWindows |
                                  ObjectFlags::kControlWindowsCounted | ObjectFlags::kDrawnWithFrame |
                                  ObjectFlags::kPlayerSavesBackground;
// State flags that say how this run shows the object (its kind of sprite, the transitions it
// runs): they stay as the object was made again; all the others are the saved ones.
constexpr uint16_t kDisplayStateFlags = ObjectStateFlags::kLibrarySprite |
                                        ObjectStateFlags::kOwnerDrawnSprite | ObjectStateFlags::kAppearing |
                                        ObjectStateFlags::kDisappearing;
// Group flags that the program's records decide, not the run.
constexpr uint16_t kStructuralGroupFlags = GroupFlags::kGroupObjectList | GroupFlags::kOr | GroupFlags::kStopOrBounce |
                                           GroupFlags::kLogicalOr | GroupFlags::kKeptAtFrameStart;
// Sprite flags and states a position may change; the others say what kind of sprite it is.
constexpr uint32_t kRestoredSpriteFlags = SpriteFlags::kHidden | SpriteFlags::kCollides | SpriteFlags::kInkParameter;
constexpr uint16_t kRestoredSpriteStates =
    SpriteState::kHidden | SpriteState::kSmoothScaling | SpriteState::kSmoothRotation | SpriteState::kShown;

// What the checks of an object read from the file; the movement record and the alterable data,
// checked here too, are read again from the file straight into the object, so that a frame of
// many objects keeps no second copy of them.
struct ObjectImage {
    // Its blocks are not cleared as it is made: the check writes each one whole, or clears it for
    // an object without it. A clear of the whole image, a string store of its 400 bytes, took a
    // third of the check's time.
    ObjectImage() {}
    ObjectHeaderImage header;
    ObjectSource source;
    MotionImage motion;
    size_t movementAt = 0;     // the movement record in the file
    size_t movementDataAt = 0; // a plug-in movement's own state, its size below (0 = none)
    uint32_t movementDataSize = 0;
    AnimationImage animation;
    // The animation's records as the check found them in the definition's properties.
    const uint8_t* animationRecord = nullptr;
    const uint8_t* directionRecord = nullptr;
    SpriteBlock sprite;
    size_t alterablesAt = 0; // the alterable data in the file
    int32_t kindAt = -1;     // its kind's own data in PositionImage::kinds; -1: a kind that has none
    size_t pluginDataAt = 0; // where the plug-in's own data starts, 0 = none
    int32_t entry = -1;      // its definition's object-info entry
    uint32_t definitionFlags = 0;
};

struct GroupImage {
    uint16_t words[4] = {};
    std::vector<uint8_t> elementFlags; // two bytes per element
};

struct PositionImage {
    uint16_t frameNumber = 0;
    FrameRunImage run{};
    FrameImage frame{};
    std::vector<LayerImage> layers;
    int32_t scores[kMaxPlayers] = {}, lives[kMaxPlayers] = {};
    std::vector<ValueRecord> values;
    std::vector<std::string> strings;
    uint32_t objectCount = 0;
    std::vector<ObjectImage> objects;
    // The kinds' own data, apart: most objects are of a kind without any, and a frame of many
    // objects would otherwise carry a large empty record for each.
    std::vector<KindImage> kinds;
    std::vector<std::vector<uint16_t>> displayOrders;
    std::vector<std::vector<uint16_t>> chains;
    std::vector<GlobalObjectItem> store;
    std::vector<GroupImage> groups;
    bool pluginData = false; // a plug-in object's or movement's own data is in the file
    bool frameCopy = false;  // the player's copy of a frame, whose values may hold strings
};

// Reads a u16-counted text in place: its bytes up to their terminating zero, which must end it.
// Inline: every object with alterable data has ten of them, most of them empty.
[[gnu::always_inline]] inline bool ReadCountedText(ByteReader& r, std::span<const uint8_t>* text) {
    const uint16_t count = r.u16();
    *text = count ? r.view(count) : std::span<const uint8_t>();
    return r.ok() && (!count || (text->size() == count && (*text)[count - 1] == 0 &&
                                 !std::memchr(text->data(), 0, count - 1)));
}

// A stored value: an integer or a double. A copy of the frame (strings) may hold a string value
// too, as its text; *text then gets it and the value's string stays null.
bool ReadStoredValue(ByteReader& r, ValueRecord* v, bool strings = false,
                     std::span<const uint8_t>* text = nullptr) {
    *v = ValueRecord{};
    const int16_t type = r.i16();
    if (type == ValueType::kInteger) {
        v->type = type, v->integer = r.i32();
    } else if (type == ValueType::kDouble) {
        v->type = type, v->number = r.f64();
    } else if (type == ValueType::kString && strings) {
        std::span<const uint8_t> read;
        if (!ReadCountedText(r, &read)) return false;
        v->type = type, v->string = nullptr;
        if (text) *text = read;
    } else {
        return false;
    }
    return r.ok();
}

// A string value of a frame copy gets its text kept by the frame (null: the empty string). False
// when memory is short. The value's own address is not taken: the loop over an object's values
// keeps each value in registers.
bool KeepValueText(ObjectHeader* o, std::span<const uint8_t> text, const char** string) {
    FrameDefinition* frame = o->frameRunState ? o->frameRunState->frame : nullptr;
    if (!frame) return false;
    *string = nullptr;
    if (text.empty()) return true;
    return TryWithRetry([&] {
        auto copy = std::make_unique<char[]>(text.size());
        std::memcpy(copy.get(), text.data(), text.size());
        frame->keptValueTexts.push_back(std::move(copy));
        *string = frame->keptValueTexts.back().get();
    });
}

// The movement record: its common fields, then the type data of its type.
void ReadMovementRecord(PositionIn& in, int32_t type, MovementBlock* b) {
    FixedBlock(in, kMovementBlockSize - kMovementTypeBlockSize, [&](auto& io) { MovementFields(io, *b); });
    MovementTypeFields(in, type, *b);
}

inline ValueRecord IntegerValue(int32_t integer) {
    ValueRecord v{};
    v.type = ValueType::kInteger, v.integer = integer;
    return v;
}

// The integers of a plain alterable block (a type and four bytes each) into the object's values.
template <size_t... I>
[[gnu::always_inline]] inline void StoreIntegers(ValueRecord* values, const uint8_t* p, std::index_sequence<I...>) {
    ((values[I] = IntegerValue(int32_t(byte_order::LoadU32(p + 6 * I + 2)))), ...);
}

// An alterable block of any values and texts (see ReadAlterables), read a field at a time; apart
// from the plain block's form, so that the callers of the plain one pay no frame for it.
[[gnu::noinline]] bool ReadAnyAlterables(ByteReader& from, ObjectHeader* o, AlterableData* d, bool strings) {
    ByteReader r = from; // a copy, kept in registers over the loops: every object has this block
    for (int i = 0; i < kAlterableValueCount; ++i) {
        ValueRecord v;
        std::span<const uint8_t> text;
        if (!ReadStoredValue(r, &v, strings, &text)) return false;
        if (d && v.type == ValueType::kString) {
            const char* kept = nullptr;
            if (!KeepValueText(o, text, &kept)) return false;
            v.string = kept;
        }
        if (d) d->values[i] = v;
    }
    for (int i = 0; i < kAlterableStringCount; ++i) {
        std::span<const uint8_t> text;
        if (!ReadCountedText(r, &text)) return false;
        if (d && text.size() > 1) SetAlterableString(o, i, reinterpret_cast<const char*>(text.data()));
    }
    const uint32_t flags = r.u32();
    if (!r.ok()) return false;
    if (d) d->alterableFlags = flags;
    from = r;
    return true;
}

// The alterable data: 26 stored values, 10 u16-counted texts, the flags. With an object, the
// values and the flags go into it and each text that is not empty replaces its string (the
// file's text keeps its terminating zero); without, the block is only checked. `from` moves past
// the block when it is whole.
inline bool ReadAlterables(ByteReader& from, ObjectHeader* o, bool strings) {
    AlterableData* d = o ? AlterableDataOf(o) : nullptr;
    if (o && (!d || !d->values)) return false;
    // Most blocks hold integers and empty texts alone: such a block is read at once.
    constexpr size_t kPlainSize = kAlterableValueCount * 6 + kAlterableStringCount * 2 + 4;
    if (const uint8_t* p = from.here(); p && from.remaining() >= kPlainSize) {
        // Plain: every type and every text count is 0 (the integer type's code). The types are
        // read two at a time, as the first and last two bytes of each 12; the counts as 20 bytes.
        static_assert(ValueType::kInteger == 0 && kAlterableValueCount % 2 == 0);
        uint64_t types = 0;
        for (int i = 0; i < kAlterableValueCount / 2; ++i)
            types |= byte_order::LoadU64(p + 12 * i) & 0xFFFF00000000FFFFull;
        const uint8_t* texts = p + 6 * kAlterableValueCount;
        static_assert(kAlterableStringCount == 10);
        const uint64_t counts =
            byte_order::LoadU64(texts) | byte_order::LoadU64(texts + 8) | byte_order::LoadU32(texts + 16);
        if ((types | counts) == 0) {
            if (d) {
                // Unrolled: a load and two stores a value, where the loop's count and pointers
                // cost more than the value itself.
                StoreIntegers(d->values, p, std::make_index_sequence<kAlterableValueCount>());
                d->alterableFlags = byte_order::LoadU32(texts + 2 * kAlterableStringCount);
            }
            return from.skip(kPlainSize);
        }
    }
    return ReadAnyAlterables(from, o, d, strings);
}

// Reads and checks the file's sections against the frame it is meant for. The frame is only
// looked at; results go into the image. Each step sets the error its failure gives.
class PositionParser {
public:
    PositionParser(FrameRunState* s, std::span<const uint8_t> bytes, bool frameCopy = false)
        : s_(s), r_(bytes), in_(r_), frameCopy_(frameCopy) {}

    int error() const { return error_; }
    size_t position() const { return r_.position(); }
    bool seek(size_t at) { return r_.seek(at); }

    bool header(PositionImage* image) {
        AppRecord* app = s_->app;
        step(kPositionReadError);
        std::span<const uint8_t> magic = r_.view(kPositionMagicSize);
        if (magic.size() != kPositionMagicSize) return fail();
        step(kPositionNotAPosition);
        if (std::memcmp(magic.data(), kPositionMagic, kPositionMagicSize) != 0) return fail();
        uint16_t version = r_.u16();
        if (!r_.ok()) return fail();
        step(kPositionOtherRuntime);
        if ((version & kPositionVersionMask) != kPositionVersion) return fail();
        std::string name;
        if (!in_.text(&name)) return fail();
        step(kPositionOtherApplication);
        if (name != app->name) return fail();
        const uint32_t identifier = r_.u32();
        if (!r_.ok() || identifier != expectedIdentifier_) return fail();
        image->frameNumber = r_.u16();
        if (!r_.ok()) return fail();
        // A frame the application does not have cannot be gone to.
        step(kPositionOtherFrame);
        if (image->frameNumber >= app->header.frameCount) return fail();
        return true;
    }

    void expectIdentifier(uint32_t identifier) { expectedIdentifier_ = identifier; }

    bool frameSections(PositionImage* image) {
        AppRecord* app = s_->app;
        FrameDefinition* frame = s_->frame;
        step(kPositionOtherFrame);
        if (image->frameNumber != app->currentFrameNumber) return fail();
        step(kPositionReadError);
        FixedBlock(in_, kFrameRunBlockSize, [&](auto& io) { FrameRunFields(io, image->run); });
        FixedBlock(in_, kFrameBlockSize, [&](auto& io) { FrameFields(io, image->frame); });
        if (!r_.ok() || image->run.playerCount > kMaxPlayers) return fail();
        if (!FrameRunFits(image->run) || !FrameFits(image->frame)) return fail();
        image->layers.resize(frame->layers.size());
        for (LayerImage& layer : image->layers) {
            FixedBlock(in_, kLayerBlockSize, [&](auto& io) { LayerFields(io, layer); });
            if (!LayerFits(layer)) return fail();
        }
        for (int32_t& v : image->scores) in_.i32(v);
        for (int32_t& v : image->lives) in_.i32(v);
        if (!r_.ok()) return fail();

        const uint32_t values = r_.u32();
        if (!r_.ok() || values > uint32_t(kMaxGlobalEntries) || values > r_.remaining() / kMinStoredValueSize)
            return fail();
        image->values.resize(values);
        for (ValueRecord& v : image->values)
            if (!storedValue(&v)) return fail();
        const uint32_t strings = r_.u32();
        if (!r_.ok() || strings > uint32_t(kMaxGlobalEntries) || strings > r_.remaining() / 2) return fail();
        image->strings.resize(strings);
        for (std::string& text : image->strings)
            if (!in_.text(&text)) return fail();

        const uint32_t definitions = r_.u32();
        if (!r_.ok()) return fail();
        step(kPositionOtherVersion);
        if (definitions != CountPositionDefinitions(app)) return fail();
        step(kPositionReadError);
        image->objectCount = r_.u32();
        if (!r_.ok() || image->objectCount > uint32_t(s_->maxObjects) ||
            image->objectCount > r_.remaining() / kMinObjectSize)
            return fail();
        image->objects.reserve(image->objectCount);
        numbers_.assign(size_t(s_->maxObjects), false);
        return true;
    }

    bool objects(PositionImage* image) {
        // The objects' records are read once each, front to back, through the image growing
        // beside them: the file's lines a few objects on are asked for meanwhile.
        constexpr size_t kBytesAhead = 2048;
        size_t fetched = r_.position();
        while (image->objects.size() < image->objectCount) {
            if (const uint8_t* data = r_.data(); data && r_.ok()) {
                const size_t until = std::min(r_.position() + kBytesAhead, r_.size());
                for (fetched = std::max(fetched, r_.position()); fetched < until; fetched += 64)
                    __builtin_prefetch(data + fetched);
            }
            image->objects.emplace_back();
            if (!object(&image->objects.back(), image)) return false;
            const ObjectImage& made = image->objects.back();
            if (made.pluginDataAt || made.movementDataSize) image->pluginData = true;
        }
        return true;
    }

    bool tail(PositionImage* image) {
        FrameDefinition* frame = s_->frame;
        step(kPositionReadError);
        // Object number -> its entry (-1: no saved object), and each entry's saved objects.
        const size_t slots = size_t(std::max(s_->maxObjects, 0));
        std::vector<int32_t> entryOf(slots, -1);
        std::vector<size_t> perEntry(size_t(std::max(s_->objectInfoCount, 0)) + 1);
        for (const ObjectImage& o : image->objects) {
            entryOf[size_t(o.header.number)] = o.entry;
            ++perEntry[size_t(o.entry)];
        }
        auto saved = [&](uint16_t n) { return n < slots && entryOf[n] >= 0; };
        std::vector<uint32_t> seenIn(slots, 0); // the layer (+ 1) that listed it
        image->displayOrders.resize(frame->layers.size());
        for (size_t layer = 0; layer < image->displayOrders.size(); ++layer) {
            std::vector<uint16_t>& order = image->displayOrders[layer];
            const uint32_t size = r_.u32();
            if (!r_.ok() || size % 2 != 0 || size > r_.remaining()) return fail();
            order.reserve(size / 2);
            for (uint32_t i = 0; i < size / 2; ++i) {
                const uint16_t n = r_.u16();
                if (!saved(n) || seenIn[n] == layer + 1) return fail();
                seenIn[n] = uint32_t(layer + 1);
                order.push_back(n);
            }
        }

        const uint32_t chainBytes = r_.u32();
        if (!r_.ok() || chainBytes % 2 != 0 || chainBytes > r_.remaining()) return fail();
        ByteReader chains = r_.sub(chainBytes);
        image->chains.resize(size_t(std::max(s_->objectInfoCount, 0)));
        std::vector<bool> chained(slots);
        // Each list holds its entry's objects once each, and all of them (or none: creation's order).
        for (size_t e = 0; e < image->chains.size(); ++e) {
            std::vector<uint16_t>& chain = image->chains[e];
            for (;;) {
                const uint16_t n = chains.u16();
                if (!chains.ok()) return fail();
                if (n == kNoMoreNumbers) break;
                if (!saved(n) || entryOf[n] != int32_t(e) || chained[n]) return fail();
                chained[n] = true;
                chain.push_back(n);
            }
            if (!chain.empty() && chain.size() != perEntry[e]) return fail();
        }
        if (!chains.atEnd()) return fail();

        if (!ReadGlobalStore(r_, &image->store)) return fail();

        const uint32_t groupsSize = r_.u32();
        if (!r_.ok()) return fail();
        EventProgram& program = frame->events;
        step(kPositionOtherVersion);
        if (groupsSize != EventGroupsTotalSize(program)) return fail();
        step(kPositionReadError);
        if (program.groups && program.loaded) {
            for (EventGroup* g = reinterpret_cast<EventGroup*>(program.groups); !IsProgramEnd(g); g = NextGroup(g)) {
                GroupImage group;
                for (uint16_t& w : group.words) w = r_.u16();
                const size_t elements = size_t(g->conditionCount) + g->actionCount;
                std::span<const uint8_t> flags = r_.view(elements * 2);
                if (flags.size() != elements * 2) return fail();
                // What the program's own records say of a group and its conditions (its kind of
                // group, a condition's NOT, whether it is looked at every loop) is the frame's.
                if ((group.words[0] & kStructuralGroupFlags) != (g->flags & kStructuralGroupFlags)) return fail();
                EventElement* e = FirstElement(g);
                for (size_t k = 0; k < elements; ++k, e = NextElement(e)) {
                    const uint8_t kept = k < g->conditionCount ? ConditionFlags::kEveryLoop : 0;
                    if ((flags[2 * k] & kept) != (e->flags & kept) || flags[2 * k + 1] != e->options) return fail();
                }
                group.elementFlags.assign(flags.begin(), flags.end());
                image->groups.push_back(std::move(group));
            }
        }
        if (r_.u32() != 0 || !r_.ok()) return fail();
        return true;
    }

    // A file this routine opened must end at its end marker.
    bool atEnd() {
        if (!r_.atEnd()) {
            step(kPositionReadError);
            return fail();
        }
        return true;
    }

private:
    void step(int code) { code_ = code; }
    bool fail() {
        error_ = code_;
        r_.fail();
        return false;
    }

    bool storedValue(ValueRecord* v) { return ReadStoredValue(r_, v); }

    bool object(ObjectImage* o, PositionImage* image) {
        ObjectHeaderImage& h = o->header;
        FixedBlock(in_, kObjectHeaderBlockSize, [&](auto& io) { ObjectHeaderFields(io, h); });
        if (!r_.ok()) return fail();
        // The object's slot: inside the table, given once.
        if (h.number < 0 || h.number >= s_->maxObjects || h.creationId == 0) return fail();
        if (numbers_[size_t(h.number)]) return fail();
        numbers_[size_t(h.number)] = true;
        step(kPositionOtherVersion);
        if (!FindObjectSource(s_, uint16_t(h.frameItem), h.definitionNumber, &o->source)) return fail();
        const Definition* definition = definitionOf(o->source);
        if (!definition) return fail();
        o->entry = definition->entry;
        o->definitionFlags = definition->flags;
        if ((h.flags & kLayoutFlags) != (definition->flags & kLayoutFlags)) return fail();
        // The value that tells kinds apart (a rich-text object's, for one) is its definition's.
        if (h.definitionValue != definition->value) return fail();
        step(kPositionReadError);
        if (h.layer < 0 || size_t(h.layer) >= std::max<size_t>(s_->frame->layers.size(), 1)) return fail();
        if (!HeaderFits(h)) return fail();

        // The current-loop list is read over: the object's list starts empty.
        const uint16_t loopBytes = r_.u16();
        if (!r_.ok() || loopBytes % 4 != 0 || !r_.skip(loopBytes)) return fail();

        if (h.flags & ObjectFlags::kMotion) {
            FixedBlock(in_, kMotionBlockSize, [&](auto& io) { MotionFields(io, o->motion); });
            if (!MotionFits(o->motion)) return fail();
        } else {
            o->motion = MotionImage{};
        }
        if (h.flags & ObjectFlags::kMovement) {
            o->movementAt = r_.position();
            MovementBlock& movement = movement_;
            ReadMovementRecord(in_, o->motion.movementType, &movement);
            if (!r_.ok() || !MovementFits(movement) || !typeDataFits(o->motion.movementType, movement))
                return fail();
            // A path is the definition's own: where it lies, its nodes, and the names it keeps.
            if (o->motion.movementType == MovementType::kPath) {
                const movement::PathData& d = movement::Data<movement::PathData>(&movement);
                if (!SavedPathFits(o->source.properties, movement.movementIndex, d.header, d.nodeCount,
                                   d.reachedName, d.stopName))
                    return fail();
            }
            if (o->motion.movementType == MovementType::kPlugin) {
                in_.u32(o->movementDataSize);
                o->movementDataAt = r_.position();
                if (!r_.ok() || !r_.skip(o->movementDataSize)) return fail();
            }
        }
        if (h.flags & ObjectFlags::kAnimation) {
            // The records' places are not in the file: they are the ones found here.
            AnimationBlock& b = o->animation.block;
            b.currentAnimationRecord = b.currentDirectionRecord = nullptr;
            FixedBlock(in_, kAnimationBlockSize, [&](auto& io) { AnimationFields(io, o->animation); });
            if (!animationFits(o->animation, o->source, &o->animationRecord, &o->directionRecord))
                return fail();
        } else {
            o->animation = AnimationImage{};
        }
        if (h.flags & ObjectFlags::kSprite) {
            FixedBlock(in_, kSpriteBlockSize, [&](auto& io) { SpriteFields(io, o->sprite); });
            // A flash counts down from its interval by the loops' durations.
            if (o->sprite.flashInterval < 0 || o->sprite.flashCountdown < 0) return fail();
        } else {
            o->sprite = SpriteBlock{};
        }
        if (h.flags & ObjectFlags::kAlterableData) {
            o->alterablesAt = r_.position();
            if (!ReadAlterables(r_, nullptr, frameCopy_)) return fail();
        }
        if (!r_.ok()) return fail();
        if (!KindKeepsData(o->source.kind)) return true;
        o->kindAt = int32_t(image->kinds.size());
        KindImage& kind = image->kinds.emplace_back();
        if (int code = KindSerialiserOf(o->source.kind).read(in_, s_->app, o->source.kind, &kind)) {
            step(code);
            return fail();
        }
        if (!r_.ok()) return fail();
        if (kind.extensionHasData) o->pluginDataAt = r_.position() - kind.extensionDataSize;
        return true;
    }

    // What an object's definition gives the checks: its object-info entry, its flags and its
    // kind-telling value. Null when it is none of the frame's.
    struct Definition {
        int16_t number = -1;
        const uint8_t* properties = nullptr;
        uint32_t propertiesSize = 0;
        int32_t entry = -1;
        uint32_t flags = 0;
        int32_t value = 0;
    };
    const Definition* definitionOf(const ObjectSource& source) {
        // Most objects are of the definition of the one before: the last found is kept.
        Definition& last = definition_;
        if (last.number >= 0 && last.number == source.definitionNumber && last.properties == source.properties &&
            last.propertiesSize == source.propertiesSize)
            return &last;
        last = Definition{};
        Definition d;
        // The definition must be one of the frame's (as creation links objects to its entry).
        for (int32_t e = 0; e < s_->objectInfoCount && s_->objectInfos[e].number != -1 && d.entry < 0; ++e)
            if (s_->objectInfos[e].number == source.definitionNumber) d.entry = e;
        if (d.entry < 0) return nullptr;
        d.flags = PropertyU32(source.properties, source.propertiesSize, ObjectProperty::kObjectFlags);
        d.value = int32_t(PropertyU32(source.properties, source.propertiesSize, ObjectProperty::kDefinitionValue));
        d.number = source.definitionNumber, d.properties = source.properties, d.propertiesSize = source.propertiesSize;
        last = d;
        return &last;
    }

    // Numbers in the type data: other objects' numbers inside the table, indexes inside their tables.
    // The animation's records must be the definition's, its frame numbers inside their direction,
    // its rates and counters within what the definition's records give.
    bool animationFits(const AnimationImage& image, const ObjectSource& source, const uint8_t** animation,
                       const uint8_t** direction) {
        const AnimationBlock& b = image.block;
        // Objects of one definition most often show the same animation and direction as the one
        // before: the records last found are kept.
        Records& found = records_;
        if (!found.valid || found.properties != source.properties || found.size != source.propertiesSize ||
            found.animationOffset != image.animationOffset || found.directionOffset != image.directionOffset) {
            found = Records{};
            Records r;
            if (!AnimationRecordsAt(source.properties, source.propertiesSize, image.animationOffset,
                                    image.directionOffset, &r.animation, &r.direction, &r.frames))
                return false;
            r.properties = source.properties, r.size = source.propertiesSize;
            r.animationOffset = image.animationOffset, r.directionOffset = image.directionOffset;
            r.valid = true;
            found = r;
        }
        *animation = found.animation, *direction = found.direction;
        const int32_t frames = found.frames;
        if (*direction &&
            (b.frameIndex < 0 || b.frameIndex >= frames || b.frameCount < 0 || b.frameCount > frames ||
             b.loopBackFrame < 0 || b.loopBackFrame >= frames || b.forcedFrame > frames))
            return false;
        auto rate = [](int32_t v) { return Between(v, 0, 0xFF); };
        return Between(b.forcedDirection, 0, 32) && Between(b.forcedRate, 0, 101) && Between(b.frameCounter, 0, 100) &&
               b.forcedAnimation >= 0 && Between(b.forcedFrame, 0, 0x10000) && Between(b.frameIndex, 0, 0xFFFF) &&
               Between(b.frameCount, 0, 0xFFFF) && Between(b.loopBackFrame, 0, 0xFFFF) &&
               Between(b.currentDirection, -1, 31) && Between(b.lastOwnDirection, -1, 31) &&
               Between(b.lastSpeed, -1, kFastest) && rate(b.minimumRate) && rate(b.maximumRate) &&
               Within(b.rateRange, 0xFF) && rate(b.currentRate) && Between(b.loopsLeft, 0, 0x7FFF);
    }

    // Places and the quantities added to them within the farthest place, speeds within a
    // movement's (counters compared by difference and masks of bits take any value).
    bool typeDataFits(int32_t type, MovementBlock& b) {
        using namespace movement;
        auto number = [this](int32_t n) { return n >= -1 && n < s_->maxObjects; };
        auto far = [](std::initializer_list<int32_t> values) {
            return std::all_of(values.begin(), values.end(), [](int32_t v) { return Within(v, kFarthest); });
        };
        auto speed256 = [](int32_t v) { return Between(v, 0, kFastestStep); };
        switch (type) {
            case MovementType::kMouse: {
                const MouseData& d = Data<MouseData>(&b);
                return far({d.left, d.right, d.top, d.bottom, d.stillness}) && Between(d.lastSpeed, 0, kFastest);
            }
            case MovementType::kEightDirections: {
                const EightDirectionData& d = Data<EightDirectionData>(&b);
                return speed256(d.speed256) && far({d.bounceCount, d.kept});
            }
            case MovementType::kRaceCar: {
                const RaceCarData& d = Data<RaceCarData>(&b);
                return speed256(d.speed256) &&
                       far({d.rotationAccumulator, d.exactAngle, d.bounceCount, d.rotationSpeed, d.kept});
            }
            case MovementType::kBall: {
                const BallData& d = Data<BallData>(&b);
                return uint32_t(d.anglesIndex) < 3 && speed256(d.speed256) &&
                       far({d.randomizer, d.bounceFailed, d.antiLockReset, d.antiLockCounter});
            }
            case MovementType::kPath: {
                const PathData& d = Data<PathData>(&b);
                return d.nodeIndex >= 0 && uint32_t(d.nodeIndex) <= d.nodeCount &&
                       Between(d.pathSpeed, 0, kFastest) && Between(d.length, 0, kFarthest) && d.pause >= 0 &&
                       far({d.startX, d.startY, d.segmentStartX, d.segmentStartY, d.targetX, d.targetY, d.unitX,
                            d.unitY});
            }
            case MovementType::kPlatform: {
                const PlatformData& d = Data<PlatformData>(&b);
                return number(d.riddenNumber) &&
                       far({d.h, d.v, d.state, d.gravity, d.jumpStrength, d.jumpControl, d.horizontalLock,
                            d.sideBorder, d.feetX, d.feetY, d.stepHeight, d.riddenX, d.riddenY, d.startDirection});
            }
            case MovementType::kShot: return number(Data<ShotData>(&b).shooterNumber);
            default: return type >= MovementType::kNone && type < MovementType::kCount;
        }
    }

    FrameRunState* s_;
    ByteReader r_;
    PositionIn in_;
    int code_ = kPositionReadError;
    int error_ = 0;
    uint32_t expectedIdentifier_ = 0;
    bool frameCopy_;
    std::vector<bool> numbers_; // the object numbers given so far
    Definition definition_;     // the last definition found
    // The animation records last found, and what they were asked by.
    struct Records {
        bool valid = false;
        const uint8_t* properties = nullptr;
        uint32_t size = 0, animationOffset = 0, directionOffset = 0;
        const uint8_t *animation = nullptr, *direction = nullptr;
        int32_t frames = 0;
    } records_;
    // Each object's movement record is read here to be checked, over the last one's: the checks
    // look only at the fields its type reads, and a record cleared for every object cost more
    // than its reading.
    MovementBlock movement_{};
};

// ---- putting a checked image into the frame

// The key-pressed condition, whose group's first run word holds the loop it last looked.
constexpr int16_t kKeyboardKind = -6, kKeyPressedCondition = -1;

void ApplyFrameRun(FrameRunState* s, const FrameRunImage& r) {
    // The loop flags stay those the frame gave the rebuilt run state.
    s->playerCount = r.playerCount, s->mousePlayers = r.mousePlayers;
    s->scrollX = r.scrollX, s->scrollY = r.scrollY;
    s->loopCount = r.loopCount, s->frameMilliseconds = r.frameMilliseconds;
    s->frameStartTime = int32_t(PlTimeMs() + uint32_t(r.startMinusNow));
    s->controlMask = uint32_t(r.controlMask);
    // The creation counter and the seed are put back once the objects are made again.
    s->displayLeft = r.displayLeft, s->displayTop = r.displayTop;
    s->viewRight = r.viewRight, s->viewBottom = r.viewBottom;
    s->activityArea = r.activityArea, s->playArea = r.playArea;
    s->loopsToRun = r.loopsToRun, s->targetLoopCount = r.targetLoopCount, s->displayCount = r.displayCount;
    s->loopDurationSum = r.loopDurationSum;
    s->lastLoadLoop = r.loopCount;
}

void ApplyFrameData(AppRecord* app, FrameRunState* s, const PositionImage& image) {
    FrameDefinition* frame = s->frame;
    const FrameImage& f = image.frame;
    frame->scrollX = f.scrollX, frame->scrollY = f.scrollY;
    frame->layerScrollX = f.layerScrollX, frame->layerScrollY = f.layerScrollY;
    frame->header.width = f.width, frame->header.height = f.height;
    frame->virtualRect = f.virtualRect, frame->header.background = f.background;
    for (size_t i = 0; i < frame->layers.size() && i < image.layers.size(); ++i) {
        LayerRecord& layer = frame->layers[i];
        const LayerImage& l = image.layers[i];
        layer.offsetX = l.offsetX, layer.offsetY = l.offsetY;
        layer.pendingOffsetX = l.pendingOffsetX, layer.pendingOffsetY = l.pendingOffsetY;
        layer.current.flags = l.flags, layer.current.coefficientX = l.coefficientX;
        layer.current.coefficientY = l.coefficientY;
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (app->scores) app->scores[p] = image.scores[p];
        if (app->lives) app->lives[p] = image.lives[p];
    }
    AppRecord* values = GlobalValuesOwner(app);
    const size_t valueCount = std::max(values->values.size(), image.values.size());
    for (size_t i = 0; i < valueCount; ++i) {
        ValueRecord zero{};
        SetGlobalValue(app, int32_t(i), i < image.values.size() ? image.values[i] : zero);
    }
    AppRecord* strings = GlobalStringsOwner(app);
    const size_t stringCount = std::max(strings->strings.size(), image.strings.size());
    for (size_t i = 0; i < stringCount; ++i) {
        // A string saved empty leaves the application's one as it is.
        if (i >= image.strings.size()) SetGlobalString(app, int32_t(i), "");
        else if (!image.strings[i].empty()) SetGlobalString(app, int32_t(i), image.strings[i].c_str());
    }
}

// The movement record's common fields, read apart from its type data.
struct MovementCommonImage {
    int32_t acceleration, deceleration, stopped, accelerationStep, decelerationStep;
    int32_t interrupted, reversing, bounced, movementIndex;
};

bool ApplyMovement(ObjectHeader* o, const ObjectImage& image, std::span<const uint8_t> file) {
    MotionPart* m = MotionPartOf(o);
    MovementBlock* b = MovementBlockOf(o);
    if (!m || !b) return false;
    ByteReader record(file.subspan(image.movementAt, kMovementBlockSize));
    PositionIn recordIn(record);
    MovementCommonImage saved{};
    FixedBlock(recordIn, kMovementBlockSize - kMovementTypeBlockSize,
               [&](auto& io) { MovementFields(io, saved); });
    if (!recordIn.ok() || !recordIn.skip(kMovementTypeBlockSize)) return false;
    const int32_t index = image.motion.movementType == MovementType::kShot ? -1 : saved.movementIndex;
    if (index != b->movementIndex || m->movementType != image.motion.movementType) {
        FreeMovement(o);
        InitMovement(index, o, o->properties, nullptr);
    }
    if (m->movementType != image.motion.movementType) return false;
    if (m->movementType == MovementType::kPath) {
        // The path is the definition's: the file cannot move it elsewhere in the properties.
        // (The whole record is read again for it alone: most objects have no path.)
        using namespace movement;
        ByteReader again(file.subspan(image.movementAt, kMovementBlockSize));
        PositionIn againIn(again);
        MovementBlock stored{};
        ReadMovementRecord(againIn, MovementType::kPath, &stored);
        const PathData& fresh = Data<PathData>(b);
        const PathData& storedPath = Data<PathData>(&stored);
        if (!againIn.ok() || storedPath.header != fresh.header || storedPath.nodeCount != fresh.nodeCount)
            return false;
    }
    b->acceleration = saved.acceleration, b->deceleration = saved.deceleration, b->stopped = saved.stopped;
    b->accelerationStep = saved.accelerationStep, b->decelerationStep = saved.decelerationStep;
    b->interrupted = saved.interrupted, b->reversing = saved.reversing, b->bounced = saved.bounced;
    // The type data's fields go over the fresh record; what it holds besides them stays.
    ByteReader typeData(
        file.subspan(image.movementAt + kMovementBlockSize - kMovementTypeBlockSize, kMovementTypeBlockSize));
    PositionIn in(typeData);
    MovementTypeFields(in, m->movementType, *b);
    if (m->movementType == MovementType::kShot) {
        const movement::ShotData& shot = movement::Data<movement::ShotData>(b);
        if (shot.held && shot.shooterNumber >= 0) NoteHeldShot(o);
    }
    return in.ok();
}

bool ApplyAnimation(ObjectHeader* o, const ObjectImage& image) {
    AnimationBlock* b = AnimationBlockOf(o);
    MotionPart* m = MotionPartOf(o);
    if (!b || !m) return false;
    const uint8_t *animation = image.animationRecord, *direction = image.directionRecord;
    const AnimationBlock& saved = image.animation.block;
    // The object reads its properties by the size they give themselves, the check read them by
    // the definition's: the records found there, and the frames checked against them, hold for
    // the object only when the two agree.
    if (o->properties != image.source.properties ||
        PropertiesSizeOf(o->properties) != image.source.propertiesSize) {
        int32_t frames;
        if (!AnimationRecordsAt(o, image.animation.animationOffset, image.animation.directionOffset,
                                &animation, &direction, &frames))
            return false;
        if (direction && (saved.frameIndex < 0 || saved.frameIndex >= frames || saved.frameCount < 0 ||
                          saved.frameCount > frames || saved.loopBackFrame < 0 ||
                          saved.loopBackFrame >= frames || saved.forcedFrame > frames))
            return false;
    }
    // Straight into the object: a copy of the block on the stack first cost as much again.
    *b = saved;
    b->currentAnimationRecord = animation;
    b->currentDirectionRecord = direction;
    if (animation && direction) m->image = AnimationImageAt(direction, saved.frameIndex);
    return true;
}

// The display of an object made without one (all but those saved appearing, whose transition
// made theirs) is made now, from the saved state: the sprite at its saved depth, shown or hidden,
// with its effect; an object saved out of view waits without its sprite, as the display leaves
// it, until it comes back into the activity area.
bool ApplySprite(ObjectHeader* o, const ObjectImage& image, bool makeDisplay) {
    SpriteBlock* b = SpriteBlockOf(o);
    MotionPart* m = MotionPartOf(o);
    if (!b || !m) return false;
    const SpriteBlock& saved = image.sprite;
    b->flashInterval = saved.flashInterval, b->flashCountdown = saved.flashCountdown;
    b->inkParameter = saved.inkParameter, b->inkEffect = saved.inkEffect, b->effectParameter = saved.effectParameter;
    b->spriteFlags = (b->spriteFlags & ~kRestoredSpriteFlags) | (saved.spriteFlags & kRestoredSpriteFlags);
    b->spriteState = uint16_t((b->spriteState & ~kRestoredSpriteStates) | (saved.spriteState & kRestoredSpriteStates));
    b->zOrder = saved.zOrder;
    // Shown or hidden as saved, whatever the object's way of display; the flags a sprite made
    // again takes follow.
    const bool hidden = b->spriteState & SpriteState::kHidden;
    constexpr uint16_t kRestoredInitialFlags = uint16_t(kRestoredSpriteFlags & ~SpriteFlags::kHidden);
    b->initialSpriteFlags = uint16_t((b->initialSpriteFlags & ~kRestoredInitialFlags) |
                                     (saved.initialSpriteFlags & kRestoredInitialFlags));
    b->initialSpriteFlags = hidden ? uint16_t(b->initialSpriteFlags | SpriteFlags::kHidden)
                                   : uint16_t(b->initialSpriteFlags & ~SpriteFlags::kHidden);
    ZsWindow* window = o->frameRunState->frameWindowObject;
    if (makeDisplay) {
        CreateObjectSprite(o, nullptr);
        if (saved.spriteState & SpriteState::kCulled) {
            b->spriteState |= SpriteState::kCulled;
            if (m->sprite && window) ZsSpriteDeleteNow(window, m->sprite);
            m->sprite = nullptr;
        }
        return true;
    }
    if (m->sprite && window) {
        if (o->stateFlags & ObjectStateFlags::kLibrarySprite)
            ZsSpriteSetEffect(window, m->sprite, uint32_t(b->inkEffect), b->effectParameter);
        ZsSpriteShow(window, m->sprite, hidden ? 0 : 1);
    } else if (o->flags & ObjectFlags::kDisplayChain) {
        if (hidden && o->displayChainLink == kChainNone) {
            o->displayChainLink = kChainSkipped;
        } else if (!hidden && o->displayChainLink == kChainSkipped) {
            o->displayChainLink = kChainNone;
            AddToDisplayChain(o);
        }
    }
    return true;
}

// A transition running when saved runs again from its saved step; an object that was
// disappearing goes again at once.
void ApplyTransitions(ObjectHeader* o, const MotionImage& saved) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    if (saved.appearingStep > 0) {
        if (!m->appearingTransition) StartObjectTransition(o, 0);
        if (m->appearingTransition) SetObjectTransitionStep(m->appearingTransition, saved.appearingStep - 1);
    } else if (saved.disappearingStep > 0) {
        o->stateFlags |= ObjectStateFlags::kBeingDestroyed;
        if (!(o->flags & (ObjectFlags::kAnimation | ObjectFlags::kSprite))) {
            if (ObjectTableEntry* entry = ObjectEntryOf(o->frameRunState, o)) entry->loopRoutine = nullptr;
            MarkObjectForDestroy(o->frameRunState, o->number);
        } else {
            DestroyObjectAnimated(o);
        }
        if (m->disappearingTransition)
            SetObjectTransitionStep(m->disappearingTransition, saved.disappearingStep - 1);
    }
}

// 0, or the error: an object that cannot be made again is of another version of the application.
int ApplyObject(FrameRunState* s, const ObjectImage& image, const KindImage& kind, std::span<const uint8_t> file,
                bool frameCopy) {
    const ObjectHeaderImage& h = image.header;
    const bool motion = h.flags & ObjectFlags::kMotion;
    // An object that was not appearing is made without its definition's appearing transition.
    const bool appearing = h.stateFlags & ObjectStateFlags::kAppearing;
    const uint32_t definitionFlags = image.definitionFlags;
    const bool makeDisplay = !appearing && (h.flags & definitionFlags & ObjectFlags::kSprite);
    uint16_t flags = appearing ? 0 : uint16_t(kCreateWithoutAppearing | (makeDisplay ? kCreateWithoutDisplay : 0));
    // The saved animation block replaces the first animation step, when nothing reads that
    // step's work before it does: no create routine, no sprite made at creation, no plug-in
    // movement (whose start may animate).
    const ObjectKindRoutines* routines = ObjectKindRoutinesOf(image.source.kind);
    if (!appearing && (h.flags & ObjectFlags::kAnimation) && routines && !routines->create &&
        (makeDisplay || !(definitionFlags & ObjectFlags::kSprite)) &&
        !(motion && image.motion.movementType == MovementType::kPlugin))
        flags |= kCreateWithSavedAnimation;
    const int32_t n = CreateObjectFromSource(s, image.source, h.x, h.y, motion ? image.motion.direction : -1,
                                             flags, h.layer, h.number);
    ObjectHeader* o = n == h.number ? ObjectByNumber(s, n) : nullptr;
    if (!o) return kPositionOtherVersion;
    if ((o->flags & kLayoutFlags) != (h.flags & kLayoutFlags)) return kPositionReadError;
    o->creationId = h.creationId;
    o->xFraction = h.xFraction, o->x = h.x, o->yFraction = h.yFraction, o->y = h.y;
    o->hotSpotX = h.hotSpotX, o->hotSpotY = h.hotSpotY, o->width = h.width, o->height = h.height;
    o->rectangle = h.rectangle;
    o->flags = (o->flags & kLayoutFlags) | (h.flags & ~kLayoutFlags);
    o->stateFlags = uint16_t((o->stateFlags & kDisplayStateFlags) | (h.stateFlags & ~kDisplayStateFlags));
    o->definitionValue = h.definitionValue;
    if (MotionPart* m = MotionPartOf(o)) {
        const MotionImage& r = image.motion;
        m->controllingPlayer = r.controllingPlayer, m->movingState = r.movingState, m->image = r.image;
        m->scaleX = r.scaleX, m->scaleY = r.scaleY, m->angle = r.angle, m->direction = r.direction;
        m->speed = r.speed, m->minimumSpeed = r.minimumSpeed, m->maximumSpeed = r.maximumSpeed;
        m->previousX = r.previousX, m->previousY = r.previousY;
        m->previousImage = r.previousImage, m->previousAngle = r.previousAngle;
        m->directionAtLoopStart = r.directionAtLoopStart, m->previousRect = r.previousRect;
        m->changed = 1;
        if (r.movementWaitsDisappear) m->movementRoutine = WaitDisappearEnd;
        if (r.animationWait == 1) m->animationRoutine = WaitAppearEnd;
        if (r.animationWait == 2) m->animationRoutine = WaitDisappearEnd;
        // Made again, an object of a definition with an appearing animation waits for its end;
        // one saved after that end animates on.
        if (r.animationWait == 0 && (m->animationRoutine == WaitAppearEnd || m->animationRoutine == WaitDisappearEnd))
            m->animationRoutine = AnimationRoutine;
    }
    if ((h.flags & ObjectFlags::kMovement) && !ApplyMovement(o, image, file)) return kPositionReadError;
    if (MotionPart* m = MotionPartOf(o)) m->direction = image.motion.direction;
    if ((h.flags & ObjectFlags::kAnimation) && !ApplyAnimation(o, image)) return kPositionReadError;
    if ((h.flags & ObjectFlags::kSprite) && !ApplySprite(o, image, makeDisplay)) return kPositionReadError;
    if (h.flags & ObjectFlags::kAlterableData) {
        ByteReader alterables(file.subspan(image.alterablesAt));
        if (!ReadAlterables(alterables, o, frameCopy)) return kPositionReadError;
    }
    if (!KindSerialiserOf(o->kind).apply(o, kind)) return kPositionReadError;
    if (motion) ApplyTransitions(o, image.motion);
    return 0;
}

// The saved chains of the definitions: each listed object must be one of the entry's own, and
// together they must be all of them.
bool ApplyChains(FrameRunState* s, const PositionImage& image) {
    for (int32_t e = 0; e < s->objectInfoCount && size_t(e) < image.chains.size(); ++e) {
        const std::vector<uint16_t>& chain = image.chains[e];
        ObjectInfoEntry& entry = s->objectInfos[e];
        if (chain.empty()) continue;
        if (int32_t(chain.size()) != entry.objectCount) return false;
        // The headers were last touched as their objects were made, long out of the cache; a
        // step of these walks takes a few nanoseconds, a header some tens to come.
        constexpr size_t kAhead = 32;
        for (size_t i = 0; i < chain.size(); ++i) {
            if (i + kAhead < chain.size())
                if (ObjectHeader* ahead = ObjectByNumber(s, chain[i + kAhead])) __builtin_prefetch(ahead);
            ObjectHeader* o = ObjectByNumber(s, chain[i]);
            if (!o || o->objectInfo != &entry) return false;
        }
        int16_t previous = int16_t(0x8000 | e);
        entry.firstObject = int16_t(chain[0]);
        // A long chain's first headers have left the cache again by the time its last are checked.
        for (size_t i = 0; i < chain.size(); ++i) {
            if (i + kAhead < chain.size())
                if (ObjectHeader* ahead = ObjectByNumber(s, chain[i + kAhead])) __builtin_prefetch(ahead, 1);
            ObjectHeader* o = ObjectByNumber(s, chain[i]);
            o->previousOfDefinition = previous;
            o->nextOfDefinition = i + 1 < chain.size() ? int16_t(chain[i + 1]) : kNoObject;
            previous = int16_t(chain[i]);
        }
    }
    return true;
}

// The sprites come back at their saved depths, so that each layer is most often in its saved
// order already; a layer that is not is put in it.
void ApplyDisplayOrders(FrameRunState* s, const PositionImage& image) {
    ZsWindow* window = s->frameWindowObject;
    if (!window) return;
    auto spriteOf = [s](uint16_t n) {
        ObjectHeader* o = ObjectByNumber(s, n);
        MotionPart* m = o && SpriteBlockOf(o) ? MotionPartOf(o) : nullptr;
        return m ? m->sprite : nullptr;
    };
    for (size_t layer = 0; layer < image.displayOrders.size(); ++layer) {
        const std::vector<uint16_t>& order = image.displayOrders[layer];
        size_t i = 0;
        for (ZsSprite* sp = ZsWindowFirstSprite(window, int(layer), 0); sp && i <= order.size();
             sp = ZsWindowNextSprite(window, sp, 2)) {
            // A sprite of no saved object, or out of its place, ends the walk.
            if (i == order.size() || spriteOf(order[i]) != sp) {
                i = order.size() + 1;
                break;
            }
            ++i;
        }
        if (i == order.size()) continue;
        for (uint16_t n : order)
            if (ZsSprite* sprite = spriteOf(n)) ZsSpriteToFront(window, sprite);
    }
}

void ApplyGroups(FrameRunState* s, const PositionImage& image) {
    EventProgram& program = s->frame->events;
    if (!program.groups || !program.loaded) return;
    size_t i = 0;
    for (EventGroup* g = reinterpret_cast<EventGroup*>(program.groups); !IsProgramEnd(g) && i < image.groups.size();
         g = NextGroup(g), ++i) {
        const GroupImage& saved = image.groups[i];
        g->flags = saved.words[0], g->runWord1 = saved.words[1], g->runWord2 = saved.words[2];
        g->everyNextTime[0] = saved.words[3];
        EventElement* e = FirstElement(g);
        bool keyPressed = false;
        for (size_t k = 0; k < size_t(g->conditionCount) + g->actionCount; ++k, e = NextElement(e)) {
            e->flags = saved.elementFlags[2 * k], e->options = saved.elementFlags[2 * k + 1];
            if (k < g->conditionCount && e->kind == kKeyboardKind && e->number == kKeyPressedCondition)
                keyPressed = true;
        }
        // A key held while the position loads is no new press in the next loop.
        if (keyPressed) g->runWord1 = uint16_t(s->loopCount);
    }
}

// Bytes of the file from where the handle stands, read with one call into a block that is not
// cleared first.
struct FileBytes {
    std::unique_ptr<uint8_t, BlockDeleter> data;
    size_t size = 0;
    std::span<const uint8_t> span() const { return {data.get(), size}; }
};

// At most limit bytes from where the handle stands (the whole file when it holds no more); false
// when they cannot be read, or the file holds more and whole is asked.
bool ReadFileBytes(ZsInputFile file, int64_t limit, bool whole, FileBytes* bytes, int64_t* start) {
    *start = ZsFileTell(file);
    const int64_t size = ZsFileSize(file);
    if (*start < 0 || size < *start || (whole && size - *start > limit)) return false;
    bytes->size = size_t(std::min(size - *start, limit));
    uint8_t* block = nullptr;
    if (!AllocWithRetry(std::max<size_t>(bytes->size, 1), &block)) return false;
    bytes->data.reset(block);
    return (bytes->size == 0 || ZsFileRead(file, bytes->data.get(), bytes->size) == 0);
}

// The header, from the first bytes of the file alone: a file that is no position of this
// application and frame is refused before the rest of it is read. The handle is put back.
int CheckPositionHeader(FrameRunState* s, ZsInputFile file, uint32_t identifier, PositionImage* image) {
    FileBytes head;
    int64_t start = 0;
    const bool read = ReadFileBytes(file, kPositionHeaderLimit, false, &head, &start);
    if (start >= 0 && ZsFileSeek(file, start) != 0) return kPositionReadError;
    if (!read) return kPositionReadError;
    PositionParser parser(s, head.span());
    parser.expectIdentifier(identifier);
    return parser.header(image) ? 0 : parser.error();
}

// The name of the file to read: the pending name of the load action (inside the application's
// folder), the one remembered for this frame, or the open dialog's. False when cancelled.
bool AskOpenFileName(FrameRunState* s, std::string* path, uint32_t* identifier, bool* named) {
    AppRecord* app = s->app;
    *named = true;
    if (s->pendingPositionFile) {
        const std::string name = s->pendingPositionFile;
        std::free(s->pendingPositionFile);
        s->pendingPositionFile = nullptr;
        if (!name.empty()) {
            if (!ConfinedPositionPath(app, PlWithDefaultExtension(name, kPositionExtension), path)) path->clear();
            return true;
        }
    }
    // A position chosen in another frame for this one, kept by the application until now.
    if (app->positionWaiting) {
        *path = std::move(app->positionToRestore);
        *identifier = app->positionIdentifierToRestore;
        ForgetWaitingPosition(app);
        return true;
    }
    *named = false;
    PlFileDialogRequest request;
    request.filter = kPositionFilter;
    request.defaultExtension = kPositionExtension;
    request.owner = Shell().frameWindowHandle ? Shell().frameWindowHandle(app) : nullptr;
    PauseFrame(s);
    const bool chosen = PlAskFileName(request, path);
    ResumeFrame(s);
    return chosen;
}

struct OpenedPosition {
    ZsInputFile file = kZsNoFile;
    bool own = false;
    std::string path;
    uint32_t identifier = 0;
    ~OpenedPosition() {
        if (own) ZsFileClose(file);
    }
};

// 1 opened, 0 cancelled, -1 named but not readable.
int OpenPosition(FrameRunState* s, ZsInputFile given, OpenedPosition* opened) {
    opened->identifier = s->positionIdentifier;
    if (given != kZsNoFile) {
        opened->file = given;
        return 1;
    }
    bool named = false;
    if (!AskOpenFileName(s, &opened->path, &opened->identifier, &named)) return 0;
    opened->file = opened->path.empty() ? kZsNoFile : ZsFileOpen(opened->path, 0);
    opened->own = opened->file != kZsNoFile;
    return opened->own ? 1 : -1;
}

LoadOutcome Refuse(FrameRunState* s, int code) {
    ShowPositionMessage(s, PositionErrorMessage(code));
    return LoadOutcome::kUnchanged;
}

// Reads and checks a whole position against the playing frame; 0, or the error. Memory running
// short while the image grows refuses the file as one that cannot be read.
int ParsePosition(FrameRunState* s, std::span<const uint8_t> bytes, uint32_t identifier, bool toTheEnd,
                  PositionImage* image, size_t* end, bool frameCopy = false) {
    int error = kPositionReadError;
    const bool ran = TryWithRetry([&] {
        *image = PositionImage{};
        image->frameCopy = frameCopy;
        PositionParser parser(s, bytes, frameCopy);
        parser.expectIdentifier(identifier);
        if (!parser.header(image) || !parser.frameSections(image) || !parser.objects(image) ||
            !parser.tail(image) || (toTheEnd && !parser.atEnd())) {
            error = parser.error();
            return;
        }
        *end = parser.position();
        error = 0;
    });
    return ran ? error : kPositionReadError;
}

// Rebuilds the frame and puts a checked image into it; 0, or the error. The frame's run state is
// a new one afterwards (frame->runState, null when the rebuild failed).
int ApplyPosition(AppRecord* app, FrameDefinition* frame, PositionImage& image,
                  std::span<const uint8_t> bytes, ZsInputFile file, int64_t start) {
    // The frame's objects are freed and as many made again: they take each other's blocks.
    SpareBlocks spare;
    const auto restoring = RestoreOnExit(app->restoringPosition, app->spareBlocks);
    app->restoringPosition = true;
    app->spareBlocks = &spare;
    // A frame that cannot be rebuilt is refused as another frame would be.
    if (RebuildFrameWithoutObjects(app, frame) || !frame->runState) return kPositionOtherFrame;
    FrameRunState* s = frame->runState;
    // The rebuild marks the frame as making its first objects, as a frame start does; the saved
    // objects made, it is a playing frame again, whatever the load's outcome (an animation's end
    // is an event only once that mark is gone).
    const ScopeGuard playing([s] { s->loopFlags &= uint16_t(~FrameLoopFlags::kCreatingInitialObjects); });
    ApplyFrameRun(s, image.run);
    ApplyFrameData(app, s, image);
    static const KindImage kNoKindData;
    // The file's records of an object are read again as it is made, long after the check read
    // them: those of an object a few on are asked for meanwhile.
    constexpr size_t kRecordsAhead = 4; // objects ahead
    auto prefetch = [bytes](size_t at, size_t size) {
        if (at == 0 || at >= bytes.size()) return;
        const size_t end = std::min(bytes.size(), at + size);
        for (size_t line = at; line < end; line += 64) __builtin_prefetch(bytes.data() + line);
        __builtin_prefetch(bytes.data() + end - 1);
    };
    // The images themselves were written by the check long before; those further on are asked
    // for, to be there when their records' places are read.
    constexpr size_t kImagesAhead = 2 * kRecordsAhead;
    for (size_t i = 0; i < image.objects.size(); ++i) {
        ObjectImage& o = image.objects[i];
        if (i + kImagesAhead < image.objects.size()) {
            const char* next = reinterpret_cast<const char*>(&image.objects[i + kImagesAhead]);
            for (size_t line = 0; line < sizeof(ObjectImage); line += 64) __builtin_prefetch(next + line);
            __builtin_prefetch(next + sizeof(ObjectImage) - 1);
        }
        if (i + kRecordsAhead < image.objects.size()) {
            const ObjectImage& ahead = image.objects[i + kRecordsAhead];
            prefetch(ahead.movementAt, kMovementBlockSize);
            prefetch(ahead.alterablesAt, kAlterableValueCount * 6 + kAlterableStringCount * 2 + 4);
        }
        const KindImage& kind = o.kindAt >= 0 ? image.kinds[size_t(o.kindAt)] : kNoKindData;
        if (int error = ApplyObject(s, o, kind, bytes, image.frameCopy)) return error;
        if ((o.header.flags & ObjectFlags::kMovement) && o.motion.movementType == MovementType::kPlugin) {
            // The instance reads its own state from the file, and exactly that; an instance that
            // keeps none had none saved.
            ObjectHeader* object = ObjectByNumber(s, o.header.number);
            const int64_t at = start + int64_t(o.movementDataAt), end = at + int64_t(o.movementDataSize);
            const bool read = PluginKeepsState(object) ? ZsFileSeek(file, at) == 0 &&
                                                             PluginLoadState(object, file) && ZsFileTell(file) == end
                                                       : o.movementDataSize == 0;
            if (!read) return kPositionReadError;
        }
        if (o.pluginDataAt) {
            // The plug-in reads its own data from the file, and exactly that.
            ObjectHeader* object = ObjectByNumber(s, o.header.number);
            if (ZsFileSeek(file, start + int64_t(o.pluginDataAt)) != 0 ||
                !ExtensionLoadsData(app, object, file) ||
                ZsFileTell(file) != start + int64_t(o.pluginDataAt + kind.extensionDataSize))
                return kPositionReadError;
        }
    }
    // The objects made, what none took goes back to the heap for the rest of the load.
    app->spareBlocks = nullptr;
    spare.release();
    if (!ApplyChains(s, image)) return kPositionReadError;
    ApplyDisplayOrders(s, image);
    ReplaceGlobalObjectStore(app, std::move(image.store));
    ApplyGroups(s, image);
    // Re-creating the objects counted creations and may have drawn random numbers: both go back
    // to what they were when saved only now.
    s->creationCounter = image.run.creationCounter;
    s->randomSeed = image.run.randomSeed;
    return 0;
}

// The frame as it stands, saved aside in memory, so that a load whose plug-in refuses its data
// (known only once its object exists) can put the frame back.
class FrameCopy {
public:
    bool take(FrameRunState* s) {
        identifier_ = s->positionIdentifier;
        lastLoadLoop_ = s->lastLoadLoop, lastSaveLoop_ = s->minusThree;
        lastFrameTick_ = s->lastFrameTick;
        return WritePositionToMemory(s, &bytes_, true);
    }
    // Into the frame rebuilt by the failed load; false when the copy cannot go back in.
    bool putBack(AppRecord* app, FrameDefinition* frame) {
        FrameRunState* s = frame->runState;
        if (!s) return false;
        // The plug-ins read their own data back through a file over the copy.
        ZsMemoryFile memory;
        ZsMemoryFileInit(&memory);
        const ZsInputFile file = ZsMemoryFileOpen(&memory, bytes_.data(), bytes_.size());
        RecordPtr<PositionImage> image(NewWithRetry<PositionImage>());
        size_t end = 0;
        const bool back = file != kZsNoFile && image &&
                          ParsePosition(s, bytes_, identifier_, true, image.get(), &end, true) == 0 &&
                          ApplyPosition(app, frame, *image, bytes_, file, 0) == 0;
        ZsMemoryFileClose(&memory);
        if (back) {
            s = frame->runState;
            s->positionIdentifier = identifier_;
            s->lastLoadLoop = lastLoadLoop_, s->minusThree = lastSaveLoop_;
            s->lastFrameTick = lastFrameTick_; // the next loop comes when it would have
        }
        return back;
    }

private:
    ZsByteVector bytes_;
    uint32_t identifier_ = 0;
    int32_t lastLoadLoop_ = 0, lastSaveLoop_ = 0, lastFrameTick_ = 0;
};

LoadOutcome LoadOpened(FrameRunState* s, OpenedPosition& opened) {
    AppRecord* app = s->app;
    FrameDefinition* frame = s->frame;
    RecordPtr<PositionImage> image(NewWithRetry<PositionImage>());
    if (!image) return Refuse(s, kPositionReadError);
    if (int error = CheckPositionHeader(s, opened.file, opened.identifier, image.get()))
        return Refuse(s, error);
    FileBytes file;
    int64_t start = 0;
    if (!ReadFileBytes(opened.file, kMaxPositionFileSize, true, &file, &start))
        return Refuse(s, kPositionReadError);
    const std::span<const uint8_t> bytes = file.span();

    size_t end = 0;
    if (int error = ParsePosition(s, bytes, opened.identifier, opened.own, image.get(), &end))
        return Refuse(s, error);
    RecordPtr<FrameCopy> copy;
    if (image->pluginData) {
        copy.reset(NewWithRetry<FrameCopy>());
        if (!copy || !copy->take(s)) return Refuse(s, kPositionReadError);
    }

    // Checked: the frame is rebuilt and the saved state goes in.
    const int failure = ApplyPosition(app, frame, *image, bytes, opened.file, start);
    const bool restored = failure && copy && copy->putBack(app, frame);
    s = frame->runState;
    if (!failure && !opened.own) ZsFileSeek(opened.file, start + int64_t(end));
    if (s) {
        RedrawFrame(s, RedrawOption::kNoRefresh | RedrawOption::kApplyScroll);
        if (Shell().captureMouse) Shell().captureMouse(s);
    }
    if (failure) {
        ShowPositionMessage(s, PositionErrorMessage(failure));
        return restored ? LoadOutcome::kUnchanged : LoadOutcome::kFailed;
    }
    return LoadOutcome::kLoaded;
}

} // namespace

LoadOutcome LoadPositionFile(FrameRunState* s, ZsInputFile file) {
    if (!s || !s->app || !s->frame) return LoadOutcome::kUnchanged;
    OpenedPosition opened;
    const int open = OpenPosition(s, file, &opened);
    if (open == 0) return LoadOutcome::kUnchanged;
    if (open < 0) return Refuse(s, kPositionReadError);
    return LoadOpened(s, opened);
}

int32_t AskPositionFile(FrameRunState* s) {
    if (!s || !s->app) return -1;
    OpenedPosition opened;
    const int open = OpenPosition(s, kZsNoFile, &opened);
    if (open == 0) return -1;
    if (open < 0) {
        Refuse(s, kPositionReadError);
        return -1;
    }
    PositionImage image;
    if (int error = CheckPositionHeader(s, opened.file, opened.identifier, &image)) {
        Refuse(s, error);
        return -1;
    }
    AppRecord* app = s->app;
    app->positionToRestore = std::move(opened.path);
    app->positionIdentifierToRestore = opened.identifier;
    app->positionWaiting = true;
    return image.frameNumber;
}

bool PositionWaiting(const AppRecord* app) {
    return app && app->positionWaiting;
}

void ForgetWaitingPosition(AppRecord* app) {
    if (!app) return;
    app->positionWaiting = false;
    std::string().swap(app->positionToRestore);
    app->positionIdentifierToRestore = 0;
}

LoadOutcome LoadWaitingPosition(FrameRunState* s) {
    if (!s || !PositionWaiting(s->app)) return LoadOutcome::kUnchanged;
    return LoadPositionFile(s, kZsNoFile);
}
