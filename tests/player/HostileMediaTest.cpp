// Media files a hostile author could write, through the real player program: RTF texts loaded
// into a rich-text object or inserted into it (a format at every character, a paragraph filled
// past its limit, tens of thousands of paragraphs, tables named at every character), and an
// application named by a path relative to the working folder. Each run must end at its stop
// time; a run still going at the deadline is a hang.
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RichTextElements.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace RA = RichTextActions;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
constexpr uint16_t kRich = 1;
// Far beyond these runs on a loaded machine: each ends in a second or two of wall time.
constexpr int kDeadlineSeconds = 120;

// The colours the crafted texts draw in: red and blue, never the black of a plain text.
const std::string kColours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
const std::string kFonts = "{\\fonttbl{\\f0\\fswiss Arial;}}";

// n characters in one paragraph, each in a format of its own: bold and plain, red and blue by
// turns, a blank every eight characters.
std::string EveryCharacterFormatted(int n) {
    std::string body;
    for (int i = 0; i < n; ++i) {
        body += i % 2 ? "\\b\\cf2 " : "\\b0\\cf1 ";
        body += i % 8 == 7 ? ' ' : char('a' + i % 26);
    }
    return body;
}

std::string Rtf(const std::string& body) {
    return "{\\rtf1\\ansi" + kFonts + kColours + "\\f0\\fs20 " + body + "}";
}

// n characters, each in a size of its own, up to the largest.
std::string EveryCharacterSized(int n) {
    std::string body = "\\cf1 ";
    for (int i = 0; i < n; ++i) body += "\\fs" + std::to_string(1 + i % 2000) + " x ";
    return body;
}

// n paragraphs of one red letter each.
std::string Paragraphs(int n) {
    std::string body = "\\cf1 ";
    for (int i = 0; i < n; ++i) body += "x\\par ";
    return body;
}

// Font, colour and style tables of the given sizes, each of their entries named by turns at
// every character of the text.
std::string EveryCharacterFromTables(int fonts, int colours, int styles, int characters) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < fonts; ++i) rtf += "{\\f" + std::to_string(i) + "\\fswiss Arial;}";
    rtf += "}{\\colortbl;";
    for (int i = 1; i < colours; ++i) rtf += "\\red255\\green0\\blue" + std::to_string(i % 128) + ";";
    rtf += "}{\\stylesheet";
    for (int i = 0; i < styles; ++i) rtf += "{\\s" + std::to_string(i) + "\\fs20 S;}";
    rtf += "}";
    for (int i = 0; i < characters; ++i)
        rtf += "\\s" + std::to_string(i % styles) + "\\f" + std::to_string(i % fonts) + "\\cf" +
               std::to_string(1 + i % (colours - 1)) + " x ";
    return rtf + "}";
}

