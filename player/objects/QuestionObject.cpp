/*
 * Shows a question box with answer buttons over the frame window, waits in a message loop of its
 * own, and turns the choice into events. HandleQuestionObject pauses the frame around RunQuestion,
 * which reads the entries from the object's definition, lays out and draws the box, lets Box::Run
 * follow the mouse, and puts the background back. Entry 0 is the question and the later ones are
 * the answers, so layout.answers[i] belongs to entries[i + 1]. ReadQuestionEntries refuses fewer
 * than two entries, and the code after it indexes entries 0 and 1 without a check.
 */
#include "player/objects/QuestionObject.h"

#include "base/ByteStream.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/DialogScript.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "player/display/CreateObject.h"
#include "player/display/FrameLayers.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/Selection.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsText.h"
#include "zrvs2/ZsWindowOverlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kLightGrey = 0xC0C0C0, kShadow = 0x808080, kWhite = 0xFFFFFF;
constexpr uint32_t kEntryHead = 8;      // font, flags, colour
constexpr uint32_t kBlockHead = 16;     // the offsets start here
constexpr uint32_t kCountAt = 12;       // i32 entry count
constexpr uint32_t kButtonTextFlags = kZsTextCentre | kZsTextVCentre | kZsTextSingleLine;
constexpr uint32_t kQuitCommand = 1008, kQuitCommandOther = 1009;

// ---- layout ----

struct Measure {
    // xWidth is the width of a single "X" in the font; the side paddings are made from it.
    int32_t width = 0, height = 0, xWidth = 0;
};
// Draws with the measure flag and no surface, so the call only fills in the rectangle. A failed
// call leaves its field at 0. An empty text still gives the height and xWidth, which LayOut uses
// to get the answers' padding.
Measure MeasureText(ZsTextFont* font, std::string_view text) {
    Measure m;
    ZsTextMetrics metrics;
    if (ZsTextFontGetMetrics(font, &metrics)) m.height = metrics.height;
    const uint32_t flags = kZsTextMeasure | kZsTextSingleLine | kZsTextNoPrefix;
    ZsRect r{0, 0, 0, 0};
    if (!text.empty() && ZsSurfaceDrawText(nullptr, text.data(), int(text.size()), &r, flags, 0, font, 0, 0))
        m.width = r.right - r.left;
    ZsRect x{0, 0, 0, 0};
    if (ZsSurfaceDrawText(nullptr, "X", 1, &x, flags, 0, font, 0, 0)) m.xWidth = x.right - x.left;
    return m;
}

ZsTextFont* EntryFont(FrameRunState* f, const QuestionEntry& entry) {
    ZsTextFont* font = entry.font ? ZsFontGetHandle(f->bank, entry.font) : nullptr;
    return font ? font : ZsTextSystemFont(); // a missing bank font gives the system's
}

// A width of 0 or less (not set) does not narrow the box.
bool Narrower(int32_t limit, int32_t width) {
    return limit > 0 && limit < width;
}

