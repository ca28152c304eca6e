#pragma once
// Each object kind's own data in a saved position, one serialiser pair per kind: the writer puts
// the kind's block after the common blocks; the reader reads it into a KindImage and checks it
// without touching any object; the apply step puts a checked image into a fresh object.
#include "extension-interface/ObjectHeader.h"
#include "player/objects/CounterObject.h"
#include "player/objects/QuestionObject.h"
#include "player/objects/RichTextObject.h"
#include "player/objects/TextObject.h"
#include "player/saves/PositionCodec.h"
#include "zrvs2/ZsFile.h"

#include <array>
#include <cstdint>
#include <string>

struct AppRecord;

struct KindImage {
    TextObject text{};
    std::string runTimeString; // text objects
    CounterObject counter{};
    QuestionData question{};
    std::array<uint8_t, kRichTextStateSize> richText{}; // rich-text objects' view, as saved
    uint32_t extensionIdentifier = 0;
    uint8_t extensionHasData = 0; // the plug-in's own data follows in the file
    uint32_t extensionDataSize = 0;
};

// What the writer of a kind is handed: the bytes written so far, and a file over them for the
// plug-ins and sub-applications that write their own data.
struct KindSink {
    PositionOut& out;
    // A memory file over the bytes written so far, at their end (PositionOut::finish has run);
    // -1 when none can be made. What is written through it is taken back with PositionOut::adopt.
    ZsInputFile (*file)(void* context);
    void* context;
};

// What `write` puts through the sink's file, behind a u32 byte count, so that a reader can check
// the whole position before any object exists to read it. False when a write fails or `write`
// answers false.
bool WriteCountedFileData(KindSink& sink, bool (*write)(void* context, ZsInputFile file), void* context);
template <class Write> bool WriteCountedFileData(KindSink& sink, const Write& write) {
    return WriteCountedFileData(
        sink, [](void* context, ZsInputFile file) { return (*static_cast<const Write*>(context))(file); },
        const_cast<Write*>(&write));
}
// Hands the sink's file to `write` and takes back what it wrote; false when `write` fails.
bool WriteThroughFile(KindSink& sink, bool (*write)(void* context, ZsInputFile file), void* context);

struct KindSerialiser {
    bool (*write)(KindSink& sink, ObjectHeader* object);
    // The image is read from the file; 0, or the load error (a short read is the reader's).
    int (*read)(PositionIn& in, AppRecord* app, int16_t kind, KindImage* image);
    // Puts the image into the object just created from that definition; false when the object
    // cannot take it.
    bool (*apply)(ObjectHeader* object, const KindImage& image);
};

// A plug-in object's data follows its kind data in the file; the loader hands the file to the
// plug-in once the object is made (ExtensionLoadsData).
bool ExtensionLoadsData(AppRecord* app, ObjectHeader* object, ZsInputFile file);

// The pair of a kind (2..9 built-in, 32..127 extensions); a kind without data has do-nothing cells.
const KindSerialiser& KindSerialiserOf(int16_t kind);
// False for a kind whose cells do nothing: its objects have no block of their own in the file.
bool KindKeepsData(int16_t kind);
