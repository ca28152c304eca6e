// Loading the frame's event block: the records it holds, the checks that refuse malformed
// programs, and the walkers over parameters.
#include "player/events/EventProgram.h"
#include "tests/support/EventAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zrtest;

namespace {

// Runs one load in its constructor and keeps the result beside the program, so a test can look at
// both. The tests pass temporary byte vectors that are gone by the next statement, so the loaded
// program must hold its own copy of what it needs from the body.
struct Loaded {
    EventProgram program{};
    int result;
    explicit Loaded(const std::vector<uint8_t>& body) {
        result = LoadEventBlockFromBytes(program, body.data(), body.size());
    }
    // This also runs after refused loads, so FreeEventProgram has to accept a program whose groups
    // pointer is null.
    ~Loaded() { FreeEventProgram(program); }
};

// The smallest group the tests take as valid: one condition and one action. The value goes in as
// expression text, so groups built with different values differ in their bytes and a mixed-up
// order would show.
Group SimpleGroup(int16_t value = 1) {
    return Group().condition(Always()).action(SetGlobal(0, std::to_string(value)));
}

// Copies exactly four characters and leaves out the string's terminator; the text passed in must
// have at least four.
std::vector<uint8_t> Tag(const char* tag) {
    return std::vector<uint8_t>(tag, tag + 4);
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

TEST(EventProgram, HeaderFieldsAndQualifiers) {
    struct Case {
        int16_t stored;
        int32_t loaded;
    };
    // The stored limit is a signed word and 300 is the floor. 100 is raised to 300, 300 and 500
    // stay, and 0x8000 reads as -32768 and is raised too; read as unsigned it would be 32768 and
    // pass through.
    for (Case c : {Case{100, 300}, Case{500, 500}, Case{int16_t(0x8000), 300}, Case{300, 300}}) {
        EventProgramWriter writer;
        writer.maxObjects(c.stored).objectInfoCount(7).players(2).qualifier(3, 2).qualifier(5, 34).group(
            SimpleGroup());
        Loaded loaded(writer.bytes());
        ASSERT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.program.maxObjects, c.loaded) << c.stored;
        EXPECT_EQ(loaded.program.objectInfoCount, 7);
        EXPECT_EQ(loaded.program.playerCount, 2);
        // The count the writer puts in the header for kind -1. Conditions are numbered downwards
        // from -1, so 26 covers -1 to -26.
        EXPECT_EQ(loaded.program.conditionCounts[HeaderCountIndex(-1)], 26);
        ASSERT_EQ(loaded.program.qualifierCount, 2);
        // The writer was given 5; the stored id carries the top bit as well, 0x8000 | 5.
        EXPECT_EQ(loaded.program.qualifiers[1].id, 0x8005);
        EXPECT_EQ(loaded.program.qualifiers[1].kind, 34);
        // A qualifier's member list depends on a frame's object infos, which play no part in
        // loading, so the offset is still 0 here.
        EXPECT_EQ(loaded.program.qualifiers[1].listOffset, 0);
    }
}

TEST(EventProgram, GroupsFromSeveralRecordsEndWithOneMarker) {
    // Both programs hold the same three groups. One spreads them over several records and adds a
    // record with an unknown tag, which the loader must step over without failing or leaving a gap
    // in the groups.
    EventProgramWriter whole, split;
    for (auto* writer : {&whole, &split})
        writer->group(SimpleGroup(1)).group(SimpleGroup(2)).group(SimpleGroup(3));
    split.split(3).unknownRecord("XXYY");
    Loaded a(whole.bytes()), b(split.bytes());
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    // The sizes have to agree before the comparison below, which reads the same number of bytes
    // from both buffers.
    ASSERT_EQ(a.program.groupsSize, b.program.groupsSize);
    EXPECT_EQ(std::memcmp(a.program.groups, b.program.groups, a.program.groupsSize), 0);
    // The end marker follows the last group: size word 0, then 0xFFFF.
    const uint8_t* end = b.program.groups + b.program.groupsSize - 4;
    EXPECT_EQ(LoadU16(end), 0);
    EXPECT_EQ(LoadU16(end + 2), 0xFFFF);
    int groups = 0;
    // The end test comes before each step: the marker's size word is 0, so it gives no distance to
    // a next group.
    for (EventGroup* g = FirstGroup(b.program); !IsProgramEnd(g); g = NextGroup(g)) ++groups;
    EXPECT_EQ(groups, 3);
}

TEST(EventProgram, EmptyProgramsLoad) {
    // Size 0 and no groups; and an end without any size record.
    std::vector<uint8_t> sized = Tag("ERes");
    // A 32-bit size of 0, followed directly by the closing tag.
    Append(sized, {0, 0, 0, 0});
    Append(sized, Tag("<<ER"));
    for (const auto& body : {sized, Tag("<<ER")}) {
        Loaded loaded(body);
        ASSERT_EQ(loaded.result, 0);
        // Even without groups there is a buffer that holds the end marker, so code walking the
        // groups can start at the first one without a special case for an empty program.
        ASSERT_NE(FirstGroup(loaded.program), nullptr);
        EXPECT_TRUE(IsProgramEnd(FirstGroup(loaded.program)));
    }
}

TEST(EventProgram, StreamErrorsPassThrough) {
    EventProgramWriter writer;
    writer.group(SimpleGroup());
    std::vector<uint8_t> body = writer.bytes();
    // The cuts fall before the first byte, inside the first four-byte tag, after 20 bytes, just
    // before the closing tag and one byte short of its end.
    for (size_t keep : {size_t(0), size_t(3), size_t(20), body.size() - 4, body.size() - 1}) {
        Loaded loaded(std::vector<uint8_t>(body.begin(), body.begin() + long(keep)));
        EXPECT_EQ(loaded.result, 0x40000001) << keep;
        // With the later cuts the groups have already been read when the failure comes, so the
        // loader must drop them again and not leave a half-loaded program behind.
        EXPECT_EQ(loaded.program.groups, nullptr);
    }
    // Works on a copy of the writer, so the original keeps its closing tag. Complete groups are
    // not enough: without that tag the loader goes on reading and meets the end of the data.
    Loaded noEnd(EventProgramWriter(writer).withoutEnd().bytes());
    EXPECT_EQ(noEnd.result, 0x40000001);
}

TEST(EventProgram, MalformedProgramsAreRefused) {
    // Puts a good group first, so the faulty one is second and is found only if the checks go on
    // past the first group.
    auto withGroup = [](Group group) {
        EventProgramWriter writer;
        writer.group(SimpleGroup()).group(std::move(group));
        return writer;
    };
    // The added condition keeps the group itself acceptable; a group without conditions is refused
    // for that reason alone and would hide the fault in the action.
    auto withAction = [&](Element action) {
        return withGroup(Group().condition(Always()).action(std::move(action)));
    };
    // No action is needed here, since a group with conditions only is accepted.
    auto withCondition = [&](Element condition) {
        return withGroup(Group().condition(std::move(condition)));
    };
    Tokens noEnd;
    noEnd.integer(1);
    // A token that gives its own size as 0 would keep a walker that advances by size on the same
    // spot for good.
    Tokens zeroSize;
    zeroSize.sizedToken(-1, 0, 0, {1, 0, 0, 0}).end();
    Tokens oddOperator;
    oddOperator.integer(1).op(3).integer(2).end();
    // Size 6 has room for the token's header but not for the four value bytes that the constant
    // above carries.
    Tokens shortConstant;
    shortConstant.sizedToken(-1, 0, 6).end();
    Tokens badKind;
    badKind.token(-9, 0, {0, 0, 0, 0}).end();
    // The two letters have no zero byte after them, so reading them as a string would run on into
    // the next token.
    Tokens unterminatedText;
    unterminatedText.token(-1, 3, {'a', 'b'}).end();
    Tokens systemNumber;
    systemNumber.token(-1, 62).end();
    // Two bytes follow the token's header, fewer than an object reference takes.
    Tokens objectTooShort;
    objectTooShort.token(40, 80, {1, 0}).end();

    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    };
    // Several cases sit right at a limit: with 26 system conditions, -27 is the first number past
    // them. The text names the case when an expectation fails.
    std::vector<Case> cases = {
        {"groups larger than announced", EventProgramWriter().group(SimpleGroup()).announcedSize(10).bytes()},
        {"announced size beyond any program", EventProgramWriter().group(SimpleGroup()).announcedSize(0xFFFFFFFF).bytes()},
        {"a second header", [] {
             // The first block lacks its closing tag, so the loader is still reading when the
             // second block's header arrives.
             std::vector<uint8_t> body = EventProgramWriter().withoutEnd().bytes();
             Append(body, EventProgramWriter().bytes());
             return body;
         }()},
        {"groups before their size", [] {
             // A groups record with two bytes of data, but no size record before it to say how
             // much room the groups need.
             std::vector<uint8_t> body = Tag("ERev");
             Append(body, {2, 0, 0, 0, 0, 0});
             Append(body, Tag("<<ER"));
             return body;
         }()},
        {"positive group size", withGroup(SimpleGroup().size(20)).bytes()},
        {"odd group size", withGroup(SimpleGroup().size(-37)).bytes()},
        {"group past the end", withGroup(SimpleGroup().size(-2000)).bytes()},
        {"group without conditions", withGroup(Group().action(SetGlobal(0, "1"))).bytes()},
        {"counts that do not fill the group", withGroup(SimpleGroup().counts(1, 0)).bytes()},
        {"an action counted as a condition", withGroup(SimpleGroup().counts(2, 0)).bytes()},
        {"element size 0", withAction(SetGlobal(0, "1").size(0)).bytes()},
        {"odd element size", withAction(SetGlobal(0, "1").size(13)).bytes()},
        {"more parameters than the element holds", withAction(SetGlobal(0, "1").parameterCount(5)).bytes()},
        {"parameter size 0", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0).size(0))).bytes()},
        {"parameter past its element", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0).size(100))).bytes()},
        {"parameter type 0", withAction(SystemAction(SystemActions::kSetRandomSeed).param(RawParam(0, {0, 0}))).bytes()},
        {"object parameter too short", withAction(SystemAction(SystemActions::kSetRandomSeed).param(RawParam(ParameterType::kObject, {0, 0}))).bytes()},
        {"file name without its end", withAction(SystemAction(SystemActions::kSetRandomSeed).param(RawParam(ParameterType::kFileName, {'a', 'b'}))).bytes()},
        {"kind outside the tables", withCondition(Condition(-8, -1)).bytes()},
        {"kind above 127", withCondition(Condition(128, -1)).bytes()},
        {"system condition past its table", withCondition(SystemCondition(-27)).bytes()},
        {"system action past its table", withAction(SystemAction(27)).bytes()},
        {"timer action past its table", withAction(Action(ObjectKind::kTimer, TimerActions::kSetTimer + 1)).bytes()},
        {"question condition past its table", withCondition(Condition(4, -84, 1)).bytes()},
        {"score action past its table", withAction(Action(5, 80, 1)).bytes()},
        {"expression without its end", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(noEnd))).bytes()},
        {"token of size 0", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(zeroSize))).bytes()},
        {"operator 3", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(oddOperator))).bytes()},
        {"constant without its value", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(shortConstant))).bytes()},
        {"token kind -9", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(badKind))).bytes()},
        {"text without its end", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(unterminatedText))).bytes()},
        {"system expression 62", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(systemNumber))).bytes()},
        {"object token without its reference", withAction(SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(0)).param(Expr(objectTooShort))).bytes()},
        {"activation of a group that is no group start", [] {
             // The label resolves to a real group, but that group's condition is a plain Always
             // and not a group start.
             EventProgramWriter writer;
             writer.group(SimpleGroup().label("plain"));
             writer.group(Group().condition(Always()).action(SystemAction(SystemActions::kActivateGroup).param(GroupRef("plain"))));
             return writer.bytes();
         }()},
        {"activation offset inside a group", [] {
             // The offset is given as a raw number instead of through GroupRef, so it need not
             // fall on the start of a group.
             EventProgramWriter writer;
             writer.group(Group().condition(Always()).action(SystemAction(SystemActions::kDeactivateGroup).param(Long(-6))));
             return writer.bytes();
         }()},
        // Routines of object kinds read their parameters without looking for them.
        {"flash without its interval", withAction(Action(2, CommonActions::kFlash, 1)).bytes()},
        {"set ink effect without its effect", withAction(Action(2, CommonActions::kSetInkEffect, 1)).bytes()},
        {"move in front without the other object", withAction(Action(7, CommonActions::kMoveInFront, 1)).bytes()},
        {"an extension's common action without its parameter", withAction(Action(40, CommonActions::kSetTextColour, 1)).bytes()},
        {"paste into the background without its obstacle type", withAction(Action(2, 80, 1)).bytes()},
        {"add to the backdrops without its obstacle type", withAction(Action(2, 83, 1)).bytes()},
        {"compare an alterable value without its comparison", withCondition(Condition(2, CommonConditions::kCompareAlterableValue, 1).param(Short(0))).bytes()},
        {"group start without its word", withCondition(SystemCondition(SystemConditions::kGroupStart)).bytes()},
        {"program without its path's end", withAction(SystemAction(SystemActions::kExecuteProgram).param(RawParam(ParameterType::kProgram, std::vector<uint8_t>(270, 'a')))).bytes()},
    };
    // A fresh program is loaded for each case, and the checks do not stop the loop, so one run
    // reports every case that goes wrong.
    for (const Case& c : cases) {
        Loaded loaded(c.body);
        EXPECT_EQ(loaded.result, kEventFileError) << c.what;
        EXPECT_EQ(loaded.program.groups, nullptr) << c.what;
        EXPECT_EQ(loaded.program.loaded, 0) << c.what;
    }
}

