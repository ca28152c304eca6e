// The input script: each entry becomes the input a real device gives, through the backend's
// input path, once the clock reaches its moment.
#include "platform/InputScript.h"

#include "platform/Input.h"
#include "platform/Internal.h"
#include "platform/Joystick.h"
#include "platform/Keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pl {
namespace {

// Plays a timed script of input. PlInputScriptAddText splits text into lines, ReadEntry makes an
// Entry of each, and Insert keeps them sorted by time in g_entries, with g_next marking the first
// one not yet played. CheckInputScript plays what is due through Play, which calls the same input
// functions a device's events use, while NextInputScriptWake tells when to look again. Playing a
// hold or a caption move puts its release back into the same list. SetInputScriptOrigin has to
// come before the text it applies to, because the origin is added as entries are read. SetJoystick
// fills the records that the PlJoystick functions read.
struct Entry {
    // Once in the list, a moment on the clock of Now(), with g_origin already added.
    uint64_t at = 0;
    enum Kind {
        kKey,
        kPointer,
        kButton,
        kClick,
        kWheel,
        kJoystick,
        kUnplug,
        kFocus,
        kMove,
        kRelease,
        kDrop,
        kText,
        kWait
    } kind = kKey;
    int code = 0;          // key: the virtual key; button: kPlKeyLButton ...; joystick: 0 to 3
    int action = 0;        // key and button: what happens (Action)
    int x = 0, y = 0;      // pointer, click, joystick
    uint32_t buttons = 0;  // joystick
    int notches = 0;       // wheel
    bool gained = false;   // focus
    uint64_t duration = 0; // key hold, caption move
    std::vector<std::string> names; // drop; wait: the file
};
// For a key, kHold is played as a down and a later up; kPress and kDouble are for buttons only.
enum Action { kDown, kUp, kHold, kPress, kDouble };

constexpr uint64_t kWaitPollMs = 20; // how often a held script looks for its file again

std::vector<Entry> g_entries; // in order of time
// Entries before this index have been played but stay in the list; Insert's callers pass it as the
// lower bound so that nothing new lands among them.
size_t g_next = 0;
uint64_t g_origin = 0; // what the moments of entries count from

// The player's main window: the frontmost visible top-level window.
PlWindow* MainWindow() {
    for (PlWindow* w : S().topLevels)
        if (PlIsWindowVisible(w)) return w;
    return nullptr;
}

// Walks back from the end past entries with a later time, so equal times keep the order they were
// added in: into 100, 200, 200 a new 200 goes last and a 150 goes second. It stops at from, so an
// entry whose time has already passed becomes the next to play.
void Insert(Entry entry, size_t from) {
    size_t at = g_entries.size();
    while (at > from && g_entries[at - 1].at > entry.at) --at;
    g_entries.insert(g_entries.begin() + long(at), entry);
}

// A later entry of the script, made by one being played (a hold's release).
void Later(Entry entry) {
    Insert(entry, g_next);
}

// Script coordinates are relative to the main window's client area, while InputMouseMove takes
// screen coordinates.
void PointerTo(PlWindow* window, int x, int y) {
    PlPoint p{x, y};
    PlClientToScreen(window, &p);
    InputMouseMove(p.x, p.y);
}

// The main window is looked up anew for each entry. Without a visible one, the entries that need
// it do nothing, while keys, buttons, the wheel, text and joysticks are still played.
void Play(const Entry& e) {
    PlWindow* window = MainWindow();
    switch (e.kind) {
        case Entry::kKey:
            if (e.action == kHold) {
                InputKey(e.code, true, 0, false);
                // The copy keeps the key code: a hold at 1000 for 250 puts an up at 1250 into the
                // list.
                Entry up = e;
                up.at = e.at + e.duration;
                up.action = kUp;
                Later(up);
            } else {
                InputKey(e.code, e.action == kDown, 0, false);
            }
            break;
        case Entry::kPointer:
            if (window) PointerTo(window, e.x, e.y);
            break;
        case Entry::kClick:
            if (!window) break;
            // The move has to come first, since a button press is aimed at the cursor's current
            // place.
            PointerTo(window, e.x, e.y);
            InputMouseButton(kPlKeyLButton, true);
            InputMouseButton(kPlKeyLButton, false);
            break;
        case Entry::kButton:
            if (e.action == kDown || e.action == kUp) {
                InputMouseButton(e.code, e.action == kDown);
            } else {
                // A double is simply two down and up pairs; InputMouseButton turns the second
                // press into a double click if the window's class wants it.
                for (int i = e.action == kDouble ? 2 : 1; i > 0; --i) {
                    InputMouseButton(e.code, true);
                    InputMouseButton(e.code, false);
                }
            }
            break;
        case Entry::kWheel: InputMouseWheel(e.notches * 120); break;
        case Entry::kJoystick: {
            PlJoystickPosition p;
            p.x = uint32_t(e.x), p.y = uint32_t(e.y), p.buttons = e.buttons;
            // The default range counts only if this entry connects the joystick; see SetJoystick.
            SetJoystick(e.code, true, p, PlJoystickRange{});
            break;
        }
        case Entry::kUnplug: SetJoystick(e.code, false, {}, {}); break;
        case Entry::kFocus:
            if (window) BackendFocus(window, e.gained);
            break;
        case Entry::kMove: {
            // The button goes down on the caption, which the window system keeps to itself; its
            // move loop lasts until the release.
            if (!window) break;
            HoldMouseButton(kPlKeyLButton, true);
            PlPostMessage(window, kPlMsgSysCommand, kPlSysCommandMove, 0);
            // A fresh entry rather than a copy: a move at 2000 lasting 500 is released at 2500.
            Entry release;
            release.at = e.at + e.duration;
            release.kind = Entry::kRelease;
            Later(release);
            break;
        }
        case Entry::kText:
            for (const std::string& word : e.names) GetBackend().OverlayText(word);
            break;
        case Entry::kDrop:
            if (window) InputDropFiles(window, e.names);
            break;
        case Entry::kWait: break; // held by CheckInputScript until its file is there
        case Entry::kRelease:
            // The release comes to the move loop as a message, as the button-up its capture gets.
            HoldMouseButton(kPlKeyLButton, false);
            if (window) PlPostMessage(window, kPlMsgNull, 0, 0);
            break;
    }
}

// The whole word must be a number, so "12a" fails. Base 0 takes the prefixes of C: "0x1F" is 31
// and "010" is 8. The value may be written even when the answer is false.
bool Number(const std::string& word, long long* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    *value = std::strtoll(word.c_str(), &end, 0);
    return *end == 0;
}

// Gives 0 for a word that names no key. The order of the tests matters: a single digit is the key
// with that digit, so "5" gives 53, and code 5 has to be written "0x05".
int KeyCode(const std::string& word) {
    struct Named {
        const char* name;
        int vk;
    };
    static const Named kNames[] = {
        {"left", kPlKeyLeft},           {"right", kPlKeyRight},     {"up", kPlKeyUp},
        {"down", kPlKeyDown},           {"space", kPlKeySpace},     {"return", kPlKeyReturn},
        {"enter", kPlKeyReturn},        {"escape", kPlKeyEscape},   {"tab", kPlKeyTab},
        {"backspace", kPlKeyBackspace}, {"shift", kPlKeyLeftShift}, {"control", kPlKeyLeftControl},
        {"alt", kPlKeyLeftAlt},         {"insert", kPlKeyInsert},   {"delete", kPlKeyDelete},
        {"home", kPlKeyHome},           {"end", kPlKeyEnd},         {"pageup", kPlKeyPageUp},
        {"pagedown", kPlKeyPageDown},
    };
    const std::string w = LowerAscii(word);
    // Digits sort below letters in ASCII, so the comparison with 'a' tells them apart: "q" gives
    // 'Q', which is 81.
    if (w.size() == 1 && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= '0' && w[0] <= '9')))
        return w[0] >= 'a' ? w[0] - 'a' + 'A' : w[0]; // the key codes of letters are the capitals
    for (const Named& n : kNames)
        if (w == n.name) return n.vk;
    // "f5" gives kPlKeyF1 + 4. "f13" is out of range, fails as a number below as well, and ends as
    // 0.
    if (w.size() >= 2 && w[0] == 'f' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        long long n;
        if (Number(w.substr(1), &n) && n >= 1 && n <= 12) return kPlKeyF1 + int(n) - 1;
    }
    long long n;
    // The limits are those of the key state array, where 0 stands for no key.
    if (Number(w, &n) && n > 0 && n <= 255) return int(n);
    return 0;
}

