#pragma once
// The object font cache: bank font numbers turned into drawable fonts for the text, score,
// lives and counter objects, in two tables of eight (fonts drawn without smoothing, as bit 29 of
// an object's ink asks, and the others). A font is made once per number and table; every lookup
// counts, and a full table gives up the entry with the fewest lookups.
//
// A handle is borrowed: it stays valid until the next lookup that may replace an entry, so a
// caller uses it within one measure or draw and never keeps it.
#include <cstdint>

struct ZsInstance;
struct ZsTextFont;

// Bit 29 of an object's ink: its text is drawn without smoothing.
inline constexpr uint32_t kInkNonAntialiasedText = 0x20000000;

// Number 0, a number the bank does not hold, or a font that cannot be made: the system font,
// which is never entered in a table.
ZsTextFont* GetObjectFont(int32_t number, bool nonAntialiased);
// The number's fonts leave both tables: the bank may give the number to another face later.
// 0 and numbers not cached are ignored.
void ReleaseObjectFont(int32_t number);
// An object's own bank font given back to the bank; once the bank has let the number go, its
// cached fonts go too, so a face the bank later gives the same number is never drawn with these.
void ReleaseBankFont(ZsInstance* bank, int32_t number);
struct ObjectHeader;
struct ObjectFontRecord;
struct ObjectRect;
// A text or counter object takes a new own font of the record's face (the old one given back
// as above; kept when the bank refuses the new one) and, with a rectangle, its size as its full
// size; the object is redrawn.
void SetOwnFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize, int32_t* ownFont,
                int32_t* fullWidth, int32_t* fullHeight);
// Every entry of both tables freed; when the next frame's resources are prepared.
void FreeObjectFonts();

struct ZsLogFont;
// The same face in the record the font actions use and in the bank's form.
void FaceFromRecord(const ObjectFontRecord& record, ZsLogFont* face);
void RecordFromFace(const ZsLogFont& face, ObjectFontRecord* record);
// The face of a bank font into the record; false (and a zeroed record) for number 0 or a number
// the bank does not hold.
bool BankFontRecord(int32_t number, ObjectFontRecord* record);
// A new bank font of the record's face; 0 when the bank refuses it.
int32_t AddBankFont(const ObjectFontRecord& record);
