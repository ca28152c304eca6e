#include "player/richtext/RtfReader.h"

#include "player/richtext/CodePages.h"
#include "player/richtext/RichLayout.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

void ResetParagraphFormat(ParagraphFormat& f, int tabWidth) {
    f.firstIndent = f.leftIndent = f.rightIndent = f.reserved = 0;
    f.spaceBefore = f.spaceAfter = 0;
    f.lineSpacing = 1000;
    f.alignment = 0;
    f.tabs.count = 0;
    for (int k = 0; k < kTabStopCount; ++k) f.tabs.stops[k] = {0, (k + 1) * tabWidth};
}

// Outline and hatch colours and the outline width stay; their flags go with the others.
void ResetCharFormat(CharFormat& f, int font) {
    f.flags = 0;
    f.font = static_cast<int16_t>(font);
    f.size = 24;
    f.textColour = f.backColour = 0;
}

void InitRtfFormat(RtfFormat& f, int tabWidth, int font) {
    f = RtfFormat{};
    ResetParagraphFormat(f.paragraph, tabWidth);
    ResetCharFormat(f.character, font);
}

static bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
static bool IsWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int32_t HashRtfKeyword(const char* s) {
    if (!s || !*s) return 0;
    int32_t h = 0;
    for (int i = IsLetter(uint8_t(s[1])) ? 1 : 0; s[i] && i <= 7; ++i) {
        const uint8_t c = uint8_t(s[i]);
        if (IsLetter(c)) h = (c - 96) / 2 + 14 * h; // seven letters stay below 14^7 × 13
        else h += c;
    }
    if (h == 113 && std::strcmp(s, "\\qc") == 0) h = 114;
    return h;
}

namespace {

// Keys of the control words the reader understands.
enum Key : int32_t {
    // format words, in the body and in stylesheet entries
    kBold = 1, kFont = 3, kItalic = 4, kHidden = 11, kFirstIndent = 46, kSize = 51, kLeftIndent = 88,
    kCentre = 114, kJustify = 117, kLeft = 118, kRight = 121, kSpaceAfter = 126, kSpaceBefore = 127,
    kRightIndent = 130, kLineSpacing = 132, kUnderline = 146, kUnderlineDotted = 2046, kUnderlineWords = 2055,
    kUnderlineDouble = 28645, kUnderlineNone = 5629416, kTabStop = 152, kTabCentre = 2073, kTabRight = 2081,
    kTabDecimal = 406533, kCaps = 2865, kSmallCaps = 348609, kStrike = 5250128, kOutline = 21314,
    kOutlineColour = 58485916, kHatch = 155642, kHatchColour = 30505853, kMarker = 3252657, kInverse = 9980455,
    kParagraphDefault = 22080, kPlain = 323855, kInTable = 174852,
    // document words
    kStyle = 9, kBackColour = 15, kHighlight = 32396899, kTextColour = 17, kCharsetPc = 113, kCharsetMac = 1177,
    kCharsetAnsi = 1502, kCharsetPca = 1582, kDestination = 134, kInfo = 12397, kFootnote = 26651208,
    kPicture = 22760, kObject = 3817320, kParagraph = 1577, kRow = 1873, kTab = 1961, kCell = 3226,
    kLine = 17348, kLeftQuote = 3563226, kRightQuote = 5176698, kLeftDoubleQuote = 46309459,
    kRightDoubleQuote = 68898067, kDefaultFont = 5925, kDefaultTab = 1162673, kCellEdge = 45176,
    kRowDefaults = 410384, kPaperWidth = 4325073, kPaperHeight = 4325066, kMarginLeft = 232308,
    kMarginTop = 232312, kMarginRight = 232311, kMarginBottom = 232303, kColourTable = 11545913,
    kFontTable = 26651708, kStylesheet = 73622042, kRtf = 1907,
    // font table
    kFamilyNil = 9666, kFamilyTech = 143098, kFamilyRoman = 1979607, kFamilySwiss = 1990319,
    kFamilyModern = 26090477, kFamilyScript = 27493042, kFamilyDecor = 1696095,
    // colour table
    kRed = 1794, kGreen = 140371, kBlue = 4062,
    // stylesheet
    kNextStyle = 365522, kBasedOn = 68328771,
};

// Braces and semicolons are tokens of their own: no control word opens, closes or ends anything,
// whatever its key.
enum class Tok { Text, Control, Open, Close, Semicolon };

struct Token {
    Tok kind = Tok::Text;
    int32_t hash = -1;   // -1 for a text
    int16_t number = -1; // -1 when the control word has none
    std::string text;    // a text, or what a control symbol stands for
};

constexpr size_t kTextTokenLength = 256;
constexpr size_t kNameLength = 31;
constexpr int kMaxStyles = 4096;
// The OEM code page of \pc, \pca and \mac texts.
constexpr int kOemCodePage = 437;

class Reader {
public:
    Reader(RichDocument* d, const char* text, int64_t length)
        : d_(d), p_(reinterpret_cast<const uint8_t*>(text)), end_(p_ + length) {}
    int Run();
    bool recognised = false;

private:
    bool AtEnd() const { return p_ >= end_; }
    // A text byte as it is read: \pc, \pca and \mac texts are in the OEM code page.
    uint8_t Convert(uint8_t b) const { return oem_ ? oem_->map[b] : b; }
    bool ReadToken(Token& t);
    void ReadControl(Token& t);

