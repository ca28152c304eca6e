#include "player/richtext/RtfReader.h"

#include "player/richtext/CodePages.h"
#include "player/richtext/RichLayout.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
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

int32_t HashRtfKeyword(const char* s) {
    if (!s || !*s) return 0;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    int64_t h = 0;
    for (int i = letter(s[1]) ? 1 : 0; s[i] && i <= 7; ++i) {
        const char c = s[i];
        if (letter(c)) h = (c - 96) / 2 + 14 * h;
        else h += static_cast<unsigned char>(c);
    }
    if (h == 113 && std::strcmp(s, "\\qc") == 0) h = 114;
    return static_cast<int32_t>(h);
}

namespace {

// The control words the reader understands, known by their names.
enum class K {
    // character and paragraph format
    B, F, I, V, Fi, Fs, Li, Qc, Qj, Ql, Qr, Sa, Sb, Ri, Sl, Ul, UlNone, Tx, Tqc, Tqr, Tqdec, Caps, Scaps, Strike,
    Outl, OutlineColour, Hatch, HatchColour, Marker, Inverse, Pard, Plain, Intbl,
    // document
    S, Cb, Cf, Pc, Mac, Ansi, Pca, AnsiCpg, Destination, Skip, Par, Row, Tab, Line, Quote, DoubleQuote, Deff,
    Deftab, Cellx, Trowd, PaperW, PaperH, MargL, MargT, MargR, MargB, ColourTable, FontTable, Stylesheet, U, Uc,
    EmDash, EnDash, Bullet,
    // inside tables
    Red, Green, Blue, FontFamily, Snext, Sbasedon, OtherStyle,
};

const std::unordered_map<std::string_view, K>& Names() {
    static const std::unordered_map<std::string_view, K> names = {
        {"b", K::B}, {"f", K::F}, {"i", K::I}, {"v", K::V}, {"fi", K::Fi}, {"fs", K::Fs}, {"li", K::Li},
        {"qc", K::Qc}, {"qd", K::Qc}, {"qj", K::Qj}, {"ql", K::Ql}, {"qr", K::Qr}, {"sa", K::Sa}, {"sb", K::Sb},
        {"ri", K::Ri}, {"sl", K::Sl}, {"ul", K::Ul}, {"uld", K::Ul}, {"ulw", K::Ul}, {"uldb", K::Ul},
        {"ulnone", K::UlNone}, {"tx", K::Tx}, {"tqc", K::Tqc}, {"tqr", K::Tqr}, {"tqdec", K::Tqdec},
        {"caps", K::Caps}, {"scaps", K::Scaps}, {"strike", K::Strike}, {"outl", K::Outl}, {"pard", K::Pard},
        {"plain", K::Plain}, {"intbl", K::Intbl},
        {"s", K::S}, {"cb", K::Cb}, {"highlight", K::Cb}, {"cf", K::Cf}, {"pc", K::Pc}, {"mac", K::Mac},
        {"ansi", K::Ansi}, {"pca", K::Pca}, {"ansicpg", K::AnsiCpg}, {"*", K::Destination}, {"sp", K::Skip},
        {"info", K::Skip}, {"footnote", K::Skip}, {"pict", K::Skip}, {"object", K::Skip}, {"par", K::Par},
        {"row", K::Row}, {"tab", K::Tab}, {"cell", K::Tab}, {"line", K::Line}, {"lquote", K::Quote},
        {"rquote", K::Quote}, {"ldblquote", K::DoubleQuote}, {"rdblquote", K::DoubleQuote}, {"deff", K::Deff},
        {"deftab", K::Deftab}, {"cellx", K::Cellx}, {"trowd", K::Trowd}, {"paperw", K::PaperW},
        {"paperh", K::PaperH}, {"margl", K::MargL}, {"margt", K::MargT}, {"margr", K::MargR},
        {"margb", K::MargB}, {"colortbl", K::ColourTable}, {"fonttbl", K::FontTable},
        {"stylesheet", K::Stylesheet}, {"u", K::U}, {"uc", K::Uc}, {"emdash", K::EmDash},
        {"endash", K::EnDash}, {"bullet", K::Bullet},
        {"red", K::Red}, {"green", K::Green}, {"blue", K::Blue}, {"fnil", K::FontFamily},
        {"ftech", K::FontFamily}, {"froman", K::FontFamily}, {"fswiss", K::FontFamily},
        {"fmodern", K::FontFamily}, {"fscript", K::FontFamily}, {"fdecor", K::FontFamily},
        {"snext", K::Snext}, {"sbasedon", K::Sbasedon}, {"cs", K::OtherStyle}, {"ds", K::OtherStyle},
        {"ts", K::OtherStyle},
    };
    return names;
}

// This system's own format words have no published names; they are known by their keys alone,
// and only for words that are not one of the names above.
struct OwnWord {
    int32_t hash;
    K word;
};
constexpr OwnWord kOwnWords[] = {
    {58485916, K::OutlineColour}, {155642, K::Hatch}, {30505853, K::HatchColour},
    {3252657, K::Marker},         {9980455, K::Inverse},
};

enum class Tok { End, Text, Word, Open, Close, Semicolon };

struct Token {
    Tok kind = Tok::End;
    std::string text; // text, or the control word's name without the backslash
    bool hasNumber = false;
    int32_t number = -1;
};

constexpr size_t kTextTokenLength = 256;
constexpr size_t kNameLength = 32;
constexpr int32_t kNumberLimit = 1 << 30;
constexpr int kMaxStyles = 4096;

enum class Charset { Ansi, Pc, Pca, Mac };

class Reader {
public:
    Reader(RichDocument* d, const char* text, int64_t length) : d_(d), p_(text), end_(text + length) {}
    int Run();

private:
    // Tokenizer
    bool AtEnd() const { return p_ >= end_; }
    uint8_t Peek() const { return static_cast<uint8_t>(*p_); }
    uint8_t Convert(uint8_t b) const { return b < 128 ? b : table_->map[b]; }
    void Next(Token& t);
    void ReadControl(Token& t);
    void SelectCodePage();

