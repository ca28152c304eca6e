#pragma once
// The plumbing every plug-in shares: how it answers the player's info and catalogue requests,
// where its data sits in an object's record, how it reads parameters and expression arguments,
// how it checks the object values it is handed, and the records of its authoring tables. A
// plug-in keeps only what is its own: its catalogue, its data, its routines.
#include "extension-interface/AceRegistry.h"
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/ParamReader.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zrkit {

// ---- The catalogue handed to the player

// The short words of catalogue declarations: the kinds of declared parameters (every expression
// argument is declared an object) and the flags of conditions and expressions.
namespace catalogue {
inline constexpr int16_t kObject = ParameterType::kObject;
inline constexpr int16_t kNumber = ParameterType::kExpression;
inline constexpr int16_t kText = ParameterType::kStringExpression;
inline constexpr int16_t kColour = ParameterType::kColour;
inline constexpr uint16_t kT = AceFlags::kTriggeredCondition;
inline constexpr uint16_t kC = AceFlags::kTestCondition;
inline constexpr uint16_t kO = AceFlags::kObjectTestCondition;
inline constexpr uint16_t kI = 0; // an integer expression
inline constexpr uint16_t kF = AceFlags::kFloatExpression;
} // namespace catalogue

// The three routine tables of a catalogue, each ended by a null entry; their lengths are the
// counts of the plug-in's description.
struct RoutineTables {
    const ConditionRoutine* conditions;
    const ActionRoutine* actions;
    const ExpressionRoutine* expressions;
};

// What a plug-in tells the player about itself, beyond its routines. Its counts are those of
// the catalogue stored applications were written against: a table of another length does not
// compile.
struct PluginDescription {
    uint32_t identifier; // FourCharCode
    intptr_t buildNumber; // GetInfos code 7
    uint32_t editDataSize;
    uint32_t editDataVersion;
    uint16_t conditionCount;
    uint16_t actionCount;
    uint16_t expressionCount;
    uint32_t runInfoFlags = 0x100;
    uint8_t hookPriority = 100;
};

// The routine tables built at compile time from a plug-in's declarations.
template <size_t C, size_t A, size_t E> struct AceTables {
    std::array<ConditionRoutine, C + 1> conditions;
    std::array<ActionRoutine, A + 1> actions;
    std::array<ExpressionRoutine, E + 1> expressions;

    constexpr RoutineTables View() const {
        return {conditions.data(), actions.data(), expressions.data()};
    }
};

// Evaluated while compiling: a declaration whose code strays from its position, or a table
// whose length is not the plug-in's count, stops the build here (see AceTableIsSound).
template <size_t C, size_t A, size_t E>
consteval AceTables<C, A, E> MakeAceTables(const PluginDescription& plugin,
                                           const AceDeclaration<ConditionRoutine> (&conditions)[C],
                                           const AceDeclaration<ActionRoutine> (&actions)[A],
                                           const AceDeclaration<ExpressionRoutine> (&expressions)[E]) {
    if (!AceTableIsSound(conditions, plugin.conditionCount)) throw "the conditions stray from their codes";
    if (!AceTableIsSound(actions, plugin.actionCount)) throw "the actions stray from their codes";
    if (!AceTableIsSound(expressions, plugin.expressionCount)) throw "the expressions stray from their codes";
    return {AceRoutineTable(conditions), AceRoutineTable(actions), AceRoutineTable(expressions)};
}

// GetInfos: the interface version, the flags the player checks, the build number; 0 for any
// other code.
intptr_t AnswerInfo(const PluginDescription& plugin, intptr_t code);

// GetRunObjectInfos: the record filled from the description and the tables; 0 without a record.
intptr_t AnswerRunInfo(const PluginDescription& plugin, const RoutineTables& routines, ExtensionRunInfo* info);

// ---- The plug-in's data in an object's record

// The kind's own data of the object, placed by its flags; null when the record is too small to
// hold a T there.
template <class T> T* KindDataOf(ObjectHeader* object) {
    if (!object) return nullptr;
    void* place = ObjectKindData(object);
    if (!place) return nullptr;
    const size_t offset = size_t(static_cast<uint8_t*>(place) - reinterpret_cast<uint8_t*>(object));
    if (offset + sizeof(T) > size_t(object->size)) return nullptr;
    return static_cast<T*>(place);
}

// ---- Parameters, events and results through the player's services

FrameRunState* FrameOf(const ObjectHeader* object);
// The next parameter of the running action or condition, converted as wanted (WantedType).
intptr_t ActionParameter(ObjectHeader* object, intptr_t wantedType);
// Raises a triggered condition of the object; its events have run when it returns.
void RaiseCondition(ObjectHeader* object, int32_t condition);
// An expression's float answer: the bits of the nearest 32-bit float, the object's float flag set.
intptr_t FloatResult(ObjectHeader* object, double value);

// Installs the first-argument fetch for one expression call and puts back the fetch that was
// there when the call ends: an expression nested in another's arguments starts afresh, and the
// outer one goes on where it stood.
class ExpressionArguments {
public:
    explicit ExpressionArguments(zrplugin::ParamReader* reader)
        : reader_(reader), saved_(reader->routine) {
        reader_->routine = zrplugin::ReadFirstParam;
    }
    ~ExpressionArguments() { reader_->routine = saved_; }
    ExpressionArguments(const ExpressionArguments&) = delete;
    ExpressionArguments& operator=(const ExpressionArguments&) = delete;

    intptr_t Next(intptr_t passThrough, intptr_t wantedType) {
        return reader_->routine(reader_, passThrough, wantedType);
    }

private:
    zrplugin::ParamReader* reader_;
    zrplugin::FetchRoutine saved_;
};

// ---- Object values handed over by an event program: any value may come, and none is
// dereferenced before the frame's own records vouch for it.

// The live object of the frame whose record is that value; null for any other value (the
// object table is searched for it).
ObjectHeader* LiveObject(const FrameRunState* frame, intptr_t value);
// The object parameter record a condition was handed as its first value: only the record the
// object's parameter cursor stands on (the player calls the routine with it there), and only
// when it is a whole record of the object type.
const EventParameter* ObjectParameterAt(const ObjectHeader* object, intptr_t value);
// The same for an object parameter a condition reads through the parameter service, which moves
// the cursor past what it reads: only the record the cursor stood on before the read.
const EventParameter* ReadObjectParameter(ObjectHeader* object);

// ---- The authoring tool's tables. Nothing in the player reads them.

// A property of the tool's sheet; a table ends with an all-zero record.
struct PropertyRecord {
    uint32_t id;
    const char* caption;
    const char* help;
    uint32_t type; // 14 group, 6 integer, 21 real, 10 check box
    uint32_t option;
    uint32_t parameter;
};

// A string of the plug-in's string table.
struct StringResource {
    uint32_t id;
    const char* text;
};

} // namespace zrkit
