#pragma once
// The blocks of a saved position, each one list of fields that both the writer and the reader
// walk: the writer with a PositionOut, the reader with a PositionIn over a zeroed copy that the
// loader checks before anything of it reaches the frame. No record is copied as memory and no
// reference is written; a block that is shorter in memory than in the file is padded with zeros.
#include "base/ByteStream.h"
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/ExtensionBasics.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/SpriteBlock.h"
#include "zrvs2/ZsMemoryWriteFile.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kPositionMagic[] = "ZRV2Position:";
inline constexpr size_t kPositionMagicSize = 13;
inline constexpr uint16_t kPositionVersion = 10;
inline constexpr uint16_t kPositionVersionMask = 0x7FFF;
inline constexpr uint16_t kNoMoreNumbers = 0xFFFF; // ends each list of a definition chain

inline constexpr size_t kFrameRunBlockSize = 104;
inline constexpr size_t kFrameBlockSize = 44;
inline constexpr size_t kLayerBlockSize = 28;
inline constexpr size_t kObjectHeaderBlockSize = 76;
inline constexpr size_t kMotionBlockSize = 92;
inline constexpr size_t kMovementBlockSize = 116;
inline constexpr size_t kMovementTypeBlockSize = 80;
inline constexpr size_t kAnimationBlockSize = 80;
inline constexpr size_t kSpriteBlockSize = 36;
inline constexpr size_t kKindBlockSize = 80;

