#include "player/shell/CommandLine.h"

#include "base/ByteStream.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "zrvs2/ZsFile.h"

#include <cctype>
#include <cstring>

namespace {

constexpr size_t kFileLimit = 519;
constexpr size_t kProgramPathLimit = 260;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDash(char c) {
    return c == '-' || c == '/';
}

// True when the text at pos starts with word (any case).
bool StartsWith(std::string_view text, size_t pos, std::string_view word) {
    return text.size() - pos >= word.size() && PlEqualsNoCase(text.substr(pos, word.size()), word);
}

// A switch that counts only when a blank or the end of the text follows it.
bool WholeWord(std::string_view text, size_t pos, std::string_view word) {
    if (!StartsWith(text, pos, word)) return false;
    size_t end = pos + word.size();
    return end == text.size() || IsBlank(text[end]);
}

size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

// One argument: quoted, up to the closing quote or the end; bare, up to the next blank.
size_t ReadArgument(std::string_view text, size_t pos, std::string* out) {
    pos = SkipBlanks(text, pos);
    out->clear();
    if (pos < text.size() && text[pos] == '"') {
        size_t close = text.find('"', pos + 1);
        size_t end = close == std::string_view::npos ? text.size() : close;
        out->assign(text.substr(pos + 1, end - pos - 1));
        return close == std::string_view::npos ? end : close + 1;
    }
    size_t end = pos;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    out->assign(text.substr(pos, end - pos));
    return end;
}

size_t SkipQuotedArgument(std::string_view text, size_t pos) {
    size_t at = SkipBlanks(text, pos);
    if (at >= text.size() || text[at] != '"') return pos;
    size_t close = text.find('"', at + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
}

bool IsFirstPassLetter(char c) {
    c = PlLowerAscii(c);
    return c == 'd' || c == 'm' || c == 'n' || c == 'r' || c == 'v';
}

// The switches of the first pass; answers where the switch's own characters end.
size_t FirstPassSwitch(std::string_view t, size_t p, CommandLine* line) {
    if (StartsWith(t, p, "DIB")) {
        line->displayOverride = true;
        line->requestedMode = 0;
        size_t q = p + 3;
        if (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) {
            char d = t[q];
            if (std::strchr("34678", d)) line->requestedMode = uint32_t(d - '0');
            ++q;
        }
        return q;
    }
    if (StartsWith(t, p, "DDRAW")) {
        line->displayOverride = true;
        line->requestedMode = 0x60;
        return p + 5;
    }
    if (StartsWith(t, p, "DEBUG")) {
        line->debugTitle = true;
        return p + 5;
    }
    if (StartsWith(t, p, "MIS0") || StartsWith(t, p, "MIS1")) {
        line->catchUp = t[p + 3] - '0';
        return p + 4;
    }
    if (WholeWord(t, p, "NOF")) return line->noFullScreen = true, p + 3;
    if (WholeWord(t, p, "NOK")) return line->noAspectTest = true, p + 3;
    if (WholeWord(t, p, "NOC")) return line->noBankColourFlag = true, p + 3;
    if (WholeWord(t, p, "NODS")) return line->noDeviceSoundOption = true, p + 4;
    if (StartsWith(t, p, "NOVSYNC")) return line->requestedMode &= ~0x40u, p + 7;
    if (WholeWord(t, p, "NOVR")) return line->requestedMode &= ~0x40u, p + 4;
    if (WholeWord(t, p, "NOX")) return line->noCloseBox = true, p + 3;
    if (StartsWith(t, p, "R")) {
        line->errorMessages = !(p + 1 < t.size() && t[p + 1] == '0');
        return p + 1;
    }
    if (StartsWith(t, p, "VSYNC")) return line->verticalSync = true, p + 5;
    if (p < t.size() && !IsFirstPassLetter(t[p])) return SkipQuotedArgument(t, p + 1);
    return p; // an unknown switch of those letters: only its own characters are skipped
}

// Walks the switches of a part: each starts with '-' or '/'; after each, the scan goes on at
// the next blank, '-' or '/'. The walk ends at the first character that starts no switch.
// Answers where the walk ended.
template <class Handle> size_t WalkSwitches(std::string_view text, Handle handle) {
    size_t pos = SkipBlanks(text, 0);
    while (pos < text.size() && IsDash(text[pos])) {
        pos = handle(pos + 1);
        while (pos < text.size() && !IsBlank(text[pos]) && !IsDash(text[pos])) ++pos;
        pos = SkipBlanks(text, pos);
    }
    return pos;
}

} // namespace

bool ParseDataLocation(const uint8_t* b, DataLocation* out) {
    ByteReader r(b, kDataLocationSize);
    // Compared as numbers: the marker's bytes must appear in the program only in its header.
    if (r.u32() != 0x00007777u || r.u32() != 0x12478749u) return false;
    r.skip(4);
    out->dataOffset = r.u32();
    r.skip(4);
    out->options = r.u32();
    return true;
}

size_t FindLastScreenSaverSwitch(std::string_view text) {
    for (size_t i = text.size(); i-- > 0;)
        if (StartsWith(text, i, "/SF \"")) return i;
    return text.size();
}

void ParseCommandLine(std::string_view text, CommandLine* line, std::string* programPath,
                      DataLocation* location, SoHeaderReader readSoHeader) {
    text = text.substr(SkipBlanks(text, 0));
    size_t split = FindLastScreenSaverSwitch(text);
    std::string_view first = text.substr(0, split);
    // Without a quoted /SF, /F counts all the same: the file pass then reads the whole line.
    std::string_view second = split < text.size() ? text.substr(split) : text;

    size_t stop = WalkSwitches(second, [&](size_t p) -> size_t {
        std::string argument;
        if (StartsWith(second, p, "SF")) {
            size_t end = ReadArgument(second, p + 2, &argument);
            if (argument.size() > kProgramPathLimit) argument.resize(kProgramPathLimit);
            line->programPath = argument;
            if (programPath) *programPath = argument;
            return end;
        }
        if (StartsWith(second, p, "SO")) {
            size_t q = p + 2;
            int64_t offset = 0;
            while (q < second.size() && std::isdigit(static_cast<unsigned char>(second[q])) &&
                   offset < (int64_t(1) << 40))
                offset = offset * 10 + (second[q++] - '0');
            line->haveSoOffset = true;
            line->soOffset = offset;
            DataLocation read;
            if (readSoHeader && programPath && readSoHeader(*programPath, offset, &read)) *location = read;
            return q;
        }
        if (StartsWith(second, p, "F")) {
            size_t end = ReadArgument(second, p + 1, &argument);
            if (argument.size() > kFileLimit) argument.resize(kFileLimit);
            if (!argument.empty()) line->file = argument;
            return end;
        }
        if (p < second.size() && !IsFirstPassLetter(second[p])) return SkipQuotedArgument(second, p + 1);
        return p;
    });
    // "player game.pkd": a word where the switches end is the file when no /F named one.
    if (line->file.empty() && stop < second.size()) {
        std::string word;
        ReadArgument(second, stop, &word);
        if (word.size() > kFileLimit) word.resize(kFileLimit);
        line->file = word;
    }

    std::string copy(first);
    WalkSwitches(copy, [&](size_t p) { return FirstPassSwitch(copy, p, line); });
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        std::string arg = argv[i];
        // A native path ("/home/me/game.pkd", "build/demo.pkd") would read as a switch or keep
        // '/' separators the player's path rules do not see: every word that is not a switch
        // becomes a player path. No switch holds a '/' after its first character.
        // Such words are quoted too: the first pass skips a quoted argument of /F and goes on
        // to the switches after it, where a bare one would end the pass.
        bool isSwitch = (arg[0] == '-' || arg[0] == '/') && arg.find('/', 1) == std::string::npos;
        if (!isSwitch) arg = PlPlayerPath(arg); // remembers a name 8-bit text cannot hold
        bool quote = !isSwitch && arg.find('"') == std::string::npos;
        if (quote) line += '"';
        line += arg;
        if (quote) line += '"';
    }
    return line;
}

bool ReadDataLocationAt(const std::string& programPath, int64_t offset, DataLocation* out) {
    ZsInputFile file = ZsFileOpen(programPath, 0);
    if (file == kZsNoFile) return false;
    uint8_t bytes[kDataLocationSize];
    bool ok = ZsFileSeek(file, offset) == 0 && ZsFileRead(file, bytes, sizeof bytes) == 0;
    int64_t size = ZsFileSize(file);
    ZsFileClose(file);
    DataLocation read;
    if (!ok || !ParseDataLocation(bytes, &read)) return false;
    if (read.dataOffset != 0) {
        int64_t data = int64_t(read.dataOffset) + offset - int64_t(kDataLocationSize);
        if (data <= 0 || data >= size || data > int64_t(UINT32_MAX)) return false;
        read.dataOffset = uint32_t(data);
    }
    *out = read;
    return true;
}

std::string AbsolutePlayerPath(std::string_view path) {
    // "C:x" is x in the current folder, as the native form drops the drive.
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    if (rest.empty() || rest.front() == '\\' || rest.front() == '/') return std::string(path);
    std::string folder = PlCurrentFolder();
    if (folder.empty()) return std::string(path);
    if (folder.back() != '\\') folder += '\\';
    return folder + std::string(rest);
}