// 0 means no such button; ReadEntry refuses the entry then.
int ButtonCode(const std::string& word) {
    const std::string w = LowerAscii(word);
    return w == "left" ? kPlKeyLButton : w == "right" ? kPlKeyRButton : w == "middle" ? kPlKeyMButton : 0;
}

// One entry from its words; false when they do not make one.
bool ReadEntry(const std::vector<std::string>& words, Entry* e) {
    long long at;
    // The first word is the time, the second the kind, and what follows depends on the kind. The
    // time here is still relative to the origin.
    if (words.size() < 2 || !Number(words[0], &at) || at < 0) return false;
    e->at = uint64_t(at);
    const std::string kind = LowerAscii(words[1]);
    const size_t n = words.size();
    // These start at 0 because an optional word may leave one unread, as with a joystick's
    // buttons.
    long long a = 0, b = 0, c = 0, d = 0;
    // The word count is part of the match, so a key entry with too few or too many words falls
    // through to the final false. A full one reads "1000 key a hold 250".
    if (kind == "key" && (n == 4 || n == 5)) {
        e->kind = Entry::kKey;
        e->code = KeyCode(words[2]);
        const std::string what = LowerAscii(words[3]);
        if (!e->code) return false;
        if (what == "down" && n == 4) return e->action = kDown, true;
        if (what == "up" && n == 4) return e->action = kUp, true;
        if (what == "hold" && n == 5 && Number(words[4], &d) && d >= 0)
            return e->action = kHold, e->duration = uint64_t(d), true;
        return false;
    }
    if (kind == "pointer" || kind == "click") {
        e->kind = kind == "click" ? Entry::kClick : Entry::kPointer;
        if (n != 4 || !Number(words[2], &a) || !Number(words[3], &b)) return false;
        // The limits of a signed 16-bit value, as mouse messages pack x and y together into one
        // parameter.
        if (a < -32768 || a > 32767 || b < -32768 || b > 32767) return false;
        e->x = int(a), e->y = int(b);
        return true;
    }
    if (kind == "button" && n == 4) {
        e->kind = Entry::kButton;
        e->code = ButtonCode(words[2]);
        const std::string what = LowerAscii(words[3]);
        // -1 marks an unknown word and is refused just below.
        e->action = what == "down"     ? kDown
                    : what == "up"     ? kUp
                    : what == "click"  ? kPress
                    : what == "double" ? kDouble
                                       : -1;
        return e->code != 0 && e->action >= 0;
    }
    if (kind == "wheel" && n == 3) {
        e->kind = Entry::kWheel;
        // 273 notches make 32760, which still fits; 274 would make 32880, and InputMouseWheel
        // would clamp it.
        if (!Number(words[2], &a) || a < -273 || a > 273) return false; // 120 a notch, in 16 bits
        e->notches = int(a);
        return true;
    }
    if (kind == "joystick" && n >= 4) {
        if (!Number(words[2], &a) || a < 1 || a > kPlJoystickCount) return false;
        // Scripts count joysticks from 1, the records from 0.
        e->code = int(a) - 1;
        if (n == 4 && LowerAscii(words[3]) == "unplug") return e->kind = Entry::kUnplug, true;
        e->kind = Entry::kJoystick;
        // With five words the buttons are left out and d stays 0, meaning none pressed.
        if ((n != 5 && n != 6) || !Number(words[3], &b) || !Number(words[4], &c)) return false;
        if (n == 6 && (!Number(words[5], &d) || d < 0 || d > 0xFFFFFFFFll)) return false;
        if (b < 0 || b > 0xFFFF || c < 0 || c > 0xFFFF) return false;
        e->x = int(b), e->y = int(c), e->buttons = uint32_t(d);
        return true;
    }
    if (kind == "focus" && n == 3) {
        e->kind = Entry::kFocus;
        const std::string what = LowerAscii(words[2]);
        e->gained = what == "gained";
        return what == "gained" || what == "lost";
    }
    if (kind == "text" && n == 3) {
        e->kind = Entry::kText;
        e->names = {words[2]};
        return true;
    }
    if (kind == "drop" && n >= 3) {
        e->kind = Entry::kDrop;
        // Words are split at white space, so each one after the kind is a name of its own.
        e->names.assign(words.begin() + 2, words.end());
        return true;
    }
    if (kind == "wait" && n == 3) {
        e->kind = Entry::kWait;
        e->names = {words[2]};
        return true;
    }
    if (kind == "move" && n == 3) {
        e->kind = Entry::kMove;
        if (!Number(words[2], &d) || d < 0) return false;
        e->duration = uint64_t(d);
        return true;
    }
    return false;
}

} // namespace