// Writes fields in order into a byte vector that grows by doubling, so that a field costs a
// compare and a store: a large frame writes millions of them. Until finish() the vector may hold
// room past what is written, uncleared. A buffer that cannot grow fails the writer, and it stays failed.
class PositionOut {
public:
    explicit PositionOut(ZsByteVector& bytes) : bytes_(bytes) { adopt(bytes.size()); }
    bool ok() const { return ok_; }
    size_t position() const { return size_t(at_ - bytes_.data()); }
    void u8(const uint8_t& v) {
        if (uint8_t* p = grow(1)) *p = v;
    }
    void u16(const uint16_t& v) {
        if (uint8_t* p = grow(2)) byte_order::StoreU16(p, v);
    }
    void i16(const int16_t& v) { u16(uint16_t(v)); }
    void u32(const uint32_t& v) {
        if (uint8_t* p = grow(4)) byte_order::StoreU32(p, v);
    }
    void i32(const int32_t& v) { u32(uint32_t(v)); }
    void f32(const float& v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(const double& v) {
        if (uint8_t* p = grow(8)) byte_order::StoreU64(p, std::bit_cast<uint64_t>(v));
    }
    void zeros(size_t n) {
        if (uint8_t* p = grow(n)) std::memset(p, 0, n);
    }
    void bytes(const void* data, size_t n) {
        if (uint8_t* p = n ? grow(n) : nullptr) std::memcpy(p, data, n);
    }
    // A u16-counted text: the count includes the terminating zero, 0 = none.
    void text(std::string_view s) {
        if (s.empty()) {
            u16(0);
            return;
        }
        u16(uint16_t(s.size() + 1));
        bytes(s.data(), s.size());
        u8(0);
    }
    // Fills the rest of a block that started at `start` up to `size` bytes.
    void padTo(size_t start, size_t size) {
        if (position() - start < size) zeros(size - (position() - start));
    }
    // A u32 written before, filled in now (a count known only once what it counts is written).
    void patchU32(size_t at, uint32_t v) {
        if (at + 4 <= position()) byte_order::StoreU32(bytes_.data() + at, v);
    }
    // The vector holds exactly what is written, for another writer to go on at its end (through
    // a memory file); adopt() then takes what it holds up to `end` as written.
    void finish() {
        const size_t used = position();
        bytes_.resize(used);
        at_ = end_ = bytes_.data() + used;
    }
    void adopt(size_t end) {
        if (end > bytes_.size()) {
            ok_ = false;
            end = bytes_.size();
        }
        at_ = bytes_.data() + end;
        end_ = bytes_.data() + bytes_.size();
    }
    // Room for `n` more bytes ahead, so that an estimate of the whole grows the vector once.
    void reserve(size_t n) {
        if (size_t(end_ - at_) < n) expand(n);
    }
    // The next `n` bytes as they lie (the room ahead is not cleared), taken as written for the
    // caller to fill whole; null (and the writer failed) when they cannot be.
    uint8_t* room(size_t n) { return grow(n); }
    void fail() { ok_ = false; }

private:
    uint8_t* grow(size_t n) {
        if (size_t(end_ - at_) < n && !expand(n)) return nullptr;
        uint8_t* p = at_;
        at_ += n;
        return p;
    }
    [[gnu::noinline]] bool expand(size_t n) {
        if (!ok_) return false;
        const size_t used = position();
        try {
            ZsResizeBytes(bytes_, std::max({bytes_.size() * 2, used + n, size_t(4096)}));
        } catch (const std::bad_alloc&) {
            ok_ = false;
            return false;
        }
        at_ = bytes_.data() + used;
        end_ = bytes_.data() + bytes_.size();
        return true;
    }

    ZsByteVector& bytes_;
    uint8_t* at_ = nullptr;
    uint8_t* end_ = nullptr;
    bool ok_ = true;
};

// Reads fields in order; after the first short read every field reads 0 and ok() is false.
class PositionIn {
public:
    explicit PositionIn(ByteReader& r) : r_(r) {}
    bool ok() const { return r_.ok(); }
    size_t position() const { return r_.position(); }
    void u8(uint8_t& v) { v = r_.u8(); }
    void u16(uint16_t& v) { v = r_.u16(); }
    void i16(int16_t& v) { v = r_.i16(); }
    void u32(uint32_t& v) { v = r_.u32(); }
    void i32(int32_t& v) { v = r_.i32(); }
    void f32(float& v) { v = r_.f32(); }
    void f64(double& v) { v = r_.f64(); }
    void zeros(size_t n) { r_.skip(n); }
    bool skip(size_t n) { return r_.skip(n); }
    void padTo(size_t start, size_t size) {
        if (position() - start < size) r_.skip(size - (position() - start));
    }
    // The next `n` bytes taken whole, or null (nothing taken) when fewer remain.
    const uint8_t* block(size_t n) {
        if (r_.remaining() < n) return nullptr;
        return r_.view(n).data();
    }
    void fail() { r_.fail(); }
    // A u16-counted text; a text without its zero, or with one inside, fails the read.
    bool text(std::string* out) {
        out->clear();
        const uint16_t count = r_.u16();
        if (!r_.ok() || count == 0) return r_.ok();
        std::span<const uint8_t> body = r_.view(count);
        if (body.size() != count || body[count - 1] != 0) {
            r_.fail();
            return false;
        }
        out->assign(reinterpret_cast<const char*>(body.data()), count - 1);
        if (out->find('\0') != std::string::npos) r_.fail();
        return r_.ok();
    }

private:
    ByteReader& r_;
};

// ---- Frame-wide blocks.

// The frame run block's fields, taken from the run state and put back into it.
struct FrameRunImage {
    uint8_t playerCount, mousePlayers;
    uint16_t loopFlags;
    int32_t scrollX, scrollY, loopCount, frameMilliseconds, startMinusNow, controlMask;
    uint16_t creationCounter, randomSeed;
    int32_t displayLeft, displayTop, viewRight, viewBottom;
    ObjectRect activityArea, playArea;
    int32_t loopsToRun, targetLoopCount, displayCount, pendingScrollX, pendingScrollY, loopDurationSum;
};

template <class IO, class R> void RectFields(IO& io, R& r) {
    io.i32(r.left), io.i32(r.top), io.i32(r.right), io.i32(r.bottom);
}

template <class IO, class R> void FrameRunFields(IO& io, R& r) {
    io.u8(r.playerCount), io.u8(r.mousePlayers), io.u16(r.loopFlags);
    io.i32(r.scrollX), io.i32(r.scrollY), io.i32(r.loopCount), io.i32(r.frameMilliseconds);
    io.i32(r.startMinusNow), io.i32(r.controlMask);
    io.u16(r.creationCounter), io.u16(r.randomSeed);
    io.i32(r.displayLeft), io.i32(r.displayTop), io.i32(r.viewRight), io.i32(r.viewBottom);
    RectFields(io, r.activityArea), RectFields(io, r.playArea);
    io.i32(r.loopsToRun), io.i32(r.targetLoopCount), io.i32(r.displayCount);
    io.i32(r.pendingScrollX), io.i32(r.pendingScrollY), io.i32(r.loopDurationSum);
}

struct FrameImage {
    int32_t scrollX, scrollY, layerScrollX, layerScrollY, width, height;
    ObjectRect virtualRect;
    uint32_t background;
};

template <class IO, class R> void FrameFields(IO& io, R& r) {
    io.i32(r.scrollX), io.i32(r.scrollY), io.i32(r.layerScrollX), io.i32(r.layerScrollY);
    io.i32(r.width), io.i32(r.height);
    RectFields(io, r.virtualRect);
    io.u32(r.background);
}

struct LayerImage {
    int32_t offsetX, offsetY, pendingOffsetX, pendingOffsetY;
    uint32_t flags;
    float coefficientX, coefficientY;
};

template <class IO, class R> void LayerFields(IO& io, R& r) {
    io.i32(r.offsetX), io.i32(r.offsetY), io.i32(r.pendingOffsetX), io.i32(r.pendingOffsetY);
    io.u32(r.flags), io.f32(r.coefficientX), io.f32(r.coefficientY);
}

// ---- Object blocks.

struct ObjectHeaderImage {
    int16_t number, frameItem, definitionNumber;
    uint16_t creationId;
    int32_t xFraction, x, yFraction, y, hotSpotX, hotSpotY, width, height;
    ObjectRect rectangle;
    uint32_t flags;
    uint16_t stateFlags;
    int32_t layer, definitionValue;
};

template <class IO, class R> void ObjectHeaderFields(IO& io, R& r) {
    io.i16(r.number), io.i16(r.frameItem), io.i16(r.definitionNumber), io.u16(r.creationId);
    io.i32(r.xFraction), io.i32(r.x), io.i32(r.yFraction), io.i32(r.y);
    io.i32(r.hotSpotX), io.i32(r.hotSpotY), io.i32(r.width), io.i32(r.height);
    RectFields(io, r.rectangle);
    io.u32(r.flags), io.u16(r.stateFlags), io.zeros(2);
    io.i32(r.layer), io.i32(r.definitionValue), io.zeros(4);
}

// The motion record: the routines and transitions as codes, the rest as fields.
struct MotionImage {
    uint16_t movementWaitsDisappear; // 1: the movement routine waits for the disappearing animation
    uint16_t animationWait;          // 1 appearing, 2 disappearing, 0 other
    int32_t controllingPlayer, movementType, movingState, image;
    float scaleX, scaleY;
    int32_t angle, direction, speed, minimumSpeed, maximumSpeed;
    int32_t previousX, previousY, previousImage, previousAngle, directionAtLoopStart;
    ObjectRect previousRect;
    int32_t appearingStep, disappearingStep; // step + 1, 0 = none
};

template <class IO, class R> void MotionFields(IO& io, R& r) {
    io.u16(r.movementWaitsDisappear), io.u16(r.animationWait);
    io.i32(r.controllingPlayer), io.i32(r.movementType), io.i32(r.movingState), io.i32(r.image);
    io.f32(r.scaleX), io.f32(r.scaleY);
    io.i32(r.angle), io.i32(r.direction), io.i32(r.speed), io.i32(r.minimumSpeed), io.i32(r.maximumSpeed);
    io.i32(r.previousX), io.i32(r.previousY), io.i32(r.previousImage), io.i32(r.previousAngle);
    io.i32(r.directionAtLoopStart);
    RectFields(io, r.previousRect);
    io.i32(r.appearingStep), io.i32(r.disappearingStep);
}

// The movement record's common part (its type data follows, per type).
template <class IO, class R> void MovementFields(IO& io, R& r) {
    io.i32(r.acceleration), io.i32(r.deceleration), io.i32(r.stopped);
    io.i32(r.accelerationStep), io.i32(r.decelerationStep);
    uint16_t interrupted = uint16_t(r.interrupted);
    io.u16(interrupted), io.zeros(2);
    r.interrupted = interrupted;
    io.i32(r.reversing), io.i32(r.bounced), io.i32(r.movementIndex);
}

// The animation block with its two records as offsets (filled in by the caller).
struct AnimationImage {
    AnimationBlock block;
    uint32_t animationOffset, directionOffset;
};

template <class IO, class R> void AnimationFields(IO& io, R& r) {
    AnimationBlock& b = r.block;
    io.i32(b.forcedAnimation), io.i32(b.forcedDirection), io.i32(b.forcedRate), io.i32(b.hold);
    io.i32(b.currentAnimation), io.u32(r.animationOffset), io.i32(b.currentDirection);
    io.i32(b.lastOwnDirection), io.u32(r.directionOffset), io.i32(b.lastSpeed);
    io.i32(b.minimumRate), io.i32(b.maximumRate), io.i32(b.rateRange), io.i32(b.frameCounter);
    io.i32(b.currentRate), io.i32(b.loopsLeft), io.i32(b.loopBackFrame), io.i32(b.frameIndex);
    io.i32(b.frameCount), io.i32(b.forcedFrame);
}

template <class IO, class R> void SpriteFields(IO& io, R& r) {
    io.i32(r.flashInterval), io.i32(r.flashCountdown), io.i32(r.layer), io.i32(r.zOrder);
    io.u32(r.spriteFlags), io.i32(r.inkParameter), io.i32(r.inkEffect), io.i32(r.effectParameter);
    io.u16(r.spriteState), io.u16(r.initialSpriteFlags);
}

// Writes the fields of a block of fixed size into room taken for it whole, its zeros and padding
// included: the cursor stays in a register, where a store through the growing vector's bytes
// would have the writer's own cursor read again after each field. A field past the block fails
// the writer.
class BlockOut {
public:
    BlockOut(PositionOut& out, uint8_t* at, size_t size) : out_(out), start_(at), at_(at), end_(at + size) {}
    size_t position() const { return size_t(at_ - start_); }
    void u8(const uint8_t& v) {
        if (uint8_t* p = take(1)) *p = v;
    }
    void u16(const uint16_t& v) {
        if (uint8_t* p = take(2)) byte_order::StoreU16(p, v);
    }
    void i16(const int16_t& v) { u16(uint16_t(v)); }
    void u32(const uint32_t& v) {
        if (uint8_t* p = take(4)) byte_order::StoreU32(p, v);
    }
    void i32(const int32_t& v) { u32(uint32_t(v)); }
    void f32(const float& v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(const double& v) {
        if (uint8_t* p = take(8)) byte_order::StoreU64(p, std::bit_cast<uint64_t>(v));
    }
    void zeros(size_t n) {
        if (uint8_t* p = take(n)) std::memset(p, 0, n);
    }
    void padTo(size_t start, size_t size) {
        if (position() - start < size) zeros(size - (position() - start));
    }

private:
    uint8_t* take(size_t n) {
        if (size_t(end_ - at_) < n) {
            out_.fail();
            return nullptr;
        }
        uint8_t* p = at_;
        at_ += n;
        return p;
    }
    PositionOut& out_;
    uint8_t* start_;
    uint8_t* at_;
    uint8_t* end_;
};

// Reads the fields of a block of fixed size that the file holds whole: the cursor stays in a
// register and each field costs one compare, where the file's reader would be stored back after
// each. A field past the block fails the reader and reads 0.
class BlockIn {
public:
    BlockIn(PositionIn& in, const uint8_t* at, size_t size) : in_(in), start_(at), at_(at), end_(at + size) {}
    size_t position() const { return size_t(at_ - start_); }
    void u8(uint8_t& v) {
        const uint8_t* p = take(1);
        v = p ? *p : 0;
    }
    void u16(uint16_t& v) {
        const uint8_t* p = take(2);
        v = p ? byte_order::LoadU16(p) : 0;
    }
    void i16(int16_t& v) {
        uint16_t u;
        u16(u);
        v = int16_t(u);
    }
    void u32(uint32_t& v) {
        const uint8_t* p = take(4);
        v = p ? byte_order::LoadU32(p) : 0;
    }
    void i32(int32_t& v) {
        uint32_t u;
        u32(u);
        v = int32_t(u);
    }
    void f32(float& v) {
        uint32_t u;
        u32(u);
        v = std::bit_cast<float>(u);
    }
    void f64(double& v) {
        const uint8_t* p = take(8);
        v = std::bit_cast<double>(p ? byte_order::LoadU64(p) : uint64_t(0));
    }
    void zeros(size_t n) { take(n); }
    void padTo(size_t start, size_t size) {
        if (position() - start < size) take(size - (position() - start));
    }

private:
    const uint8_t* take(size_t n) {
        if (size_t(end_ - at_) < n) {
            in_.fail();
            at_ = end_;
            return nullptr;
        }
        const uint8_t* p = at_;
        at_ += n;
        return p;
    }
    PositionIn& in_;
    const uint8_t* start_;
    const uint8_t* at_;
    const uint8_t* end_;
};

// A block of fixed size in the file: its fields, then zeros up to the size. The walk is handed
// the reader or writer of the block's fields.
template <class IO, class Walk> void FixedBlock(IO& io, size_t size, Walk walk) {
    const size_t start = io.position();
    walk(io);
    io.padTo(start, size);
}
template <class Walk> void FixedBlock(PositionOut& out, size_t size, Walk walk) {
    if (uint8_t* room = out.room(size)) {
        BlockOut block(out, room, size);
        walk(block);
        block.padTo(0, size);
    }
}
// A block the file holds whole is read through a BlockIn, flattened so that its cursor stays in a
// register; a short one field by field, so that a short file reads what it always read.
template <class Walk> [[gnu::flatten]] void FixedBlock(PositionIn& in, size_t size, Walk walk) {
    if (const uint8_t* block = in.block(size)) {
        BlockIn fields(in, block, size);
        walk(fields);
        return;
    }
    const size_t start = in.position();
    walk(in);
    in.padTo(start, size);
}
template <class Walk> void FixedBlock(BlockOut& out, size_t size, Walk walk) {
    const size_t start = out.position();
    walk(out);
    out.padTo(start, size);
}