// Worked example: with an X of 8 and a text height of 16 in both fonts, the widest of two answers
// 100 and the question 120 wide, pad is 12, answerWidth 128, rowHeight 24 and gap 6. The question
// needs 148, the answers 128 + 24 + 4 = 156, so the box is 156 wide and 30 * 2 + 24 + 6 + 5 = 95
// high. The buttons start 33 and 63 below its top.
QuestionLayout LayOut(FrameRunState* f, ObjectHeader* o, const std::vector<QuestionEntry>& entries,
                      ZsTextFont* answerFont, ZsTextFont* questionFont) {
    const size_t n = entries.size();
    const int32_t pad = 3 * MeasureText(answerFont, "").xWidth / 2;
    int32_t answerWidth = 64, rowHeight = 4;
    for (size_t i = 1; i < n; ++i) {
        // An empty answer does not affect the sizes but still gets its row and button, as the
        // height and the loop below count all n - 1 answers.
        if (entries[i].text.empty()) continue;
        const Measure m = MeasureText(answerFont, entries[i].text);
        answerWidth = std::max(answerWidth, m.width + 2 * pad + 4);
        rowHeight = std::max(rowHeight, 3 * m.height / 2);
    }
    const int32_t gap = std::max(rowHeight / 4, 2);
    const Measure q = MeasureText(questionFont, entries[0].text);
    const int32_t qpad = 3 * q.xWidth / 2;
    const int32_t qh = 3 * q.height / 2;
    const int32_t qw = q.width + 2 * qpad + 4;

    int32_t c = std::max(answerWidth + 2 * pad + 4, qw);
    // From frame coordinates to the window's, by taking off the scrolled display origin; y is
    // treated alike below.
    int32_t x = o->x - f->displayLeft;
    const int32_t windowWidth = f->app ? f->app->header.windowWidth : 0;
    const int32_t frameWidth = f->frame ? f->frame->header.width : 0;
    if (Narrower(windowWidth, c)) {
        // Half of the width cut off is added on the left, so the box keeps its centre: 800 cut to
        // 640 moves x by 80, and x + 400 stays the middle.
        x += (c - windowWidth) / 2;
        c = windowWidth;
    } else if (Narrower(frameWidth, c)) {
        x += (c - frameWidth) / 2;
        c = frameWidth;
    }
    // The smaller of the widths that are set; INT32_MAX stands for no limit.
    int32_t fits = windowWidth > 0 ? windowWidth : INT32_MAX;
    if (frameWidth > 0) fits = std::min(fits, frameWidth);

    const int32_t y = o->y - f->displayTop;
    const int32_t h = (rowHeight + gap) * int32_t(n - 1) + qh + gap + 5;
    QuestionLayout layout;
    layout.box = {x, y, x + c, y + h};
    layout.questionText = {x + 2, y + 2, x + c - 2, y + 2 + qh};
    // A question wider than this is drawn from the left, so that its beginning shows; centred, it
    // would lose both ends.
    layout.questionCentred = qw <= fits;
    for (size_t i = 1; i < n; ++i) {
        const int32_t t = y + qh + gap + 3 + int32_t(i - 1) * (rowHeight + gap);
        layout.answers.push_back({x + pad + 2, t, x + c - pad - 2, t + rowHeight});
    }
    return layout;
}

// ---- drawing onto what the window shows ----

void HorizontalLine(ZsWindow* w, int32_t left, int32_t right, int32_t y, uint32_t colour) {
    // right is exclusive, but the fill takes the last pixel itself, hence right - 1. An empty span
    // is skipped, since its last pixel would lie before its first.
    if (right > left) ZsWindowFillRect(w, left, y, right - 1, y, colour);
}
void VerticalLine(ZsWindow* w, int32_t x, int32_t top, int32_t bottom, uint32_t colour) {
    if (bottom > top) ZsWindowFillRect(w, x, top, x, bottom - 1, colour);
}

// An outline with lines inside it: raised has white at the top and left and shadow at the bottom
// and right; pressed has shadow at the top and left and nothing opposite. The rectangle's right
// and bottom are exclusive, so the last row and column are at - 1.
void DrawBevel(ZsWindow* w, const ZsRect& r, bool pressed) {
    ZsWindowSetPen(w, 0);
    ZsWindowDrawRect(w, r.left, r.top, r.right - 1, r.bottom - 1);
    const uint32_t light = pressed ? kShadow : kWhite;
    HorizontalLine(w, r.left + 1, r.right - 1, r.top + 1, light);
    VerticalLine(w, r.left + 1, r.top + 1, r.bottom - 1, light);
    if (!pressed) {
        HorizontalLine(w, r.left + 1, r.right - 1, r.bottom - 2, kShadow);
        VerticalLine(w, r.right - 2, r.top + 1, r.bottom - 1, kShadow);
    }
    ZsWindowSetPen(w, 0);
}