// The range is taken only when the joystick goes from unplugged to connected; later calls change
// just the position, until it is unplugged and connected again. Unplugging puts the position back
// to its default, and a number outside the records is ignored.
void SetJoystick(int joystick, bool connected, const PlJoystickPosition& position,
                 const PlJoystickRange& range) {
    if (joystick < 0 || joystick >= kPlJoystickCount) return;
    JoystickRecord& j = S().joysticks[size_t(joystick)];
    if (connected && !j.connected) j.range = range;
    j.connected = connected;
    j.position = connected ? position : PlJoystickPosition{};
}

// Plays the entries that are due, in order, and goes on until it meets one in the future or a wait
// whose file isn't there. On any thread but the UI thread it does nothing.
void CheckInputScript() {
    if (!OnUiThread()) return;
    // Each entry plays once; what it plays may look at the queue again.
    while (g_next < g_entries.size() && g_entries[g_next].at <= Now()) {
        if (g_entries[g_next].kind == Entry::kWait) {
            struct stat seen;
            // Returning without moving g_next keeps the wait at the front, so it holds back
            // everything after it and is tested again on the next call.
            if (stat(g_entries[g_next].names[0].c_str(), &seen) != 0) return;
            // What follows keeps its distance from the moment the wait ended.
            const uint64_t late = Now() - g_entries[g_next].at;
            // Steps over the wait and shifts the rest, pending releases included: if a wait at
            // 1000 ends at 1500, an entry at 1200 moves to 1700.
            for (size_t i = ++g_next; i < g_entries.size(); ++i) g_entries[i].at += late;
            continue;
        }
        // Copied, and g_next moved on, before playing: Play can insert into g_entries, which may
        // move its storage, and a nested call of this function must not find the same entry again.
        const Entry entry = g_entries[g_next++];
        Play(entry);
    }
}