TEST(EventProgram, WellFormedProgramsOfEveryParameterTypePass) {
    EventProgramWriter writer;
    // The GroupStart condition is what allows the activation in the next group to name "start"; a
    // label on an ordinary group is refused.
    writer.group(Group()
                     .label("start")
                     .condition(GroupStart())
                     .condition(SystemCondition(SystemConditions::kCompareGeneralValues)
                                    .param(Expr("1 + Len(\"abc\")"))
                                    .param(Compare(kEqual, "G#2"))));
    // Parameters of unrelated types are stacked on one extension action. The load accepts them
    // because it checks the form of each by its type, not whether this action has a use for it.
    writer.group(
        Group()
            .condition(Condition(2, -14, 1).param(ObjectParam(2, 2)))
            .condition(Condition(40, ExtensionConditionNumber(3), 5).param(CompareConstant(4, kGreater)))
            .action(Action(2, 4, 1)
                        .param(PositionParam(ParameterType::kPosition, 2, 2))
                        .param(PositionParam(ParameterType::kCreateFromItem, 0xFFFF, 0)))
            .action(Action(40, ExtensionActionNumber(1), 5)
                        .param(StringExpr("$40.80[5](\"x\", 2) + Str(3)"))
                        .param(StringCompare(kLess, "\"b\""))
                        .param(TimerParam(500))
                        .param(RunTimeWord(9))
                        .param(FrameFlagParam(1))
                        .param(DirectionMask(0xFF))
                        .param(ZoneParam(0, 0, 10, 10))
                        .param(FileNameParam(ParameterType::kFileNameAt2, "a.txt"))
                        .param(SoundParam(ParameterType::kSample6, 3)))
            .action(SystemAction(SystemActions::kActivateGroup).param(GroupRef("start")))
            .action(SystemAction(SystemActions::kExecuteProgram).param(ProgramParam(1, "prog", "-a \"b c\"")))
            .action(SystemAction(SystemActions::kSetGlobalValue)
                        .param(GlobalIndexExpr("2"))
                        .param(Expr("(1 + 2) * -3 pow 2"))));
    writer.group(Group().condition(GroupEnd()));
    Loaded loaded(writer.bytes());
    ASSERT_EQ(loaded.result, 0) << DisassembleEventGroups(writer.groupBytes().data(),
                                                          writer.groupBytes().size());
    EXPECT_EQ(loaded.program.loaded, 1);
}

