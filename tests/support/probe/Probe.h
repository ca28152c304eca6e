#pragma once
// The probe plug-in, as its tests see it: a plug-in that writes one line to a journal for every
// call it receives, uses the player's services from its actions and expressions, and fails on
// request in each way the player's extension host must survive.
//
// The journal is the file named by ZR_PROBE_JOURNAL (appended to, one line per call: the entry
// point's name and its key arguments). Load-time failures are switched on by words in
// ZR_PROBE_SWITCHES; a definition's own failures by the switch word of its stored data.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace probe {

inline constexpr const char* kJournalVariable = "ZR_PROBE_JOURNAL";
inline constexpr const char* kSwitchesVariable = "ZR_PROBE_SWITCHES";
// With a priority (0 to 255) in ZR_PROBE_HOOK_PRIORITY, its WindowProc joins the frame's window
// hooks: it journals each command and scroll message it sees and answers them with the
// WindowHookResult in ZR_PROBE_HOOK_ANSWER (0 without), other messages with 0. Answering with
// the stored-result bit, it stores kHookResult in the frame's hook result first.
inline constexpr const char* kHookPriorityVariable = "ZR_PROBE_HOOK_PRIORITY";
inline constexpr const char* kHookAnswerVariable = "ZR_PROBE_HOOK_ANSWER";
inline constexpr int32_t kHookResult = 77;

// Words of ZR_PROBE_SWITCHES, separated by commas.
inline constexpr const char* kRefuseInitialize = "refuse-initialize"; // Initialize answers 1
inline constexpr const char* kRefuseRunInfo = "refuse-run-info";      // GetRunObjectInfos answers 0x10000
inline constexpr const char* kRefuseCreate = "refuse-create";        // CreateRunObject answers 1
// UnloadObject also journals how many images the library's bank holds.
inline constexpr const char* kJournalBank = "journal-bank";

// Stored data: the edit header (20 bytes), then a u32 switch word. The probe expects version 2;
// older data is upgraded to a 24-byte block with the switch word kept.
inline constexpr uint32_t kEditDataVersion = 2;
inline constexpr uint32_t kEditDataSize = 24;
inline constexpr uint32_t kIdentifier = 0x50524F42; // "PROB"
namespace Switch {
inline constexpr uint32_t kLyingUpgrade = 0x01; // the upgraded block's size field exceeds its allocation
inline constexpr uint32_t kTinyObject = 0x02;   // GetRunObjectDataSize answers less than a header
inline constexpr uint32_t kNoObject = 0x04;     // GetRunObjectDataSize answers 0
inline constexpr uint32_t kCreateFails = 0x08;  // CreateRunObject answers 1
inline constexpr uint32_t kShortUpgrade = 0x10; // the upgraded block's size field is below a header
inline constexpr uint32_t kStopHandling = 0x20; // HandleRunObject answers 1 (stop calling)
inline constexpr uint32_t kSized = 0x40;        // CreateRunObject gives the object a size of 8 x 8
} // namespace Switch

// Codes of its conditions, actions and expressions.
namespace Condition {
inline constexpr int kRaised = 0;       // triggered: true whenever it is raised
inline constexpr int kFirstNonZero = 1; // test: true when its one parameter is not 0
inline constexpr int kObjectRecord = 2; // test: journals the object parameter's record it reads
} // namespace Condition
namespace Action {
inline constexpr int kJournalValues = 0;  // journals the two values the player passed
inline constexpr int kReadParameters = 1; // reads three parameters through the parameter service
inline constexpr int kSetPosition = 2;
inline constexpr int kRequestRedraw = 3;
inline constexpr int kDestroy = 4;
inline constexpr int kRaise = 5; // raises its condition 0 through the trigger service
inline constexpr int kPush = 6;  // pushes its condition 0 to the end of the loop
// Journals the services record's windows and its answer for the effect name "xor", then asks
// for its object's changed routine and loop routine again (journalled when handled again).
inline constexpr int kReportServices = 7;
inline constexpr int kOpenDataFile = 8; // opens the file its string parameter names, then closes it
inline constexpr int kJournalObject = 9; // reads its object parameter and journals that object
inline constexpr int kLayoutDockedWindows = 10; // asks the general service to lay out the docked windows
} // namespace Action
namespace Expression {
inline constexpr int kSum = 0;  // two integer arguments
inline constexpr int kHalf = 1; // one float argument, a float result
inline constexpr int kName = 2; // no argument, the string "probe"
} // namespace Expression
inline constexpr uint16_t kConditionCount = 3, kActionCount = 11, kExpressionCount = 3;

// The journal's lines, in order (none when the file does not exist).
inline std::vector<std::string> ReadJournal(const std::string& nativePath) {
    std::vector<std::string> lines;
    std::ifstream in(nativePath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace probe