void DrawText(ZsWindow* w, std::string_view text, ZsRect r, uint32_t flags, uint32_t colour, bool relief,
              ZsTextFont* font) {
    ZsSurface* s = ZsWindowGetSurface(w);
    if (!s || text.empty()) return;
    if (relief) {
        // The white copy lies two pixels right and down, and is drawn first so that the coloured
        // text covers it where they overlap.
        ZsRect white{r.left + 2, r.top + 2, r.right + 2, r.bottom + 2};
        ZsSurfaceDrawText(s, text.data(), int(text.size()), &white, flags, kWhite, font, 0, 0);
    }
    ZsSurfaceDrawText(s, text.data(), int(text.size()), &r, flags, colour, font, 0, 0);
}

struct ButtonStyle {
    uint32_t colour;
    bool relief;
    ZsTextFont* font;
};

void DrawAnswerButton(ZsWindow* w, std::string_view text, const ZsRect& r, const ButtonStyle& style,
                      bool pressed) {
    // The fill wipes the earlier state, so the same button can be drawn again in place when it is
    // pressed or let go.
    ZsWindowFillRect(w, r.left, r.top, r.right - 1, r.bottom - 1, kLightGrey);
    DrawBevel(w, r, pressed);
    // Only the left and top edges move, so the centred text moves by half the shift: in a button
    // 100 wide the middle goes from 49 to 50.
    const int32_t shift = pressed ? 2 : 0;
    DrawText(w, text, {r.left + 2 + shift, r.top + 2 + shift, r.right - 4, r.bottom - 4}, kButtonTextFlags,
             style.colour, style.relief, style.font);
}

void DrawBox(ZsWindow* w, const QuestionLayout& layout, const std::vector<QuestionEntry>& entries,
             ZsTextFont* questionFont, const ButtonStyle& answers) {
    const ZsRect& b = layout.box;
    ZsWindowFillRect(w, b.left, b.top, b.right - 1, b.bottom - 1, kLightGrey);
    DrawBevel(w, b, false);
    const QuestionEntry& q = entries[0];
    const uint32_t flags = kZsTextSingleLine | kZsTextVCentre | (layout.questionCentred ? uint32_t(kZsTextCentre) : 0u);
    DrawText(w, q.text, layout.questionText, flags, q.colour, q.flags & QuestionFlags::kRelief, questionFont);
    const ZsRect& t = layout.questionText;
    // A two-pixel groove just below the question. LayOut's gap of at least 2 keeps it clear of the
    // first button: the white line is at y + qh + 3 and the button starts at y + qh + 5 or lower.
    HorizontalLine(w, t.left, t.right, t.bottom, kShadow);
    HorizontalLine(w, t.left, t.right, t.bottom + 1, kWhite);
    for (size_t i = 0; i < layout.answers.size(); ++i)
        DrawAnswerButton(w, entries[i + 1].text, layout.answers[i], answers, false);
}

// ---- the modal loop ----

