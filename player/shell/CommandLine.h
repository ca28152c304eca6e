#pragma once
// The player's command line. Every switch starts with '-' or '/', letters match without regard
// to case, blanks separate switches. /F, /SF and /SO are read in a pass of their own over the
// part of the line that starts at the last /SF with a quoted file (or over the whole line when
// there is none); the other switches in a pass over the part before it. Without /F, a file
// named where the switches end is the application file ("player game.pkd").
#include <cstdint>
#include <string>
#include <string_view>

// The 32-byte data-location header: a marker, the offset of the application data inside the
// program file (0: none) and option bits (bit 0: vertical sync).
struct DataLocation {
    uint32_t dataOffset = 0;
    uint32_t options = 0;
};
constexpr uint32_t kDataLocationSize = 32;
constexpr uint32_t kDataOptionVerticalSync = 0x1;
// Reads a data-location header from 32 bytes; false when its marker is not there.
bool ParseDataLocation(const uint8_t* bytes, DataLocation* out);

struct CommandLine {
    bool displayOverride = false;
    uint32_t requestedMode = 0;
    bool debugTitle = false;
    int catchUp = -1; // /MIS0 0, /MIS1 1, else the header decides
    bool noFullScreen = false, noAspectTest = false, noBankColourFlag = false, noDeviceSoundOption = false,
         noCloseBox = false;
    bool errorMessages = true;
    bool verticalSync = false;
    std::string file;        // /F, as given
    std::string programPath; // /SF, as given; empty without it
    bool haveSoOffset = false;
    int64_t soOffset = 0;
};

// The position of the last "/SF " followed by a double quote, or the text's length.
size_t FindLastScreenSaverSwitch(std::string_view text);

// Parses the line. /SO reads a header from the program path at that offset: readSoHeader is
// given the path and the offset and answers whether it read a whole header with its marker
// and a data offset inside the file; that header then replaces location.
using SoHeaderReader = bool (*)(const std::string& programPath, int64_t offset, DataLocation* out);
void ParseCommandLine(std::string_view text, CommandLine* line, std::string* programPath,
                      DataLocation* location, SoHeaderReader readSoHeader);

// The reader /SO uses: a header at that offset of the program file counts only when it is
// whole and carries its marker; its data offset, counted from 32 bytes before the header, must
// lie inside the file.
bool ReadDataLocationAt(const std::string& programPath, int64_t offset, DataLocation* out);

// A player path made absolute against the current folder, so that the folder of a file named
// on the line stays the same whatever the folder later is; an absolute path (from the root, with
// or without a drive) and an empty one are kept as they are.
std::string AbsolutePlayerPath(std::string_view path);

// A line as the player gets it on its own system: the arguments joined by blanks, each one
// holding a blank put in double quotes.
std::string JoinArguments(int argc, const char* const* argv);