TEST(EventProgram, FileNamesSoundsAndFrameFlags) {
    EventProgramWriter writer;
    // The action is just a carrier, since the walkers pick parameters by type. Type 41 holds
    // readable text too, but must not turn up among the file names.
    writer.group(
        Group()
            .condition(Always().param(FrameFlagParam(1)).param(FrameFlagParam(2)).param(FrameFlagParam(3)))
            .action(SystemAction(SystemActions::kSetRandomSeed)
                        .param(FileNameParam(ParameterType::kFileNameAt2, "one.wav"))
                        .param(FileNameParam(ParameterType::kFileName, "two.txt"))
                        .param(FileNameParam(ParameterType::kFileName63, "three.dat"))
                        .param(RawParam(41, {'n', 'o', 0, 0}))
                        .param(SoundParam(ParameterType::kSample6, 1))
                        .param(SoundParam(ParameterType::kSample35, 2))
                        .param(SoundParam(ParameterType::kMusic7, 3))
                        .param(SoundParam(ParameterType::kMusic36, 4))
                        .param(FileNameParam(ParameterType::kFileName,
                                             "much-longer-name-than-its-room-allows.txt"))));
    Loaded loaded(writer.bytes());
    ASSERT_EQ(loaded.result, 0);

    // Static because the callbacks are lambdas without captures, which can still reach static
    // locals. It is cleared before use since its contents outlive a single run of the test.
    static std::vector<std::string> seen;
    seen.clear();
    RemapEventFileNames(loaded.program, 7, [](intptr_t context, char* path) -> intptr_t {
        EXPECT_EQ(context, 7);
        seen.push_back(path);
        // Rewrites grow every path; only those that fit their parameter are written back.
        std::string grown = std::string("X:\\") + path;
        // The callback rewrites the path in place and makes it three characters longer: "one.wav"
        // becomes "X:\one.wav", 11 bytes with its terminator. The buffer it gets must therefore
        // have room beyond the stored name.
        std::strcpy(path, grown.c_str());
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"one.wav", "two.txt", "three.dat",
                                              "much-longer-name-than-its-room-allows.txt"}));
    // None of the grown paths fitted: a second pass sees them as stored, and shortens them.
    seen.clear();
    // "Z" fits wherever a name is stored, so this pass is written back, for the long name as well.
    RemapEventFileNames(loaded.program, 7, [](intptr_t, char* path) -> intptr_t {
        seen.push_back(path);
        std::strcpy(path, "Z");
        return 0;
    });
    EXPECT_EQ(seen.front(), "one.wav");
    seen.clear();
    // Changes nothing and records what the previous pass left in the parameters.
    RemapEventFileNames(loaded.program, 7, [](intptr_t, char* path) -> intptr_t {
        seen.push_back(path);
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<std::string>(4, "Z")));

    static std::vector<std::pair<uint16_t, intptr_t>> sounds;
    sounds.clear();
    // Both sample parameter types are reported as 2 and both music types as 3. The values 11 and
    // 22 must come back to the callback in the order they were passed.
    EnumEventSounds(
        loaded.program,
        [](uint16_t* item, intptr_t type, intptr_t a, intptr_t b) -> intptr_t {
            EXPECT_EQ(a, 11);
            EXPECT_EQ(b, 22);
            sounds.push_back({*item, type});
            return 0;
        },
        11, 22);
    EXPECT_EQ(sounds, (std::vector<std::pair<uint16_t, intptr_t>>{{1, 2}, {2, 2}, {3, 3}, {4, 3}}));

    ScanEventFrameFlags(loaded.program);
    // The flags are combined bit by bit: 1 | 2 | 3 is 3, where adding them would give 6.
    EXPECT_EQ(loaded.program.frameEventFlags, 3);
}

TEST(EventProgram, GroupActionsByIndex) {
    EventProgramWriter writer;
    // Two conditions stand before the actions, so index 0 is right only if the lookup skips both
    // of them first.
    writer.group(
        Group().condition(Always()).condition(Always()).action(SetGlobal(0, "1")).action(SetGlobal(1, "2")));
    Loaded loaded(writer.bytes());
    ASSERT_EQ(loaded.result, 0);
    EventGroup* group = FirstGroup(loaded.program);
    EventAction* first = GetGroupAction(group, 0);
    EventAction* second = GetGroupAction(group, 1);
    EXPECT_EQ(first->number, 3);
    // Elements store a positive size and follow one another without gaps, unlike groups, whose
    // size is stored as a negative number.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(second), reinterpret_cast<uint8_t*>(first) + first->size);
    // Past the last action: the address after it, which is the next group.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(GetGroupAction(group, 5)),
              reinterpret_cast<uint8_t*>(NextGroup(group)));
}