bool Inside(const ZsRect& r, PlPoint p) {
    // Left and top belong to the rectangle, right and bottom do not, which matches the pixels the
    // drawing fills.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The point of a mouse message in the frame window's client area.
PlPoint FramePoint(const PlMsg& msg, PlWindow* frame) {
    // The halves are read as signed: with the mouse captured, a point left of or above the window
    // is negative, and would otherwise become a large positive number.
    PlPoint p{PlSignedLowWord(uintptr_t(msg.lparam)), PlSignedHighWord(uintptr_t(msg.lparam))};
    // A message for another window carries that window's coordinates, so it goes through the
    // screen's. One without a window is taken as the frame's.
    if (msg.window && msg.window != frame && PlClientToScreen(msg.window, &p)) PlScreenToClient(frame, &p);
    return p;
}

// Answers count from 1, so that 0 can mean that no button is hit.
int AnswerAt(const QuestionLayout& layout, PlPoint p) {
    for (size_t i = 0; i < layout.answers.size(); ++i)
        if (Inside(layout.answers[i], p)) return int(i + 1);
    return 0;
}

// The question's loop ends once the player is closing or the frame has a request.
bool Ending(FrameRunState* f, PlWindow* frame) {
    const AppRecord* app = f->app;
    // Messages dispatched by the pump may destroy the window, so it is tested again on each round;
    // a null frame skips that test.
    return !app || app->stopped || g_player.quitPosted || f->loopRequest != 0 || (frame && !PlIsWindow(frame));
}

// Layout and entries are held by reference and must outlive the box; RunQuestion keeps both as
// locals for the whole call.
struct Box {
    FrameRunState* f;
    ZsWindow* w;
    PlWindow* frame;
    const QuestionLayout& layout;
    const std::vector<QuestionEntry>& entries;
    ButtonStyle style;

    // Draws one button and copies just its rectangle. The answer counts from 1 and is not checked,
    // so callers pass only what AnswerAt returned as a hit.
    void Button(int answer, bool pressed) {
        const ZsRect& r = layout.answers[size_t(answer - 1)];
        DrawAnswerButton(w, entries[size_t(answer)].text, r, style, pressed);
        ZsWindowCopyRect(w, &r);
    }

    // The capture a press takes goes however the question ends: by a release, a quit, or a
    // request of the frame.
    struct Capture {
        bool held = false;
        void Take(PlWindow* window) {
            if (!window) return;
            PlSetCapture(window);
            held = true;
        }
        void Release() {
            // Released only when taken here, so a capture that something else holds is left alone;
            // a second call does nothing.
            if (held) PlReleaseCapture();
            held = false;
        }
        ~Capture() { Release(); }
    };

    // A press and a release inside the same button choose it. Every other message (keys among
    // them) is dispatched as usual by the pump.
    int32_t Run() {
        int pressed = 0;
        Capture capture;
        while (!Ending(f, frame)) {
            PlMsg msg;
            PumpMessages(&msg, kPumpStopOnCommand | kPumpStopOnLeftDown | kPumpStopOnLeftUp);
            switch (msg.message) {
                case kPlMsgNull:
                    // Waiting keeps an idle loop from spinning. The end is tested again first,
                    // because what the pump has just dispatched may have ended the question, and
                    // then there is nothing to wait for.
                    if (!Ending(f, frame)) PlWaitMessage(50);
                    break;
                case kPlMsgCommand: {
                    // The pump has handed the command to its window already: quitting commands
                    // are under way there, and end the question without an answer.
                    const unsigned command = PlLowWord(msg.wparam);
                    if (command == kQuitCommand || command == kQuitCommandOther) return 0;
                    break;
                }
                case kPlMsgLButtonDown: {
                    const int at = AnswerAt(layout, FramePoint(msg, frame));
                    if (!at) break;
                    // A press can follow another whose release never arrived here; the earlier
                    // button is raised first, so no two stay down.
                    if (pressed && pressed != at) Button(pressed, false);
                    pressed = at;
                    Button(at, true);
                    capture.Take(frame);
                    break;
                }
                case kPlMsgLButtonUp: {
                    // A release without a press on a button, such as the end of a click begun
                    // before the box opened, chooses nothing.
                    if (!pressed) break;
                    capture.Release();
                    Button(pressed, false);
                    // Pressing answer 2 and releasing over 3 or outside raises 2 and chooses
                    // nothing; the loop goes on and the user can press again.
                    if (AnswerAt(layout, FramePoint(msg, frame)) == pressed) return pressed;
                    pressed = 0;
                    break;
                }
                default: break;
            }
        }
        return 0;
    }
};

// Runs without a person (headless, or with a dialog script): the script's next "question" line
// answers. "question <n>" clicks answer n in the box, "question none" closes it unanswered,
// "question wait" leaves it to input as a person would give it. Without a line nothing is chosen:
// the box has no default button. Answers -1 when the box is to wait for input.
int ScriptedAnswer(const std::vector<QuestionEntry>& entries) {
    // The entry's text is in code page 1252 and is converted to UTF-8 for the output.
    const std::string text = PlCp1252ToUtf8(std::string(entries[0].text));
    PlScriptLine line;
    if (!PlScriptTake("question", &line) || line.words.empty()) {
        std::fprintf(stderr, "question: %s: no answer\n", text.c_str());
        return 0;
    }
    const std::string& word = line.words[0];
    if (PlEqualsNoCase(word, "wait")) return -1;
    if (PlEqualsNoCase(word, "none")) return 0;
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    // Refuses a word without digits, one with something after them such as "2x", and numbers out
    // of range. The size includes the question, so three entries allow 1 and 2.
    if (end == word.c_str() || *end || n < 1 || n >= long(entries.size())) {
        PlScriptReport(line, "the question has no answer \"" + word + "\"; nothing is chosen");
        return 0;
    }
    std::fprintf(stderr, "question: %s: answer %ld\n", text.c_str(), n);
    return int(n);
}

void PostClick(PlWindow* frame, const ZsRect& r) {
    // The middle of the button in client coordinates. The messages are posted, not sent, so they
    // wait in the queue until Run pumps them, and a scripted answer passes the same hit test as a
    // real click.
    const PlLParam at = PlMakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PlPostMessage(frame, kPlMsgLButtonDown, kPlMouseFlagLeft, at);
    PlPostMessage(frame, kPlMsgLButtonUp, 0, at);
}

QuestionData* DataOf(ObjectHeader* o) {
    return static_cast<QuestionData*>(ObjectKindData(o));
}

// ---- kind routines ----

uint32_t QuestionDataSize(const uint8_t* properties, uint32_t size) {
    const uint32_t flags = PropertiesView(properties, size).objectFlags();
    // The size of the object's whole record: the blocks its flags ask for, with the question's
    // data among them.
    return PlaceObjectBlocks(flags, sizeof(QuestionData)).totalSize;
}

// ---- own routines ----

// The answer conditions hold only as the events the question queues.
int RightAnswerTriggered(FrameRunState*, EventCondition*, intptr_t) {
    // Serves both the right and the wrong condition: the event code already says which of the two
    // it is, so there is nothing left to compare.
    return 1;
}
int AnswerNumberTriggered(FrameRunState* f, EventCondition* c, intptr_t) {
    EventParameter* p = ParameterCount(c) > 0 ? FirstParameter(c) : nullptr;
    return ReadIntParameter(f, p) == int32_t(f->eventValue1) ? 1 : 0;
}

int32_t CreateQuestionAt(FrameRunState* f, EventAction* a, int16_t objectInfo) {
    EventParameter* p = ParameterAt(a, 0);
    ReadPosition at;
    // Without a usable position no object is created.
    if (!ReadPositionParameter(f, p, 0, &at)) return -1;
    const uint16_t item = ParameterU16(p, 22);
    // The question ignores its direction: none is given.
    return CreateFrameObject(f, item, objectInfo, at.x, at.y, -1, 0, LastFrameLayer(f), -1);
}

void CreateQuestionAction(FrameRunState* f, EventAction* a) {
    // A qualifier stands for several objects: each member gets a question of its own from the same
    // parameter, and an empty qualifier creates none.
    if (a->reference & kQualifierReference) {
        size_t count = 0;
        const QualifierPair* members = QualifierMembersOf(f, a->reference, &count);
        for (size_t i = 0; i < count; ++i) CreateQuestionAt(f, a, int16_t(members[i].number));
        return;
    }
    if (ObjectInfoEntry* entry = ObjectInfoAt(f, a->reference)) CreateQuestionAt(f, a, entry->number);
}

constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {QuestionConditions::kRightAnswer, {RightAnswerTriggered, ReturnZero}},
    {QuestionConditions::kWrongAnswer, {RightAnswerTriggered, ReturnZero}},
    {QuestionConditions::kAnswerNumber, {AnswerNumberTriggered, ReturnZero}},
};
// Condition numbers go down from -81 and action numbers up from 80; HandleQuestionObject queues
// its events with -81 to -83.
constexpr auto kQuestionConditions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kQuestion - 2].conditions>(kConditionRows, Descending(-81));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {{QuestionActions::kCreateAt, CreateQuestionAction}};
constexpr auto kQuestionActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kQuestion - 2].actions>(kActionRows, Ascending(80));

} // namespace