    // Groups and tables
    bool SkipGroup(); // the rest of the current group, its closing brace included
    // A table's group to its closing brace, every token but braces and destinations handed on.
    template <class OnToken> bool ReadTable(OnToken onToken);
    bool ReadFontTable();
    bool ReadColourTable();
    bool ReadStylesheet();
    void EndDestination(); // a destination group read whole: its state goes
    bool Push();
    void Pop();

    RtfFormat& Top() { return stack_.back(); }
    bool Word(const Token& t, K& k) const;
    bool ApplyFormat(RtfFormat& q, K k, const Token& t);
    void ApplyStyle(RtfFormat& q, int number);
    void AddTabStop(ParagraphFormat& f, int32_t position);
    int ColourIndex(int32_t rtfIndex) const;
    // The document's tables looked up by key: a text that names a font, a style or a colour at
    // every character costs no search of the table each time.
    int FontByNumber(int number);
    int AddTableColour(int rtfIndex, uint32_t colour);
    void AddRtfText(const char* text, size_t length);
    void EndParagraph();

    RichDocument* d_;
    const char* p_;
    const char* end_;
    std::vector<RtfFormat> stack_;
    std::vector<RtfFormat> styles_;
    std::vector<int16_t> colourMap_; // RTF colour index -> document colour entry
    std::unordered_map<int, size_t> styleByNumber_; // the first style of each number
    std::unordered_map<int, int> fontByNumber_;     // the first font-name entry of each number
    size_t fontsIndexed_ = 0;
    std::unordered_map<uint32_t, int> colourEntries_; // the first colour entry of each colour
    size_t coloursIndexed_ = 0;
    Charset charset_ = Charset::Ansi;
    int ansiCodePage_ = 1252;
    const CodePageTable* table_ = &CodePageToCp1252(1252);
    int defaultFontNumber_ = 0;
    int defaultFont_ = 0;
    int32_t tabWidth_ = 720;
    bool paragraphOpen_ = false;
    bool tableMode_ = false;
    int unicodeToSkip_ = 0;
};

void Reader::SelectCodePage() {
    int page = ansiCodePage_;
    switch (charset_) {
        case Charset::Pc: page = 437; break;
        case Charset::Pca: page = 850; break;
        case Charset::Mac: page = 10000; break;
        case Charset::Ansi: break;
    }
    table_ = &CodePageToCp1252(page);
}

static bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
static int HexValue(uint8_t c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void Reader::ReadControl(Token& t) {
    // p_ is past the backslash.
    if (AtEnd()) {
        t.kind = Tok::End;
        return;
    }
    const uint8_t c = Peek();
    if (IsLetter(c)) {
        t.kind = Tok::Word;
        while (!AtEnd() && IsLetter(Peek())) {
            if (t.text.size() < kNameLength) t.text.push_back(static_cast<char>(Peek()));
            ++p_;
        }
        bool negative = false;
        if (!AtEnd() && Peek() == '-' && p_ + 1 < end_ && IsDigit(static_cast<uint8_t>(p_[1]))) {
            negative = true;
            ++p_;
        }
        int64_t n = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            t.hasNumber = true;
            n = std::min<int64_t>(n * 10 + (Peek() - '0'), kNumberLimit);
            ++p_;
        }
        t.number = t.hasNumber ? static_cast<int32_t>(negative ? -n : n) : -1;
        if (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n' || Peek() == '\v' ||
                         Peek() == '\f'))
            ++p_;
        // Binary data follows \binN: its bytes are passed over, whatever they hold.
        if (t.text == "bin" && t.number > 0) p_ += std::min<int64_t>(t.number, end_ - p_);
        return;
    }
    ++p_;
    t.kind = Tok::Text;
    switch (c) {
        case '\'': {
            // Taken only with two hexadecimal digits; anything else leaves the text as it is.
            if (end_ - p_ >= 2) {
                const int h = HexValue(static_cast<uint8_t>(p_[0])), l = HexValue(static_cast<uint8_t>(p_[1]));
                if (h >= 0 && l >= 0) {
                    p_ += 2;
                    t.text.push_back(static_cast<char>(Convert(static_cast<uint8_t>(16 * h + l))));
                }
            }
            return;
        }
        case '\r':
        case '\n': // a backslash that ends a line ends the paragraph
            t.kind = Tok::Word;
            t.text = "par";
            return;
        case '*':
            t.kind = Tok::Word;
            t.text = "*";
            return;
        case '~': t.text.push_back(static_cast<char>(0xA0)); return; // no-break space
        case '_': t.text.push_back('-'); return;                      // no-break hyphen
        case '\\':
        case '{':
        case '}': t.text.push_back(static_cast<char>(c)); return;
        default: return; // optional hyphen and other symbols: nothing
    }
}

