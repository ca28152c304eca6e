#pragma once
// An object's font and text colour whatever its kind: extension kinds answer through their
// optional entry points; text, score, lives and counter objects keep theirs in their kind's data
// (player/objects/); other kinds have none, which reads as a zeroed record and colour 0.
#include "extension-interface/ObjectFontRecord.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

ObjectFontRecord GetObjectLogFont(ObjectHeader* object);
// newSize, when given, asks for the object's new size (only its width and height are read).
void SetObjectLogFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize);
uint32_t GetObjectTextColor(ObjectHeader* object);
void SetObjectTextColor(ObjectHeader* object, uint32_t colour);