// All or nothing: out is cleared first and filled only once every entry has been read. The texts
// are views into properties, not copies, so properties must outlive the entries.
bool ReadQuestionEntries(const uint8_t* properties, uint32_t size, std::vector<QuestionEntry>* out) {
    out->clear();
    const PropertiesView p(properties, size);
    // Held in 64 bits, so that adding 32-bit offsets from the data cannot wrap round and pass the
    // range checks.
    const uint64_t block = p.u16(PropertiesField::kKindBlock);
    if (block == 0 || block + kBlockHead > p.size()) return false;
    const int32_t n = int32_t(p.u32(block + kCountAt));
    // At least a question and one answer; a negative count fails here too. The room is divided
    // rather than the count multiplied: 40 bytes after the head hold at most 10 offsets.
    if (n < 2 || uint64_t(n) > (p.size() - block - kBlockHead) / 4) return false;
    std::vector<QuestionEntry> entries;
    for (int32_t i = 0; i < n; ++i) {
        // Offsets count from the start of the block, not from the offset table.
        const uint64_t at = block + p.u32(block + kBlockHead + 4 * uint64_t(i));
        // With >= at least one byte is left after the head, enough for the terminator of an empty
        // text.
        if (at + kEntryHead >= p.size()) return false;
        const char* text = reinterpret_cast<const char*>(properties + at + kEntryHead);
        const size_t room = size_t(p.size() - at - kEntryHead);
        const void* zero = std::memchr(text, 0, room);
        if (!zero) return false; // a text that runs off the block
        entries.push_back({p.u16(at), p.u16(at + 2), p.u32(at + 4),
                           std::string_view(text, size_t(static_cast<const char*>(zero) - text))});
    }
    *out = std::move(entries);
    return true;
}