void Reader::Next(Token& t) {
    t.kind = Tok::End;
    t.text.clear();
    t.hasNumber = false;
    t.number = -1;
    while (!AtEnd()) {
        const uint8_t c = Peek();
        if (c == '\\' || c == '{' || c == '}' || c == ';') {
            if (!t.text.empty()) break;
            ++p_;
            if (c == '\\') {
                ReadControl(t);
                if (t.kind == Tok::Text && t.text.empty()) continue; // a symbol that stands for nothing
                return;
            }
            t.kind = c == '{' ? Tok::Open : c == '}' ? Tok::Close : Tok::Semicolon;
            if (c == ';') t.text = ";";
            return;
        }
        ++p_;
        if (c == 0 || c == 10 || c == 13) continue;
        t.text.push_back(static_cast<char>(Convert(c)));
        if (t.text.size() >= kTextTokenLength) break;
    }
    if (!t.text.empty()) t.kind = Tok::Text;
}

bool Reader::Word(const Token& t, K& k) const {
    if (t.kind != Tok::Word) return false;
    const auto& names = Names();
    const auto it = names.find(t.text);
    if (it != names.end()) {
        k = it->second;
        return true;
    }
    const std::string keyword = "\\" + t.text;
    const int32_t h = HashRtfKeyword(keyword.c_str());
    for (const OwnWord& w : kOwnWords)
        if (w.hash == h) {
            k = w.word;
            return true;
        }
    return false;
}

