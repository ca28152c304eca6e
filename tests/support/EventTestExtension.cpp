/*
 * Holds the condition, action and expression routines of an in-process test extension and packs
 * them into a run record. Some routines answer from or change an object's definitionValue, others
 * append a line to one shared journal, so a test can check which calls came, in what order and
 * with which arguments. The three tables tie a code to its routine by position, and
 * TestExtensionRecord hands their addresses and lengths to the caller.
 */
#include "tests/support/EventTestExtension.h"

#include "extension-interface/ObjectHeader.h"

#include <string>

namespace zrtest {

namespace {

std::string N(const ObjectHeader* object) {
    return object ? std::to_string(object->number) : "none";
}

intptr_t Value(ObjectHeader* object, intptr_t, intptr_t) {
    return object->definitionValue;
}
intptr_t AlwaysTrue(ObjectHeader* object, intptr_t, intptr_t) {
    TestExtensionJournal().push_back("cond " + N(object));
    return 1;
}
intptr_t HalfAsFloat(ObjectHeader* object, intptr_t, intptr_t) {
    // The flag marks the returned bits as a float; a definitionValue of 5 gives 2.5, where integer
    // division would give 2.
    object->stateFlags |= ObjectStateFlags::kFloatResult;
    return FloatToValue(float(object->definitionValue) / 2.0f);
}
intptr_t JournalArguments(ObjectHeader*, intptr_t a, intptr_t b) {
    TestExtensionJournal().push_back("args " + std::to_string(a) + " " + std::to_string(b));
    return 1;
}
intptr_t ValueIsOdd(ObjectHeader* object, intptr_t, intptr_t) {
    return object->definitionValue & 1;
}

intptr_t AddToValue(ObjectHeader* object, intptr_t a, intptr_t) {
    object->definitionValue += int32_t(a);
    TestExtensionJournal().push_back("add " + N(object) + " " + std::to_string(a));
    return 0;
}
intptr_t JournalPair(ObjectHeader* object, intptr_t a, intptr_t) {
    TestExtensionJournal().push_back("pair " + N(object) + " " + N(reinterpret_cast<ObjectHeader*>(a)));
    return 0;
}
intptr_t JournalValues(ObjectHeader* object, intptr_t a, intptr_t b) {
    TestExtensionJournal().push_back("values " + N(object) + " " + std::to_string(a) + " " +
                                     std::to_string(b));
    return 0;
}

intptr_t ValueExpression(ObjectHeader* object, intptr_t) {
    return object->definitionValue;
}
intptr_t HalfExpression(ObjectHeader* object, intptr_t) {
    object->stateFlags |= ObjectStateFlags::kFloatResult;
    return FloatToValue(float(object->definitionValue) / 2.0f);
}
intptr_t NameExpression(ObjectHeader* object, intptr_t) {
    // Static so that the returned pointer outlives the call; the next call rewrites the text, so a
    // caller that needs both names must copy the first.
    static std::string name;
    name = "object " + N(object);
    object->stateFlags |= ObjectStateFlags::kStringResult;
    return reinterpret_cast<intptr_t>(name.c_str());
}

const ConditionRoutine kConditions[] = {Value,      AlwaysTrue, HalfAsFloat, JournalArguments,
                                        ValueIsOdd, nullptr};
const ActionRoutine kActions[] = {AddToValue, JournalPair, JournalValues, nullptr};
const ExpressionRoutine kExpressions[] = {ValueExpression, HalfExpression, NameExpression, nullptr};

} // namespace

std::vector<std::string>& TestExtensionJournal() {
    static std::vector<std::string> journal;
    return journal;
}

ExtensionRunRecord TestExtensionRecord() {
    ExtensionRunRecord record{};
    record.info.conditions = kConditions;
    record.info.actions = kActions;
    record.info.expressions = kExpressions;
    // std::size counts the closing null too, so the counts are 6, 4 and 4, and the last code of
    // each table reaches a null routine.
    record.info.conditionCount = uint16_t(std::size(kConditions));
    record.info.actionCount = uint16_t(std::size(kActions));
    record.info.expressionCount = uint16_t(std::size(kExpressions));
    return record;
}

} // namespace zrtest