namespace {
// False without a run state, a definition or a readable block. The entries point into the
// definition's properties and are valid only as long as those are.
bool EntriesOf(ObjectHeader* o, std::vector<QuestionEntry>* entries) {
    FrameRunState* f = o->frameRunState;
    const ObjectDefinition* definition = f ? GetDefinition(f->app, uint16_t(o->definitionNumber)) : nullptr;
    return definition && ReadQuestionEntries(definition->properties, definition->propertiesSize, entries);
}
} // namespace

// The same layout as RunQuestion uses, without drawing anything; an empty one when the entries
// cannot be read.
QuestionLayout QuestionBoxLayout(ObjectHeader* o) {
    std::vector<QuestionEntry> entries;
    if (!EntriesOf(o, &entries)) return {};
    FrameRunState* f = o->frameRunState;
    return LayOut(f, o, entries, EntryFont(f, entries[1]), EntryFont(f, entries[0]));
}

// Returns 0 for no answer, else the answer's number from 1, with kRightAnswerBit added when that
// entry is marked right.
int32_t RunQuestion(ObjectHeader* o) {
    FrameRunState* f = o->frameRunState;
    std::vector<QuestionEntry> entries;
    if (!EntriesOf(o, &entries)) return 0;
    ZsWindow* w = f->frameWindowObject;
    // The last early return: from here on the window's DC is held, and an exit added below would
    // have to release it and put the background back.
    if (!w || !ZsWindowGetDc(w)) return 0;
    PlWindow* frame = ZsWindowGetHwnd(w);

    // The buttons take the first answer's font, colour and relief.
    const QuestionEntry& first = entries[1];
    const ButtonStyle style{first.colour, (first.flags & QuestionFlags::kRelief) != 0, EntryFont(f, first)};
    ZsTextFont* questionFont = EntryFont(f, entries[0]);
    const QuestionLayout layout = LayOut(f, o, entries, style.font, questionFont);
    if (QuestionData* data = DataOf(o)) {
        data->fullWidth = layout.box.right - layout.box.left;
        data->fullHeight = layout.box.bottom - layout.box.top;
    }
    // The saved background's record lives inside the object itself, so the object must not be
    // destroyed before the restore below. The assertion keeps the block within the room reserved
    // for it.
    auto* saved = reinterpret_cast<ZsBackgroundBlock*>(o->savedBackground);
    static_assert(sizeof(ZsBackgroundBlock) <= kSavedBackgroundSize);
    const ZsRect& b = layout.box;
    // Saved before anything is drawn; otherwise the restore would bring back the box.
    ZsBackgroundSave(w, saved, b.left, b.top, b.right, b.bottom);
    DrawBox(w, layout, entries, questionFont, style);
    ZsWindowCopyRect(w, &b);

    // -1 means still open. A script that chooses nothing sets 0 and skips the loop; a scripted
    // number only posts a click and leaves -1, so Run picks it up like a person's.
    int32_t answer = -1;
    if (PlIsHeadless() || PlScriptLoaded()) {
        const int scripted = ScriptedAnswer(entries);
        if (scripted == 0) answer = 0;
        if (scripted > 0 && frame) PostClick(frame, layout.answers[size_t(scripted - 1)]);
    }
    if (answer < 0) answer = Box{f, w, frame, layout, entries, style}.Run();

    // The restore needs the saved block, so it comes before the kill; the copy then covers the
    // same rectangle the box was shown in.
    ZsBackgroundRestore(w, saved);
    ZsBackgroundKill(saved);
    ZsWindowCopyRect(w, &b);
    ZsWindowReleaseDc(w);
    // Added last, because the plain number is needed as the index; 0 stays 0 and queues no events.
    if (answer > 0 && (entries[size_t(answer)].flags & QuestionFlags::kRightAnswer)) answer |= kRightAnswerBit;
    return answer;
}