// An application whose rich-text object shows text and whose first loop runs the actions; with
// scrolling, every loop scrolls the text by a pixel, so that each loop draws it again.
AppSpec RichApp(const std::string& text, std::vector<Element> actions, bool scrolling) {
    AppSpec spec;
    spec.header.windowWidth = 480, spec.header.windowHeight = 320;
    spec.definitions = {
        DefinitionSpec{.number = kRich,
                       .kind = kRichTextKind,
                       .name = "Rich",
                       .properties = RichTextBody({.width = 480, .height = 320, .text = text})}};
    FrameSpec frame;
    frame.width = 480, frame.height = 320, frame.background = 0x00C0C0C0;
    frame.items = {{1, kRich, 0, 0, 0, 0}};
    Group first = Group()
                      .condition(std::move(Always().everyLoop()))
                      .condition(SystemCondition(SystemConditions::kRunOnce));
    for (Element& a : actions) first.action(std::move(a));
    EventProgramWriter writer;
    writer.group(first);
    if (scrolling)
        writer.group(Group()
                         .condition(std::move(Always().everyLoop()))
                         .action(RichTextDoes(kRich, RA::kScrollY)
                                     .param(Expr(RichTextExpr(kRich, RichTextExpressions::kScrollY) + " + 1"))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    return spec;
}

// Whether the screenshot shows red: the crafted text was loaded or inserted and drawn.
bool ShowsRed(const std::string& screenshot) {
    Picture32 shot;
    if (!ReadPng(screenshot, &shot)) return false;
    for (uint32_t p : shot.pixels)
        if ((p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80) return true;
    return false;
}

Element LoadFile(const std::string& name) {
    return RichTextDoes(kRich, RA::kLoadFile).param(StringExpr("\"" + name + "\""));
}
Element InsertFile(const std::string& name) {
    return RichTextDoes(kRich, RA::kInsertFile).param(StringExpr("\"" + name + "\""));
}
Element SelectWord(int n) {
    return RichTextDoes(kRich, RA::kSelectWord).param(Expr(std::to_string(n)));
}

// Reading, inserting, laying out and drawing take time in proportion to the text, whatever its
// formats and its tables: each of these files, under a megabyte, is read or inserted, then drawn
// again in each of a hundred loops as it scrolls, well within the run.
TEST(HostileMedia, RichTextOfEveryShapeIsDoneInProportionToItsSize) {
    struct Case {
        const char* what;
        std::string text; // the object's own
        std::string file; // the file its actions load or insert
        std::vector<Element> actions;
    };
    std::string longParagraph = "{\\rtf1\\ansi" + kFonts + "\\f0\\fs20 ";
    for (int i = 0; i < 20000; ++i) longParagraph += i % 8 == 7 ? ' ' : 'k';
    longParagraph += "\\par}";
    const Case kCases[] = {
        {"a format at every character, loaded",
         "{\\rtf1 }",
         Rtf(EveryCharacterFormatted(32000)),
         {LoadFile("doc.rtf")}},
        {"a format at every character, inserted",
         "{\\rtf1 Base text here\\par}",
         Rtf(EveryCharacterFormatted(32000)),
         {SelectWord(1), InsertFile("doc.rtf")}},
        {"an insertion past 32,000 characters into one paragraph",
         longParagraph,
         Rtf(EveryCharacterFormatted(20000)),
         {SelectWord(1), InsertFile("doc.rtf")}},
        {"tens of thousands of paragraphs, inserted",
         "{\\rtf1 Base\\par}",
         Rtf(Paragraphs(120000)),
         {SelectWord(1), InsertFile("doc.rtf")}},
        {"a size at every character", "{\\rtf1 }", Rtf(EveryCharacterSized(4000)), {LoadFile("doc.rtf")}},
        {"fonts, colours and styles of large tables at every character",
         "{\\rtf1 }",
         EveryCharacterFromTables(1000, 4000, 1000, 24000),
         {LoadFile("doc.rtf")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_LT(c.file.size(), size_t(1) << 20);
        ASSERT_TRUE(
            SaveBytes(scratch.nativeFile("doc.rtf"), std::vector<uint8_t>(c.file.begin(), c.file.end())));
        std::vector<Element> actions = c.actions;
        const std::string app = scratch.nativeFile("rich.pkd"), shot = scratch.nativeFile("shot.png");
        ASSERT_TRUE(SaveBytes(app, WriteApp(RichApp(c.text, std::move(actions), true)).file()));
        const ProgramRun run =
            RunProgram(kPlayer, {"/F", app}, scratch.native(),
                       {"ZR_STOP_AFTER_MS=2000", "ZR_SCREENSHOT=" + shot}, kDeadlineSeconds);
        EXPECT_FALSE(run.timedOut) << "still reading, inserting or laying out at the deadline";
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(ShowsRed(shot)) << "the file's text is drawn";
    }
}

// Named by a path relative to the working folder, the application still finds the files it
// names in its own folder: here the RTF file its first loop loads.
TEST(HostileMedia, AnApplicationNamedByARelativePathOpensItsFiles) {
    struct Case {
        const char* what;
        const char* from; // the working folder, under the scratch folder
        const char* path; // the application, from there
    };
    const Case kCases[] = {
        {"a bare name", "sub", "rich.pkd"},
        {"a name with a folder", ".", "sub/rich.pkd"},
        {"a name through the parent folder", "sub/inner", "../rich.pkd"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string folder = scratch.nativeFile("sub"), shot = scratch.nativeFile("shot.png");
        std::filesystem::create_directories(folder + "/inner");
        const std::string rtf = Rtf("\\cf1 Red text");
        ASSERT_TRUE(SaveBytes(folder + "/doc.rtf", std::vector<uint8_t>(rtf.begin(), rtf.end())));
        ASSERT_TRUE(SaveBytes(folder + "/rich.pkd", WriteApp(RichApp("{\\rtf1 }", {LoadFile("doc.rtf")}, false)).file()));
        const std::string command = "cd '" + scratch.nativeFile(c.from) + "' && exec '" + kPlayer + "' /F " + c.path;
        const ProgramRun run = RunProgram("/bin/sh", {"-c", command}, scratch.native(),
                                          {"ZR_STOP_AFTER_MS=300", "ZR_SCREENSHOT=" + shot}, kDeadlineSeconds);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(ShowsRed(shot)) << "the file's text is drawn";
    }
}

} // namespace
