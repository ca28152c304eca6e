// RTF written by real tools (fixtures/make.py made them, with the commands in it): the reader's
// plain text matches the text another reader exports from the same file (but for the stand-ins of
// Unicode words, which the reader keeps), and the runs carry the
// faces, sizes, bold, italic, underline and colours of the document the tool was given.
#include "tests/richtext/RichTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iconv.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& name) {
    std::ifstream f(std::string(ZR_SOURCE_DIR) + "/tests/richtext/fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Cp1252ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    std::string out(in.size() * 4 + 4, '\0');
    char* ip = const_cast<char*>(in.data());
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

// Lines of a text with white space runs made single spaces, empty lines left out.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool space = false;
    const auto flush = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line.clear();
        space = false;
    };
    for (char c : text) {
        if (c == '\n') flush();
        else if (c == ' ' || c == '\t' || c == '\r') space = !line.empty();
        else {
            if (space) line.push_back(' ');
            space = false;
            line.push_back(c);
        }
    }
    flush();
    return lines;
}

std::string DocumentText(const RichDocument* d) {
    std::string all;
    for (const std::string& p : ParagraphTexts(d)) all += p + (p.empty() || p.back() != '\n' ? "\n" : "");
    return Cp1252ToUtf8(all);
}

struct Fact {
    std::string property, value, text;
};

std::vector<Fact> Facts(const std::string& name) {
    std::vector<Fact> facts;
    std::istringstream in(ReadFile(name));
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t'), space = line.find(' ');
        if (tab == std::string::npos || space > tab) continue;
        facts.push_back({line.substr(0, space), line.substr(space + 1, tab - space - 1), line.substr(tab + 1)});
    }
    return facts;
}

// The value of a property of the character at an offset, written as the facts write it.
std::string Property(const RichDocument* d, const RichParagraph& p, int offset, const std::string& property) {
    const CharFormat& f = p.runs[RunAt(p, offset)].format;
    if (property == "bold") return (f.flags & kRunBold) ? "1" : "0";
    if (property == "italic") return (f.flags & kRunItalic) ? "1" : "0";
    if (property == "underline") return (f.flags & kRunUnderline) ? "1" : "0";
    if (property == "size") return std::to_string(f.size);
    if (property == "font") return FontNameAt(d, f.font).faceName;
    if (property == "colour") {
        if (!(f.flags & kRunTextColour)) return "000000";
        const int64_t c = ColourAt(d, f.textColour);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>((c >> 16) & 0xFF));
        return hex;
    }
    return "?";
}

// A UTF-8 text with each character beyond ASCII made '?'.
std::string StandIns(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) out.push_back(text[i]);
        else if ((c & 0xC0) == 0xC0) out.push_back('?'); // the first byte of a sequence
    }
    return out;
}

// unicodeStandIns: the tool writes every character beyond ASCII as a Unicode word with a '?'
// stand-in, and Unicode words are not read: the document holds the stand-ins.
void CheckFixture(const std::string& name, bool unicodeStandIns) {
    SCOPED_TRACE(name);
    int result = 0;
    DocumentPtr d = LoadRtfText(ReadFile(name + ".rtf"), &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(BrokenInvariant(d.get()), "");
    const std::string expected = ReadFile(name + ".txt");
    EXPECT_EQ(Lines(DocumentText(d.get())), Lines(unicodeStandIns ? StandIns(expected) : expected));

    // Each fact's text carries its property; every other letter of the document carries the
    // property's value at the first letter of the document.
    const std::vector<Fact> facts = Facts(name + ".facts");
    ASSERT_FALSE(facts.empty());
    const RichParagraph* first = nullptr;
    std::map<std::string, std::set<std::pair<const RichParagraph*, int>>> covered;
    for (const ParagraphGroup& g : d->groups)
        for (const RichParagraph& p : g.paragraphs)
            if (!first && !p.text.empty()) first = &p;
    ASSERT_NE(first, nullptr);
    for (const Fact& f : facts) {
        bool found = false;
        for (const ParagraphGroup& g : d->groups)
            for (const RichParagraph& p : g.paragraphs) {
                const size_t at = found ? std::string::npos : p.text.find(f.text);
                if (at == std::string::npos) continue;
                found = true;
                for (size_t i = at; i < at + f.text.size(); ++i) {
                    EXPECT_EQ(Property(d.get(), p, static_cast<int>(i), f.property), f.value)
                        << f.property << " of \"" << f.text << "\"";
                    covered[f.property].insert({&p, static_cast<int>(i)});
                }
            }
        EXPECT_TRUE(found) << f.text;
    }
    for (const auto& [property, offsets] : covered) {
        const std::string plain = Property(d.get(), *first, 0, property);
        for (const ParagraphGroup& g : d->groups)
            for (const RichParagraph& p : g.paragraphs)
                for (int i = 0; i < static_cast<int>(p.text.size()); ++i) {
                    const unsigned char c = static_cast<unsigned char>(p.text[i]);
                    if (c <= ' ' || offsets.count({&p, i})) continue;
                    EXPECT_EQ(Property(d.get(), p, i, property), plain)
                        << property << " at " << i << " of \"" << Cp1252ToUtf8(p.text) << "\"";
                }
    }
}

// LibreOffice follows each Unicode word with the Windows-1252 byte as its stand-in.
TEST(RtfFixtures, LibreOffice) { CheckFixture("libreoffice", false); }
TEST(RtfFixtures, Pandoc) { CheckFixture("pandoc", true); }

} // namespace