intptr_t HandleQuestionObject(ObjectHeader* o) {
    FrameRunState* f = o->frameRunState;
    if (!f) return 0;
    g_eventHost.pauseFrame(f);
    const int32_t result = RunQuestion(o);
    g_eventHost.resumeFrame(f);
    if (result != 0) {
        constexpr int16_t kRight = -81, kWrong = -82, kNumber = -83;
        // The number event goes first and without the right-answer bit: a right answer 2 queues
        // -83 with the value 2, then -81.
        PushObjectEvent(f, o, MakeEventCode(ObjectKind::kQuestion, kNumber), result & ~kRightAnswerBit);
        const int16_t which = (result & kRightAnswerBit) ? kRight : kWrong;
        PushObjectEventWithId(f, o, MakeEventCode(ObjectKind::kQuestion, which), 0);
    }
    // Comes after the events, which are queued with the object, and is done for an unanswered
    // question too.
    DestroyObjectService(o, 0, 0);
    return 1; // asked once: the loop routine stops
}

const ObjectKindRoutines kQuestionKindRoutines = {
    QuestionDataSize, nullptr, nullptr, HandleQuestionObject, nullptr, nullptr,
};

const BuiltInKindRoutines kQuestionOwnRoutines = {
    {kQuestionConditions.data(), kQuestionActions.data(), nullptr, kBuiltInOwnCounts[ObjectKind::kQuestion - 2]},
    nullptr,
};