    bool Open();
    bool Close(); // false at the end of the document's own group
    bool SkipGroup(); // the rest of the current group, its closing brace included
    template <class OnToken> bool ReadTable(bool skipDestinations, OnToken onToken);
    bool ReadFontTable();
    bool ReadColourTable();
    bool ReadStylesheet();

    RtfFormat& Top() { return stack_.back(); }
    bool ApplyFormat(RtfFormat& q, const Token& t);
    void ApplyStyle(RtfFormat& q, int number);
    void AddTabStop(ParagraphFormat& f, int32_t position);
    int FontByNumber(int number);
    int ColourByRtfIndex(int rtfIndex) const;
    int AddTableColour(int rtfIndex, uint32_t colour);
    void AddRtfText(const std::string& text);
    void AddRtfText(char c) { AddRtfText(std::string(1, c)); }
    bool StartParagraph();
    void EndParagraph();

    RichDocument* d_;
    const uint8_t* p_;
    const uint8_t* end_;
    std::vector<RtfFormat> stack_;
    int64_t depth_ = 0;
    std::vector<RtfFormat> styles_;
    std::unordered_map<int, size_t> styleByNumber_; // the first style of each number
    // The document's tables looked up by key, so a text that names a font or a colour at every
    // character costs no search of the table each time.
    std::unordered_map<int, int> fontByNumber_; // the first font-name entry of each number
    size_t fontsIndexed_ = 0;
    std::unordered_map<uint32_t, int> colourEntries_; // the first entry of each colour
    size_t coloursIndexed_ = 0;
    // The entry each position of the RTF colour table names. The document's entry of a colour
    // listed twice keeps only the later position; this keeps both.
    std::vector<int16_t> colourOfRtfIndex_;
    const CodePageTable* oem_ = nullptr;
    int defaultFont_ = 0; // the \deff number, a font-name index once the font table is read
    int32_t tabWidth_ = 720;
    bool paragraphOpen_ = false;
    bool tableMode_ = false;
};

bool Reader::ReadToken(Token& t) {
    t.kind = Tok::Text;
    t.hash = -1;
    t.number = -1;
    t.text.clear();
    if (AtEnd()) return false;
    for (;;) {
        const uint8_t c = *p_;
        if (c == ';' || c == '\\' || c == '{' || c == '}') {
            if (!t.text.empty()) return true;
            ++p_;
            if (c == '\\') {
                ReadControl(t);
            } else {
                t.kind = c == ';' ? Tok::Semicolon : c == '{' ? Tok::Open : Tok::Close;
                t.hash = c;
                if (c == ';') t.text = ";";
            }
            return true;
        }
        ++p_;
        if (c != 0 && c != 10 && c != 13) t.text.push_back(static_cast<char>(Convert(c)));
        if (t.text.size() >= kTextTokenLength) return true;
        if (AtEnd()) return false; // text pending at the very end is dropped
    }
}

void Reader::ReadControl(Token& t) {
    t.kind = Tok::Control;
    // The keyword text as far as the key reads it: the backslash and seven letters, or a symbol.
    char keyword[9] = {'\\'};
    size_t length = 1;
    if (AtEnd()) {
        t.hash = HashRtfKeyword(keyword);
        return;
    }
    const uint8_t c = *p_;
    if (IsLetter(c)) {
        for (; !AtEnd() && IsLetter(*p_); ++p_)
            if (length < sizeof keyword - 1) keyword[length++] = static_cast<char>(*p_);
        const bool negative = !AtEnd() && *p_ == '-';
        if (negative) ++p_;
        bool digits = false;
        uint16_t n = 0; // 16-bit, wrapping past 32767
        for (; !AtEnd() && IsDigit(*p_); ++p_) {
            n = static_cast<uint16_t>(n * 10u + (*p_ - '0'));
            digits = true;
        }
        if (digits) t.number = static_cast<int16_t>(negative ? static_cast<uint16_t>(0u - n) : n);
    } else {
        ++p_;
        keyword[length++] = static_cast<char>(c);
        switch (c) {
            case '\'': {
                if (end_ - p_ < 2) { // cut by the end of the text: nothing
                    p_ = end_;
                    break;
                }
                // Two hexadecimal digits, taken as they come: anything but a digit counts as a
                // lower-case letter would.
                const auto digit = [](uint8_t h) {
                    if (IsDigit(h)) return h - '0';
                    return (h >= 'A' && h <= 'Z' ? h + 32 : h) - 87;
                };
                const uint8_t b = static_cast<uint8_t>(16 * digit(p_[0]) + digit(p_[1]));
                p_ += 2;
                if (b != 0) t.text.push_back(static_cast<char>(b));
                // The white space after the byte is text; line ends are not, as anywhere in a text.
                if (!AtEnd() && IsWhite(*p_)) {
                    if (*p_ != '\r' && *p_ != '\n') t.text.push_back(static_cast<char>(*p_));
                    ++p_;
                }
                break;
            }
            case '-': t.text.push_back(27); break; // optional hyphen
            case '_': t.text.push_back(26); break; // no-break hyphen
            // The no-break space of Windows-1252 texts (byte 202 would draw a capital E here).
            case '~': t.text.push_back(static_cast<char>(0xA0)); break;
            case '\\':
            case '{':
            case '}': t.text.push_back(static_cast<char>(c)); break;
            default: break;
        }
    }
    if (!AtEnd() && IsWhite(*p_)) ++p_;
    keyword[length] = 0;
    t.hash = HashRtfKeyword(keyword);
}

int Reader::FontByNumber(int number) {
    const auto& names = d_->tables.fontNames;
    for (; fontsIndexed_ < names.size(); ++fontsIndexed_)
        fontByNumber_.emplace(names[fontsIndexed_].rtfNumber, static_cast<int>(fontsIndexed_));
    const auto it = fontByNumber_.find(static_cast<int16_t>(number));
    return it == fontByNumber_.end() ? 0 : it->second;
}

int Reader::ColourByRtfIndex(int rtfIndex) const {
    if (rtfIndex <= 0 || rtfIndex >= static_cast<int>(colourOfRtfIndex_.size())) return 0;
    return colourOfRtfIndex_[size_t(rtfIndex)];
}

// As AddColour: the entry of a colour already there takes the RTF index, else one is appended.
int Reader::AddTableColour(int rtfIndex, uint32_t colour) {
    auto& colours = d_->tables.colours;
    for (; coloursIndexed_ < colours.size(); ++coloursIndexed_)
        colourEntries_.emplace(colours[coloursIndexed_].colour, static_cast<int>(coloursIndexed_));
    if (const auto it = colourEntries_.find(colour); it != colourEntries_.end()) {
        colours[size_t(it->second)].rtfIndex = rtfIndex;
        return it->second;
    }
    if (colours.size() >= 32767) return -1;
    colours.push_back({colour, rtfIndex});
    return static_cast<int>(colours.size()) - 1;
}

void Reader::AddTabStop(ParagraphFormat& f, int32_t position) {
    TabBlock& tabs = f.tabs;
    if (tabs.count >= kTabStopCount) return;
    tabs.stops[tabs.count].position = position;
    for (int i = tabs.count + 1; i < kTabStopCount; ++i)
        tabs.stops[i].position = position + (i - tabs.count) * tabWidth_;
    tabs.count++;
    if (tabs.count < kTabStopCount) tabs.stops[tabs.count].kind = 0;
}

bool Reader::ApplyFormat(RtfFormat& q, const Token& t) {
    CharFormat& c = q.character;
    ParagraphFormat& p = q.paragraph;
    const int16_t n = t.number;
    const bool on = n != 0;
    const auto flag = [&](uint32_t bit) { c.flags = on ? (c.flags | bit) : (c.flags & ~bit); };
    const auto align = [&](int16_t a) {
        if (!tableMode_) p.alignment = a;
    };
    switch (t.hash) {
        case kBold: flag(kRunBold); break;
        case kFont:
            c.font = static_cast<int16_t>(FontByNumber(n));
            c.flags |= kRunFontSet;
            break;
        case kItalic: flag(kRunItalic); break;
        case kHidden: flag(kRunHidden); break;
        case kFirstIndent: p.firstIndent = n; break;
        case kSize:
            c.size = static_cast<uint16_t>(n);
            c.flags |= kRunSizeSet;
            break;
        case kLeftIndent: p.leftIndent = n; break;
        case kCentre: align(2); break;
        case kJustify: align(3); break;
        case kLeft: align(0); break;
        case kRight: align(1); break;
        case kSpaceAfter: p.spaceAfter = n; break;
        case kSpaceBefore: p.spaceBefore = n; break;
        case kRightIndent: p.rightIndent = n; break;
        case kLineSpacing: p.lineSpacing = n; break;
        case kUnderline:
        case kUnderlineDotted:
        case kUnderlineWords:
        case kUnderlineDouble: flag(kRunUnderline); break;
        case kUnderlineNone: c.flags &= ~kRunUnderline; break;
        case kTabStop: AddTabStop(p, n); break;
        case kTabCentre:
        case kTabRight:
        case kTabDecimal:
            if (p.tabs.count < kTabStopCount)
                p.tabs.stops[p.tabs.count].kind = t.hash == kTabCentre ? 2 : t.hash == kTabRight ? 1 : 3;
            break;
        case kCaps: flag(kRunCaps); break;
        case kSmallCaps: flag(kRunSmallCaps); break;
        case kStrike: flag(kRunStrike); break;
        case kOutline:
            flag(kRunOutline);
            if (on) {
                c.outlineColour = 0;
                c.outlineWidth = static_cast<uint16_t>(((n == -1 ? 15 : n) + 7) / 15);
            }
            break;
        case kOutlineColour: c.outlineColour = static_cast<int16_t>(ColourByRtfIndex(n)); break;
        case kHatch:
            flag(kRunHatch);
            if (on) c.hatchColour = 0;
            break;
        case kHatchColour: c.hatchColour = static_cast<int16_t>(ColourByRtfIndex(n)); break;
        case kMarker: flag(kRunMarker); break;
        case kInverse: flag(kRunInverse); break;
        case kParagraphDefault:
            if (!tableMode_) ResetParagraphFormat(p, tabWidth_);
            break;
        case kPlain: ResetCharFormat(c, defaultFont_); break;
        case kInTable: tableMode_ = true; break;
        default: return false;
    }
    return true;
}

void Reader::ApplyStyle(RtfFormat& q, int number) {
    const auto found = styleByNumber_.find(number);
    if (found == styleByNumber_.end()) return;
    const RtfFormat& s = styles_[found->second];
    q.styleNumber = s.styleNumber;
    q.basedOn = s.basedOn;
    q.nextStyle = s.nextStyle;
    std::memcpy(q.styleName, s.styleName, sizeof q.styleName);
    q.paragraph = s.paragraph;
    const CharFormat& sc = s.character;
    CharFormat& c = q.character;
    if (sc.flags & kRunFontSet) c.font = sc.font;
    if (sc.flags & kRunSizeSet) c.size = sc.size;
    if (sc.flags & kRunTextColour) c.textColour = sc.textColour;
    if (sc.flags & kRunBackColour) c.backColour = sc.backColour;
    if (sc.flags & kRunOutline) {
        c.outlineWidth = sc.outlineWidth;
        c.outlineColour = sc.outlineColour;
    }
    if (sc.flags & kRunHatch) c.hatchColour = sc.hatchColour;
    c.flags = sc.flags;
}

bool Reader::Open() {
    ++depth_;
    if (stack_.size() < static_cast<size_t>(kRtfMaxDepth)) stack_.push_back(stack_.back());
    return true;
}

bool Reader::Close() {
    if (--depth_ <= 0) return false;
    if (static_cast<int64_t>(stack_.size()) > depth_) stack_.pop_back();
    return true;
}

bool Reader::SkipGroup() {
    Token t;
    for (int64_t count = 1; ReadToken(t);) {
        if (t.kind == Tok::Open) ++count;
        else if (t.kind == Tok::Close && --count == 0) return true;
    }
    return false;
}

// A table's group to its closing brace: every token but braces is handed on, a closing brace of
// an inner group as well. Skipped destinations are inner groups passed over whole.
template <class OnToken> bool Reader::ReadTable(bool skipDestinations, OnToken onToken) {
    Token t;
    for (int64_t n = 1; ReadToken(t);) {
        if (t.kind == Tok::Open) {
            ++n;
            continue;
        }
        if (t.kind == Tok::Close && --n == 0) return true;
        if (skipDestinations && t.kind == Tok::Control && t.hash == kDestination) {
            if (!SkipGroup()) return false;
            // A \* straight in the table's own group skips to the table's own end.
            if (--n == 0) return true;
            continue;
        }
        onToken(t);
    }
    return false;
}

static std::string FirstCharacters(const std::string& text) { return text.substr(0, kNameLength); }

bool Reader::ReadFontTable() {
    int number = -1;
    uint8_t family = 0;
    std::string name;
    // Only an entry that has its number is added; one still pending at the table's own closing
    // brace is added too.
    const auto add = [&] {
        if (number >= 0) AddFontName(d_, number, family, name.c_str());
        number = -1;
    };
    // Panose numbers, alternative names and the like are not an entry's face name.
    const bool ended = ReadTable(true, [&](const Token& t) {
        if (t.kind == Tok::Close) return add();
        if (t.kind == Tok::Text) { // a name is plain text: an escaped byte or symbol in it is dropped
            name = FirstCharacters(t.text);
            if (name == "Times Roman") name = "Times New Roman";
            return;
        }
        switch (t.hash) {
            case kFont:
                add();
                number = t.number;
                break;
            case kFamilyNil:
            case kFamilyTech: family = 0x00; break;
            case kFamilyRoman: family = 0x10; break;
            case kFamilySwiss: family = 0x20; break;
            case kFamilyModern: family = 0x30; break;
            case kFamilyScript: family = 0x40; break;
            case kFamilyDecor: family = 0x50; break;
            default: break;
        }
    });
    if (ended) add();
    defaultFont_ = FontByNumber(defaultFont_);
    return ended;
}

bool Reader::ReadColourTable() {
    int index = 0;
    uint32_t rgb[3] = {0, 0, 0};
    return ReadTable(false, [&](const Token& t) {
        if (t.kind == Tok::Semicolon) {
            if (index < 32767) {
                const uint32_t colour = kPaletteRelative + rgb[2] * 65536 + rgb[1] * 256 + rgb[0];
                colourOfRtfIndex_.push_back(static_cast<int16_t>(std::max(AddTableColour(index, colour), 0)));
            }
            ++index;
            rgb[0] = rgb[1] = rgb[2] = 0;
        } else if (t.kind == Tok::Control) {
            const int at = t.hash == kRed ? 0 : t.hash == kGreen ? 1 : t.hash == kBlue ? 2 : -1;
            if (at >= 0) rgb[at] = static_cast<uint16_t>(t.number) & 0xFFu;
        }
    });
}

bool Reader::ReadStylesheet() {
    RtfFormat s;
    InitRtfFormat(s, tabWidth_, defaultFont_);
    return ReadTable(false, [&](const Token& t) {
        if (t.kind == Tok::Close) return;
        if (t.kind == Tok::Control && ApplyFormat(s, t)) return;
        if (t.kind == Tok::Semicolon) {
            if (styles_.size() < static_cast<size_t>(kMaxStyles)) {
                styleByNumber_.emplace(s.styleNumber, styles_.size()); // \s takes the first of a number
                styles_.push_back(s);
            }
            InitRtfFormat(s, tabWidth_, defaultFont_);
        } else if (t.kind == Tok::Text) {
            std::memset(s.styleName, 0, sizeof s.styleName);
            std::memcpy(s.styleName, t.text.data(), std::min(t.text.size(), kNameLength));
        } else if (t.hash == kStyle) {
            s.styleNumber = t.number;
        } else if (t.hash == kNextStyle) {
            s.nextStyle = t.number;
        } else if (t.hash == kBasedOn) {
            s.basedOn = t.number;
        }
    });
}

bool Reader::StartParagraph() {
    if (paragraphOpen_) return true;
    if (!NewParagraph(d_, Top().paragraph)) return false; // the document is full
    paragraphOpen_ = true;
    return true;
}

void Reader::AddRtfText(const std::string& text) {
    if (text.empty() || !StartParagraph()) return;
    AddText(d_, &CurrentGroup(d_).paragraphs.back(), &Top().character, text.data(),
            static_cast<int>(std::min<size_t>(text.size(), kRichMaxTextLength)));
}

void Reader::EndParagraph() {
    if (!StartParagraph()) return;
    Top().character.flags |= kRunParagraphMark; // it stays set in this state
    AddText(d_, &CurrentGroup(d_).paragraphs.back(), &Top().character, "\n", 1);
    FinishParagraph(d_);
    paragraphOpen_ = false;
}

int Reader::Run() {
    for (ColourEntry& c : d_->tables.colours) c.rtfIndex = -1;
    RtfFormat base;
    InitRtfFormat(base, 720, 0);
    stack_.push_back(base);
    d_->paperWidth = 12240;
    d_->paperHeight = 15840;
    d_->marginLeft = d_->marginRight = 1800;
    d_->marginTop = d_->marginBottom = 1440;

    Token t;
    if (!ReadToken(t) || t.kind != Tok::Open) return 0;
    depth_ = 1;
    if (!ReadToken(t) || t.kind != Tok::Control || t.hash != kRtf) return 0;
    recognised = true;

    for (bool going = true; going && ReadToken(t);) {
        if (t.kind == Tok::Open) {
            going = Open();
            continue;
        }
        if (t.kind == Tok::Close) {
            going = Close();
            continue;
        }
        if (t.kind != Tok::Control) {
            AddRtfText(t.text);
            continue;
        }
        RtfFormat& q = Top();
        if (ApplyFormat(q, t)) continue;
        const int16_t n = t.number;
        switch (t.hash) {
            case kStyle: ApplyStyle(q, n); break;
            case kBackColour:
            case kHighlight:
            case kTextColour: {
                const int index = ColourByRtfIndex(n);
                const bool text = t.hash == kTextColour;
                const uint32_t bit = text ? kRunTextColour : kRunBackColour;
                (text ? q.character.textColour : q.character.backColour) = static_cast<int16_t>(index);
                q.character.flags = index ? (q.character.flags | bit) : (q.character.flags & ~bit);
                break;
            }
            // Bytes are converted as they join the text, so the byte just after the word takes the new set.
            case kCharsetAnsi: oem_ = nullptr; break;
            case kCharsetPc:
            case kCharsetPca:
            case kCharsetMac: oem_ = &CodePageToCp1252(kOemCodePage); break;
            // A skipped group's state goes with it, pictures' and objects' too.
            case kDestination:
            case kInfo:
            case kFootnote:
            case kPicture:
            case kObject: going = SkipGroup() && Close(); break;
            case kParagraph: EndParagraph(); break;
            case kRow:
                if (paragraphOpen_) EndParagraph();
                StartParagraph();
                break;
            case kTab:
            case kCell: AddRtfText('\t'); break;
            case kLine: AddRtfText('\n'); break;
            case kLeftQuote:
            case kRightQuote: AddRtfText('\''); break;
            case kLeftDoubleQuote:
            case kRightDoubleQuote: AddRtfText('"'); break;
            case kDefaultFont: defaultFont_ = n; break;
            case kDefaultTab: tabWidth_ = n; break;
            case kCellEdge: AddTabStop(q.paragraph, n); break;
            case kRowDefaults: tableMode_ = true; break;
            case kPaperWidth: d_->paperWidth = n; break;
            case kPaperHeight: d_->paperHeight = n; break;
            case kMarginLeft: d_->marginLeft = n; break;
            case kMarginTop: d_->marginTop = n; break;
            case kMarginRight: d_->marginRight = n; break;
            case kMarginBottom: d_->marginBottom = n; break;
            // A table's group ends with it; the font table sets the enclosing state's font.
            case kColourTable: going = ReadColourTable() && Close(); break;
            case kFontTable:
                going = ReadFontTable() && Close();
                Top().character.font = static_cast<int16_t>(defaultFont_);
                break;
            case kStylesheet: going = ReadStylesheet() && Close(); break;
            default: AddRtfText(t.text); break; // a control symbol's text; other words: nothing
        }
    }
    // An open paragraph ends without a mark.
    if (paragraphOpen_) FinishParagraph(d_);
    return 1;
}

} // namespace

int ReadRtfDocument(RichDocument* document, const char* text, int64_t length) {
    if (!document || !text || length <= 0) return 0;
    Reader reader(document, text, length);
    try {
        return reader.Run();
    } catch (const std::bad_alloc&) {
        return reader.recognised ? 1 : 0; // what was built stays
    }
}

int LoadRtf(RichDocument* document, RichDevice* device, const char* text, int64_t length) {
    BeginDocumentDc(document, device);
    const int result = ReadRtfDocument(document, text, length);
    if (result) LayoutGroups(document);
    EndDocumentDc(document);
    return result;
}