// Applies to entries added from now on; those already in the list keep their times.
void SetInputScriptOrigin(uint64_t origin) {
    g_origin = origin;
}

// A wait that is due asks for another look in 20 ms, since its own time has passed and would mean
// waking at once without end. For other entries a past time means there is something to play now.
// An empty or finished script gives kNever.
uint64_t NextInputScriptWake() {
    if (g_next >= g_entries.size()) return kNever;
    const Entry& next = g_entries[g_next];
    return next.kind == Entry::kWait && next.at <= Now() ? Now() + kWaitPollMs : next.at;
}

} // namespace pl

using namespace pl;

// Adds to the script without disturbing what is waiting, so it can be called while one is running.
// A line that makes no entry is reported to stderr and skipped, and reading goes on.
void PlInputScriptAddText(std::string_view text, char sep, std::string_view source) {
    std::string all(text);
    // A separator such as ';' lets a whole script stand on one line; real line breaks still end an
    // entry too.
    if (sep != '\n')
        for (char& c : all)
            if (c == sep) c = '\n';
    std::istringstream lines(all);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and comments count as well, so the number in the message matches the place
        // in the text.
        ++number;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // The empty test must come first, since words[0] doesn't exist on a blank line.
        if (words.empty() || words[0][0] == '#') continue;
        Entry entry;
        if (!ReadEntry(words, &entry)) {
            // Only the message needs this: the word splitting above already treats a carriage
            // return as white space.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::fprintf(stderr, "%.*s: entry %d, \"%s\", is not an input entry; skipped\n",
                         int(source.size()), source.data(), number, line.c_str());
            continue;
        }
        entry.at += g_origin;
        Insert(entry, g_next);
    }
}

void PlInputScriptLoadText(std::string_view text, char sep, std::string_view source) {
    // The list and g_next are reset together, because Insert starts from g_next and it must not
    // point past the emptied list. g_origin is kept.
    g_entries.clear();
    g_next = 0;
    PlInputScriptAddText(text, sep, source);
}

namespace {
// The record of a connected joystick's place; null for any other number.
const JoystickRecord* Connected(int joystick) {
    if (joystick < 0 || joystick >= kPlJoystickCount) return nullptr;
    GetBackend();
    const JoystickRecord& j = S().joysticks[size_t(joystick)];
    return j.connected ? &j : nullptr;
}
} // namespace

// False for a joystick that isn't connected as well as for a null pointer; the caller's structure
// is then left untouched.
bool PlJoystickGetPosition(int joystick, PlJoystickPosition* position) {
    const JoystickRecord* j = Connected(joystick);
    if (!j || !position) return false;
    *position = j->position;
    return true;
}

// Gives the range recorded when the joystick was connected, under the same conditions as the
// position.
bool PlJoystickGetRange(int joystick, PlJoystickRange* range) {
    const JoystickRecord* j = Connected(joystick);
    if (!j || !range) return false;
    *range = j->range;
    return true;
}
