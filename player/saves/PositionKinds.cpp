#include "player/saves/PositionKinds.h"

#include "base/ByteStream.h"
#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/objects/SubApplication.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectKinds.h"
#include "player/saves/PositionFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// An object's full size lies within the largest frame's side, as its size does.
bool SizeFits(int32_t width, int32_t height) {
    return width >= 0 && height >= 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

// ---- fields of each kind's block (the references each record holds are not among them)

template <class IO, class R> void TextFields(IO& io, R& t) {
    io.i32(t.current), io.i32(t.count), io.i32(t.fullWidth), io.i32(t.fullHeight), io.u8(t.creationFlags);
    io.u32(t.colour);
}

template <class IO, class R> void CounterFields(IO& io, R& c) {
    io.u16(c.player), io.i32(c.minimum), io.i32(c.maximum), io.f64(c.minimumDouble), io.f64(c.maximumDouble);
    io.i32(c.valueType), io.i32(c.storedValue), io.f64(c.doubleValue), io.i32(c.fullWidth),
        io.i32(c.fullHeight);
    io.u32(c.colour1), io.u32(c.colour2);
}

template <class IO, class R> void QuestionFields(IO& io, R& q) {
    io.i32(q.fullWidth), io.i32(q.fullHeight);
}

// ---- a kind without data of its own (active objects)

bool WriteNothing(KindSink&, ObjectHeader*) {
    return true;
}
int ReadNothing(PositionIn&, AppRecord*, int16_t, KindImage*) {
    return kPositionOk;
}
bool ApplyNothing(ObjectHeader*, const KindImage&) {
    return true;
}

// ---- text objects: the block, then the run-time string

bool WriteText(KindSink& sink, ObjectHeader* o) {
    TextObject* t = TextObjectOf(o);
    if (!t) return false;
    FixedBlock(sink.out, kKindBlockSize, [&](auto& io) { TextFields(io, *t); });
    const std::string_view string = t->string ? std::string_view(t->string) : std::string_view();
    if (string.size() >= 0xFFFF) return false;
    sink.out.text(string);
    return true;
}
int ReadText(PositionIn& in, AppRecord*, int16_t, KindImage* image) {
    FixedBlock(in, kKindBlockSize, [&](auto& io) { TextFields(io, image->text); });
    in.text(&image->runTimeString);
    return SizeFits(image->text.fullWidth, image->text.fullHeight) ? kPositionOk : kPositionReadError;
}
bool ApplyText(ObjectHeader* o, const KindImage& image) {
    TextObject* t = TextObjectOf(o);
    const TextObject& saved = image.text;
    // The paragraphs are the definition's: a count that differs names another object.
    if (!t || saved.count != t->count || saved.current < -1 || saved.current >= t->count) return false;
    t->current = saved.current;
    t->fullWidth = saved.fullWidth, t->fullHeight = saved.fullHeight;
    t->creationFlags = saved.creationFlags, t->colour = saved.colour;
    // An empty saved string leaves what creation made, as the object had no string of its own.
    if (!image.runTimeString.empty() && !SetTextString(o, image.runTimeString)) return false;
    return true;
}

// ---- question, score, lives and counter objects

// Kinds whose own data is one fixed block of fields: its record in the object, its copy in the image.
struct QuestionBlock {
    using Record = QuestionData;
    static QuestionData& Of(KindImage* image) { return image->question; }
    template <class IO, class R> static void Fields(IO& io, R& r) { QuestionFields(io, r); }
    static bool Fits(const QuestionData& q) { return SizeFits(q.fullWidth, q.fullHeight); }
};
struct CounterBlock {
    using Record = CounterObject;
    static CounterObject& Of(KindImage* image) { return image->counter; }
    template <class IO, class R> static void Fields(IO& io, R& r) { CounterFields(io, r); }
    static bool Fits(const CounterObject& c) {
        return SizeFits(c.fullWidth, c.fullHeight) && std::isfinite(c.minimumDouble) &&
               std::isfinite(c.maximumDouble) && std::isfinite(c.doubleValue);
    }
};

template <class Block> bool WriteFixedKind(KindSink& sink, ObjectHeader* o) {
    auto* record = static_cast<typename Block::Record*>(KindDataOf(o, sizeof(typename Block::Record)));
    if (!record) return false;
    FixedBlock(sink.out, kKindBlockSize, [&](auto& io) { Block::Fields(io, *record); });
    return true;
}
template <class Block> int ReadFixedKind(PositionIn& in, AppRecord*, int16_t, KindImage* image) {
    FixedBlock(in, kKindBlockSize, [&](auto& io) { Block::Fields(io, Block::Of(image)); });
    return Block::Fits(Block::Of(image)) ? kPositionOk : kPositionReadError;
}

bool ApplyQuestion(ObjectHeader* o, const KindImage& image) {
    auto* q = static_cast<QuestionData*>(KindDataOf(o, sizeof(QuestionData)));
    if (!q) return false;
    q->fullWidth = image.question.fullWidth, q->fullHeight = image.question.fullHeight;
    return true;
}

bool ApplyCounter(ObjectHeader* o, const KindImage& image) {
    auto* c = static_cast<CounterObject*>(KindDataOf(o, sizeof(CounterObject)));
    const CounterObject& saved = image.counter;
    if (!c || saved.player != c->player ||
        (saved.valueType != ValueType::kInteger && saved.valueType != ValueType::kDouble))
        return false;
    c->minimum = saved.minimum, c->maximum = saved.maximum;
    c->minimumDouble = saved.minimumDouble, c->maximumDouble = saved.maximumDouble;
    c->valueType = saved.valueType, c->storedValue = saved.storedValue, c->doubleValue = saved.doubleValue;
    c->fullWidth = saved.fullWidth, c->fullHeight = saved.fullHeight;
    c->colour1 = saved.colour1, c->colour2 = saved.colour2;
    c->shown = -1; // drawn again from the restored value
    return true;
}

// ---- rich-text objects: their view (scroll and zoom)

// Choice: an object without a document writes its block as zeros (a zoom of 0 names no view), so
// that the reader, which cannot know whether the saved object had one, always finds the block.
bool WriteRichText(KindSink& sink, ObjectHeader* o) {
    std::vector<uint8_t> block;
    SaveRichTextState(o, block);
    if (block.empty()) block.assign(kRichTextStateSize, 0);
    if (block.size() != kRichTextStateSize) return false;
    sink.out.bytes(block.data(), block.size());
    return true;
}
int ReadRichText(PositionIn& in, AppRecord*, int16_t, KindImage* image) {
    for (uint8_t& b : image->richText) in.u8(b);
    // Scroll values from 0 on (the document holds them to its size once it exists), and a zoom
    // of 1 to 1000, or 0 for an object saved without a document.
    auto word = [&](int k) { return int32_t(byte_order::LoadU32(image->richText.data() + 4 * k)); };
    const bool fits = word(0) >= 0 && word(1) >= 0 && word(2) >= 0 && word(2) <= 1000;
    return fits ? kPositionOk : kPositionReadError;
}
bool ApplyRichText(ObjectHeader* o, const KindImage& image) {
    const uint8_t* zoom = image.richText.data() + 8;
    if ((zoom[0] | zoom[1] | zoom[2] | zoom[3]) == 0) return true; // saved without a document
    size_t used = 0;
    return LoadRichTextState(o, image.richText.data(), image.richText.size(), &used) == 1;
}

// ---- sub-application objects: the object's own block, read by the object once it is made (its
// child is made then), as a plug-in object reads its data

bool WriteSubApplication(KindSink& sink, ObjectHeader* o) {
    return WriteThroughFile(
        sink,
        [](void* object, ZsInputFile file) {
            return WriteSubApplicationState(static_cast<ObjectHeader*>(object), file) != 0;
        },
        o);
}
int ReadSubApplication(PositionIn& in, AppRecord*, int16_t, KindImage* image) {
    const size_t start = in.position();
    uint8_t has = 0;
    in.u8(has);
    if (!in.ok() || has > 1) return kPositionReadError;
    if (has) {
        int32_t frame = 0;
        uint32_t size = 0;
        in.i32(frame), in.u32(size);
        if (!in.ok() || !in.skip(size)) return kPositionReadError;
    }
    image->extensionHasData = 1;
    image->extensionDataSize = uint32_t(in.position() - start);
    return kPositionOk;
}

// ---- plug-in objects: the extension's identifier, whether its own data follows, that data

ExtensionRunRecord* RunRecordOf(AppRecord* app, int16_t kind) {
    return app ? GetExtensionRunRecord(app, kind) : nullptr;
}

bool WriteExtension(KindSink& sink, ObjectHeader* o) {
    ExtensionRunRecord* run = RunRecordOf(o->frameRunState ? o->frameRunState->app : nullptr, o->kind);
    if (!run) return false;
    const uint8_t hasData = run->SaveRunObject ? 1 : 0;
    sink.out.u32(run->info.identifier), sink.out.u8(hasData);
    if (!hasData) return true;
    return WriteCountedFileData(sink, [&](ZsInputFile file) { return run->SaveRunObject(o, file) != 0; });
}
int ReadExtension(PositionIn& in, AppRecord* app, int16_t kind, KindImage* image) {
    in.u32(image->extensionIdentifier), in.u8(image->extensionHasData);
    if (!in.ok()) return kPositionReadError;
    ExtensionRunRecord* run = RunRecordOf(app, kind);
    if (!run || run->info.identifier != image->extensionIdentifier) return kPositionOtherApplication;
    if (image->extensionHasData > 1 || (image->extensionHasData && !run->LoadRunObject))
        return kPositionReadError;
    if (image->extensionHasData) {
        in.u32(image->extensionDataSize);
        if (!in.ok() || !in.skip(image->extensionDataSize)) return kPositionReadError;
    }
    return kPositionOk;
}

constexpr KindSerialiser kNoData{WriteNothing, ReadNothing, ApplyNothing};
constexpr KindSerialiser kBuiltIn[] = {
    kNoData,                                                                      // 0
    kNoData,                                                                      // 1 backdrop
    kNoData,                                                                      // 2 active
    {WriteText, ReadText, ApplyText},                                             // 3 text
    {WriteFixedKind<QuestionBlock>, ReadFixedKind<QuestionBlock>, ApplyQuestion}, // 4 question
    {WriteFixedKind<CounterBlock>, ReadFixedKind<CounterBlock>, ApplyCounter},    // 5 score
    {WriteFixedKind<CounterBlock>, ReadFixedKind<CounterBlock>, ApplyCounter},    // 6 lives
    {WriteFixedKind<CounterBlock>, ReadFixedKind<CounterBlock>, ApplyCounter},    // 7 counter
    {WriteRichText, ReadRichText, ApplyRichText},                                 // 8 rich text
    {WriteSubApplication, ReadSubApplication, ApplyNothing},                      // 9 sub-application
};
constexpr KindSerialiser kExtension{WriteExtension, ReadExtension, ApplyNothing};

} // namespace

