/*
 * Passes clipboard calls to the current backend, converting its UTF-8 to Windows-1252 on reading
 * and back on writing.
 */
#include "platform/Clipboard.h"

#include "platform/Internal.h"
#include "platform/Text.h"

bool PlClipboardHasText() {
    return pl::GetBackend().ClipboardHasText();
}

std::string PlGetClipboardText() {
    return PlUtf8ToCp1252(pl::GetBackend().ClipboardText());
}

bool PlSetClipboardText(std::string_view text) {
    return pl::GetBackend().SetClipboardText(PlCp1252ToUtf8(text));
}