static int16_t ClampI16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

int Reader::FontByNumber(int number) {
    const auto& names = d_->tables.fontNames;
    for (; fontsIndexed_ < names.size(); ++fontsIndexed_)
        fontByNumber_.emplace(names[fontsIndexed_].rtfNumber, static_cast<int>(fontsIndexed_));
    const auto it = fontByNumber_.find(static_cast<int16_t>(number));
    return it == fontByNumber_.end() ? 0 : it->second;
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

int Reader::ColourIndex(int32_t rtfIndex) const {
    if (rtfIndex <= 0 || rtfIndex >= static_cast<int32_t>(colourMap_.size())) return 0;
    return colourMap_[rtfIndex];
}

void Reader::AddTabStop(ParagraphFormat& f, int32_t position) {
    TabBlock& tabs = f.tabs;
    if (tabs.count >= kTabStopCount) return;
    position = std::clamp<int32_t>(position, 0, 1 << 20);
    tabs.stops[tabs.count].position = position;
    for (int i = tabs.count + 1; i < kTabStopCount; ++i)
        tabs.stops[i].position = position + (i - tabs.count) * tabWidth_;
    tabs.count++;
    if (tabs.count < kTabStopCount) tabs.stops[tabs.count].kind = 0;
}

bool Reader::ApplyFormat(RtfFormat& q, K k, const Token& t) {
    CharFormat& c = q.character;
    ParagraphFormat& p = q.paragraph;
    const int32_t n = t.number;
    const bool on = !t.hasNumber || n != 0;
    const auto flag = [&](uint32_t bit) { c.flags = on ? (c.flags | bit) : (c.flags & ~bit); };
    switch (k) {
        case K::B: flag(kRunBold); return true;
        case K::I: flag(kRunItalic); return true;
        case K::V: flag(kRunHidden); return true;
        case K::Ul: flag(kRunUnderline); return true;
        case K::UlNone: c.flags &= ~kRunUnderline; return true;
        case K::Caps: flag(kRunCaps); return true;
        case K::Scaps: flag(kRunSmallCaps); return true;
        case K::Strike: flag(kRunStrike); return true;
        case K::Marker: flag(kRunMarker); return true;
        case K::Inverse: flag(kRunInverse); return true;
        case K::F:
            c.font = static_cast<int16_t>(FontByNumber(n));
            c.flags |= kRunFontSet;
            return true;
        case K::Fs:
            // No number, or none that makes sense, is the default size.
            c.size = static_cast<uint16_t>(t.hasNumber && n >= 0 ? std::min(n, 2000) : 24);
            c.flags |= kRunSizeSet;
            return true;
        case K::Fi: p.firstIndent = ClampI16(n); return true;
        case K::Li: p.leftIndent = ClampI16(n); return true;
        case K::Ri: p.rightIndent = ClampI16(n); return true;
        case K::Sa: p.spaceAfter = ClampI16(n); return true;
        case K::Sb: p.spaceBefore = ClampI16(n); return true;
        case K::Sl: p.lineSpacing = ClampI16(n); return true;
        case K::Qc:
        case K::Qj:
        case K::Ql:
        case K::Qr:
            if (!tableMode_) p.alignment = k == K::Qc ? 2 : k == K::Qj ? 3 : k == K::Ql ? 0 : 1;
            return true;
        case K::Tx: AddTabStop(p, n); return true;
        case K::Tqc:
        case K::Tqr:
        case K::Tqdec:
            if (p.tabs.count < kTabStopCount) p.tabs.stops[p.tabs.count].kind = k == K::Tqc ? 2 : k == K::Tqr ? 1 : 3;
            return true;
        case K::Outl:
            flag(kRunOutline);
            if (on) {
                c.outlineColour = 0;
                const int32_t m = t.hasNumber ? std::clamp(n, 0, 255 * 15) : 15;
                c.outlineWidth = static_cast<uint16_t>((m + 7) / 15);
            }
            return true;
        case K::OutlineColour: c.outlineColour = static_cast<int16_t>(ColourIndex(n)); return true;
        case K::Hatch:
            flag(kRunHatch);
            if (on) c.hatchColour = 0;
            return true;
        case K::HatchColour: c.hatchColour = static_cast<int16_t>(ColourIndex(n)); return true;
        case K::Pard:
            if (!tableMode_) ResetParagraphFormat(p, tabWidth_);
            return true;
        case K::Plain: ResetCharFormat(c, defaultFont_); return true;
        case K::Intbl: tableMode_ = true; return true;
        default: return false;
    }
}

void Reader::ApplyStyle(RtfFormat& q, int number) {
    const auto found = styleByNumber_.find(number);
    if (found == styleByNumber_.end()) return;
    const RtfFormat* s = &styles_[found->second];
    q.styleNumber = s->styleNumber;
    q.basedOn = s->basedOn;
    q.nextStyle = s->nextStyle;
    std::memcpy(q.styleName, s->styleName, sizeof q.styleName);
    q.paragraph = s->paragraph;
    const CharFormat& sc = s->character;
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

bool Reader::Push() {
    if (stack_.size() >= static_cast<size_t>(kRtfMaxDepth)) return false;
    stack_.push_back(stack_.back());
    return true;
}

void Reader::Pop() {
    if (stack_.size() > 1) stack_.pop_back();
}

void Reader::EndDestination() {
    Pop();
    unicodeToSkip_ = 0;
}

bool Reader::SkipGroup() {
    Token t;
    for (int count = 1;;) {
        Next(t);
        if (t.kind == Tok::End) return false;
        if (t.kind == Tok::Open) ++count;
        if (t.kind == Tok::Close && --count == 0) return true;
    }
}

static void AppendName(std::string& name, const std::string& text) {
    for (char ch : text)
        if (name.size() < 31) name.push_back(ch);
}

static std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

template <class OnToken> bool Reader::ReadTable(OnToken onToken) {
    Token t;
    for (int n = 1; n > 0;) {
        Next(t);
        K k;
        if (t.kind == Tok::End) return false;
        if (t.kind == Tok::Open) ++n;
        else if (t.kind == Tok::Close) --n;
        else if (Word(t, k) && k == K::Destination) {
            // Alternative names, panose numbers and the like are not the table's content.
            if (!SkipGroup()) return false;
            --n;
            continue;
        }
        if (t.kind != Tok::Open) onToken(t);
    }
    return true;
}

bool Reader::ReadFontTable() {
    int number = -1;
    uint8_t family = 0;
    std::string name;
    // An entry ends at its semicolon, at its group's end or where the next one starts.
    const auto flush = [&] {
        if (number < 0) return;
        std::string face = Trimmed(name);
        if (face == "Times Roman") face = "Times New Roman";
        AddFontName(d_, number, family, face.c_str());
        number = -1;
    };
    const bool ok = ReadTable([&](const Token& t) {
        K k;
        if (t.kind == Tok::Close || t.kind == Tok::Semicolon) flush();
        else if (t.kind == Tok::Text) AppendName(name, t.text);
        else if (Word(t, k) && k == K::F) {
            flush();
            number = std::clamp<int32_t>(t.number, -1, 32767);
            name.clear();
        } else if (Word(t, k) && k == K::FontFamily) {
            static const std::unordered_map<std::string_view, uint8_t> families = {
                {"fnil", 0x00},    {"ftech", 0x00},   {"froman", 0x10}, {"fswiss", 0x20},
                {"fmodern", 0x30}, {"fscript", 0x40}, {"fdecor", 0x50}};
            family = families.at(t.text);
        }
    });
    flush();
    defaultFont_ = FontByNumber(defaultFontNumber_);
    return ok;
}

bool Reader::ReadColourTable() {
    int index = 0;
    uint32_t rgb[3] = {0, 0, 0};
    return ReadTable([&](const Token& t) {
        K k;
        if (t.kind == Tok::Semicolon) {
            if (index < 32767) {
                const uint32_t colour = kPaletteRelative + rgb[2] * 65536 + rgb[1] * 256 + rgb[0];
                const int entry = AddTableColour(index, colour);
                colourMap_.push_back(static_cast<int16_t>(std::max(entry, 0)));
            }
            ++index;
            rgb[0] = rgb[1] = rgb[2] = 0;
        } else if (Word(t, k) && (k == K::Red || k == K::Green || k == K::Blue)) {
            rgb[k == K::Red ? 0 : k == K::Green ? 1 : 2] = static_cast<uint32_t>(t.number) & 0xFF;
        }
    });
}

bool Reader::ReadStylesheet() {
    RtfFormat s;
    InitRtfFormat(s, tabWidth_, defaultFont_);
    bool paragraphStyle = true;
    std::string name;
    return ReadTable([&](const Token& t) {
        K k;
        if (t.kind == Tok::Semicolon) {
            // Character and table styles share the numbers of paragraph styles: only paragraph
            // styles are kept, so \s finds the one it names.
            if (paragraphStyle && styles_.size() < static_cast<size_t>(kMaxStyles)) {
                std::strncpy(s.styleName, name.c_str(), sizeof s.styleName - 1);
                styleByNumber_.emplace(s.styleNumber, styles_.size());
                styles_.push_back(s);
            }
            InitRtfFormat(s, tabWidth_, defaultFont_);
            paragraphStyle = true;
            name.clear();
        } else if (t.kind == Tok::Text) {
            AppendName(name, t.text);
        } else if (Word(t, k) && !ApplyFormat(s, k, t)) {
            if (k == K::S) s.styleNumber = t.number;
            else if (k == K::Snext) s.nextStyle = t.number;
            else if (k == K::Sbasedon) s.basedOn = t.number;
            else if (k == K::OtherStyle) paragraphStyle = false;
        }
    });
}

void Reader::AddRtfText(const char* text, size_t length) {
    if (length == 0) return;
    ParagraphGroup& g = CurrentGroup(d_);
    if (!paragraphOpen_) {
        if (!NewParagraph(d_, Top().paragraph)) return; // the document is full
        paragraphOpen_ = true;
    }
    AddText(d_, &g.paragraphs.back(), &Top().character, text, static_cast<int>(std::min<size_t>(length, kRichMaxTextLength)));
}

void Reader::EndParagraph() {
    if (!paragraphOpen_) {
        if (!NewParagraph(d_, Top().paragraph)) return;
        paragraphOpen_ = true;
    }
    Top().character.flags |= kRunParagraphMark;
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
    Next(t);
    if (t.kind != Tok::Open) return 0;
    Next(t);
    if (t.kind != Tok::Word || t.text != "rtf") return 0;

    for (;;) {
        Next(t);
        if (t.kind == Tok::End) break;
        if (unicodeToSkip_ > 0) {
            // The characters that stand in for a Unicode character already taken.
            if (t.kind == Tok::Text || t.kind == Tok::Semicolon) {
                const size_t drop = std::min<size_t>(unicodeToSkip_, t.text.size());
                unicodeToSkip_ -= static_cast<int>(drop);
                t.text.erase(0, drop);
                if (t.text.empty()) continue;
            } else if (t.kind == Tok::Word) {
                --unicodeToSkip_;
                continue;
            } else {
                unicodeToSkip_ = 0;
            }
        }
        if (t.kind == Tok::Open) {
            if (!Push() && !SkipGroup()) break; // nested too deep: the group is passed over
            continue;
        }
        if (t.kind == Tok::Close) {
            if (stack_.size() <= 1) break; // the document's own closing brace
            Pop();
            unicodeToSkip_ = 0;
            continue;
        }
        if (t.kind == Tok::Text || t.kind == Tok::Semicolon) {
            AddRtfText(t.text.data(), t.text.size());
            continue;
        }
        K k;
        if (!Word(t, k) || ApplyFormat(Top(), k, t)) continue;
        RtfFormat& q = Top();
        const int32_t n = t.number;
        bool ended = false;
        switch (k) {
            case K::S: ApplyStyle(q, n); break;
            case K::Cb:
            case K::Cf: {
                const int index = ColourIndex(n);
                const uint32_t bit = k == K::Cf ? kRunTextColour : kRunBackColour;
                (k == K::Cf ? q.character.textColour : q.character.backColour) = static_cast<int16_t>(index);
                q.character.flags = index ? (q.character.flags | bit) : (q.character.flags & ~bit);
                break;
            }
            case K::Ansi: charset_ = Charset::Ansi; SelectCodePage(); break;
            case K::Pc: charset_ = Charset::Pc; SelectCodePage(); break;
            case K::Pca: charset_ = Charset::Pca; SelectCodePage(); break;
            case K::Mac: charset_ = Charset::Mac; SelectCodePage(); break;
            case K::AnsiCpg:
                if (t.hasNumber && n > 0) ansiCodePage_ = n;
                SelectCodePage();
                break;
            case K::Destination:
            case K::Skip:
                ended = !SkipGroup();
                EndDestination();
                break;
            case K::FontTable:
                ended = !ReadFontTable();
                EndDestination();
                Top().character.font = static_cast<int16_t>(defaultFont_);
                break;
            case K::ColourTable:
                ended = !ReadColourTable();
                EndDestination();
                break;
            case K::Stylesheet:
                ended = !ReadStylesheet();
                EndDestination();
                break;
            case K::Par: EndParagraph(); break;
            case K::Row:
                // A row ends its open paragraph like \par (a row with none open adds no empty one);
                // the next text starts a new paragraph, no longer in the table.
                if (paragraphOpen_) EndParagraph();
                tableMode_ = false;
                break;
            case K::Tab: AddRtfText("\t", 1); break;
            case K::Line: AddRtfText("\n", 1); break;
            case K::Quote: AddRtfText("'", 1); break;
            case K::DoubleQuote: AddRtfText("\"", 1); break;
            case K::EmDash: AddRtfText("\x97", 1); break;
            case K::EnDash: AddRtfText("\x96", 1); break;
            case K::Bullet: AddRtfText("\x95", 1); break;
            case K::U: {
                // \uN: a signed 16-bit number; characters Windows-1252 lacks keep their stand-ins.
                const uint32_t u = static_cast<uint32_t>(n < 0 ? n + 65536 : n);
                const uint8_t b = UnicodeToCp1252(u);
                if (b) {
                    const char c = static_cast<char>(b);
                    AddRtfText(&c, 1);
                    unicodeToSkip_ = q.unicodeSkip;
                }
                break;
            }
            case K::Uc: q.unicodeSkip = static_cast<int16_t>(std::clamp(n, 0, 16)); break;
            case K::Deff: defaultFontNumber_ = n; break;
            case K::Deftab:
                if (n > 0) tabWidth_ = std::min(n, 100000);
                break;
            case K::Cellx: AddTabStop(q.paragraph, n); break;
            case K::Trowd:
                // A new row definition: its cells' edges become the tab stops.
                tableMode_ = true;
                q.paragraph.tabs.count = 0;
                for (int i = 0; i < kTabStopCount; ++i) q.paragraph.tabs.stops[i] = {0, (i + 1) * tabWidth_};
                break;
            case K::PaperW: d_->paperWidth = n; break;
            case K::PaperH: d_->paperHeight = n; break;
            case K::MargL: d_->marginLeft = n; break;
            case K::MargT: d_->marginTop = n; break;
            case K::MargR: d_->marginRight = n; break;
            case K::MargB: d_->marginBottom = n; break;
            default: break;
        }
        if (ended) break;
    }
    // An open paragraph ends without a mark.
    if (paragraphOpen_) FinishParagraph(d_);
    return 1;
}

} // namespace

int ReadRtfDocument(RichDocument* document, const char* text, int64_t length) {
    if (!document || !text || length <= 0) return 0;
    try {
        Reader reader(document, text, length);
        return reader.Run();
    } catch (const std::bad_alloc&) {
        return 1; // what was built stays
    }
}

int LoadRtf(RichDocument* document, RichDevice* device, const char* text, int64_t length) {
    BeginDocumentDc(document, device);
    const int result = ReadRtfDocument(document, text, length);
    if (result) LayoutGroups(document);
    EndDocumentDc(document);
    return result;
}
