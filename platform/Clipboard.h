#pragma once
// The system's clipboard of text: the desktop's with a display, a clipboard of this process
// without one. Texts are Windows-1252 inside the system and UTF-8 on the desktop's clipboard.
#include <string>
#include <string_view>

bool PlClipboardHasText();
// "" when it holds no text.
std::string PlGetClipboardText();
// An empty text empties the clipboard. False when the clipboard could not take it.
bool PlSetClipboardText(std::string_view text);