bool WriteThroughFile(KindSink& sink, bool (*write)(void* context, ZsInputFile file), void* context) {
    const size_t start = sink.out.position();
    const ZsInputFile file = sink.file(sink.context);
    if (file == kZsNoFile) return false;
    const bool written = write(context, file);
    // What the writer left past its position is not its data.
    const int64_t end = ZsFileTell(file);
    if (!written || end < int64_t(start)) return false;
    sink.out.adopt(size_t(end));
    return sink.out.ok();
}

bool WriteCountedFileData(KindSink& sink, bool (*write)(void* context, ZsInputFile file), void* context) {
    const size_t countAt = sink.out.position();
    sink.out.u32(0);
    if (!WriteThroughFile(sink, write, context)) return false;
    const size_t size = sink.out.position() - countAt - 4;
    if (size > UINT32_MAX) return false;
    sink.out.patchU32(countAt, uint32_t(size));
    return true;
}

bool ExtensionLoadsData(AppRecord* app, ObjectHeader* object, ZsInputFile file) {
    if (object->kind == ObjectKind::kSubApplication) return ReadSubApplicationState(object, file) != 0;
    ExtensionRunRecord* run = RunRecordOf(app, object->kind);
    return run && run->LoadRunObject && run->LoadRunObject(object, file) != 0;
}

const KindSerialiser& KindSerialiserOf(int16_t kind) {
    if (kind >= 0 && size_t(kind) < std::size(kBuiltIn)) return kBuiltIn[kind];
    if (kind >= 32 && kind <= ObjectKind::kLast) return kExtension;
    return kNoData;
}

bool KindKeepsData(int16_t kind) {
    return KindSerialiserOf(kind).read != ReadNothing;
}
