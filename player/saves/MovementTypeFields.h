#pragma once
// The type data of each built-in movement in a saved position: 80 bytes of fields. References
// are numbers already (offsets into the properties, object numbers with their creation ids).
#include "player/movement/Movement.h"
#include "player/movement/MovementInternal.h"
#include "player/saves/PositionCodec.h"

template <class IO> void MovementTypeFields(IO& out, int32_t type, MovementBlock& block) {
    using namespace movement;
    FixedBlock(out, kMovementTypeBlockSize, [&](auto& io) {
        switch (type) {
            case MovementType::kMouse: {
                MouseData& d = Data<MouseData>(&block);
                io.i32(d.left), io.i32(d.right), io.i32(d.top), io.i32(d.bottom);
                io.i32(d.stillness), io.i32(d.lastSpeed), io.u8(d.options);
                break;
            }
            case MovementType::kEightDirections: {
                EightDirectionData& d = Data<EightDirectionData>(&block);
                io.i32(d.speed256), io.i32(d.bounceCount), io.i32(d.lastBounceLoop), io.i32(d.kept);
                io.u32(d.mask), io.u8(d.options);
                break;
            }
            case MovementType::kRaceCar: {
                RaceCarData& d = Data<RaceCarData>(&block);
                io.i32(d.speed256), io.i32(d.rotationAccumulator), io.i32(d.exactAngle);
                io.i32(d.directionMask), io.i32(d.reversingAllowed), io.i32(d.previousControls);
                io.i32(d.bounceCount), io.i32(d.lastBounceLoop), io.i32(d.rotationSpeed), io.i32(d.kept);
                io.u8(d.options);
                break;
            }
            case MovementType::kBall: {
                BallData& d = Data<BallData>(&block);
                io.i32(d.speed256), io.i32(d.randomizer), io.i32(d.anglesIndex), io.i32(d.directionMask);
                io.i32(d.lastBounceLoop), io.i32(d.bounceFailed), io.i32(d.antiLockReset);
                io.i32(d.antiLockCounter);
                break;
            }
            case MovementType::kPath: {
                // The loop, return and run-back bytes are the record's, which the loaded object's
                // movement reads again; the stop-at name stays set until replaced, so it is kept.
                PathData& d = Data<PathData>(&block);
                io.i32(d.startX), io.i32(d.startY), io.u32(d.header), io.u32(d.nodeCount);
                io.i32(d.nodeIndex), io.i32(d.reversed), io.u32(d.progress);
                io.i32(d.segmentStartX), io.i32(d.segmentStartY), io.i32(d.targetX), io.i32(d.targetY);
                io.i32(d.unitX), io.i32(d.unitY), io.i32(d.length), io.i32(d.pathSpeed), io.i32(d.pause);
                io.i32(d.nodeStamp), io.i32(d.endStamp), io.u32(d.reachedName), io.u32(d.stopName);
                break;
            }
            case MovementType::kPlatform: {
                PlatformData& d = Data<PlatformData>(&block);
                io.i32(d.h), io.i32(d.v), io.i32(d.state), io.i32(d.gravity), io.i32(d.jumpStrength);
                io.i32(d.jumpControl), io.i32(d.horizontalLock), io.i32(d.sideBorder);
                io.i32(d.feetX), io.i32(d.feetY), io.i32(d.stepHeight);
                // The platform ridden: its number + 1, 0 = none. Unsigned arithmetic: a file's
                // lowest integer reads as a number no frame holds, which the object check refuses.
                int32_t ridden = d.riddenNumber < 0 ? 0 : int32_t(uint32_t(d.riddenNumber) + 1u);
                io.i32(ridden);
                d.riddenNumber = int32_t(uint32_t(ridden) - 1u);
                io.u16(d.riddenCreationId), io.i32(d.riddenX), io.i32(d.riddenY), io.i32(d.startDirection);
                break;
            }
            case MovementType::kShot: {
                ShotData& d = Data<ShotData>(&block);
                io.i32(d.held), io.i32(d.shooterNumber), io.u16(d.shooterCreationId);
                break;
            }
            default: break; // static and plug-in movements keep nothing here
        }
    });
}
