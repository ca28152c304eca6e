#pragma once
// Loading documents for the rich-text tests, and reading them back as plain values.
#include "player/richtext/RichDocument.h"
#include "player/richtext/RichLayout.h"
#include "player/richtext/RtfReader.h"
#include "tests/richtext/FixedMetrics.h"

#include <memory>
#include <string>
#include <vector>

struct DocumentDeleter {
    void operator()(RichDocument* d) const { DestroyDocument(d); }
};
using DocumentPtr = std::unique_ptr<RichDocument, DocumentDeleter>;

// A document of the given view width (pixels) loaded from RTF; result holds LoadRtf's answer.
inline DocumentPtr LoadRtfText(const std::string& rtf, int* result = nullptr, int viewWidth = 640,
                               RichDevice* device = nullptr) {
    static FixedMetricsDevice fixed;
    DocumentPtr d(CreateDocument());
    SetDocumentParam(d.get(), 1, viewWidth, 480);
    const int r = LoadRtf(d.get(), device ? device : &fixed, rtf.data(), static_cast<int64_t>(rtf.size()));
    if (result) *result = r;
    return d;
}

inline DocumentPtr LoadPlain(const std::string& text, int* result = nullptr, int viewWidth = 640) {
    static FixedMetricsDevice fixed;
    DocumentPtr d(CreateDocument());
    SetDocumentParam(d.get(), 1, viewWidth, 480);
    const int r = LoadPlainText(d.get(), &fixed, text.data(), static_cast<int64_t>(text.size()));
    if (result) *result = r;
    return d;
}

inline std::vector<std::string> ParagraphTexts(const RichDocument* d) {
    std::vector<std::string> out;
    for (const ParagraphGroup& g : d->groups)
        for (const RichParagraph& p : g.paragraphs) out.push_back(p.text);
    return out;
}

inline const RichParagraph& Para(const RichDocument* d, size_t i) { return d->groups.at(0).paragraphs.at(i); }

// The run format of the first occurrence of a text in the document.
inline const CharFormat* FormatOf(const RichDocument* d, const std::string& needle) {
    for (const ParagraphGroup& g : d->groups)
        for (const RichParagraph& p : g.paragraphs) {
            const size_t at = p.text.find(needle);
            if (at != std::string::npos) return &p.runs[RunAt(p, static_cast<int>(at))].format;
        }
    return nullptr;
}

// Checks the invariants every document keeps, whatever it was read from: runs cover the text in
// order without gaps, words cover it too, lines take the words in order.
inline std::string BrokenInvariant(const RichDocument* d) {
    for (const ParagraphGroup& g : d->groups)
        for (const RichParagraph& p : g.paragraphs) {
            if (p.text.size() > static_cast<size_t>(kRichMaxTextLength)) return "text too long";
            int at = 0;
            for (const TextRun& r : p.runs) {
                if (r.start != at || r.length <= 0) return "runs leave a gap";
                at += r.length;
            }
            if (at != static_cast<int>(p.text.size())) return "runs do not cover the text";
            at = 0;
            for (const TextWord& w : p.words) {
                if (w.start != at || w.length <= 0) return "words leave a gap";
                at += w.length;
            }
            if (at != static_cast<int>(p.text.size())) return "words do not cover the text";
            int word = 0;
            for (const TextLine& l : p.lines) {
                if (l.firstWord != word || l.wordCount < 0) return "lines out of order";
                word += l.wordCount;
            }
            if (word != static_cast<int>(p.words.size())) return "lines do not take every word";
        }
    return "";
}
