#pragma once
// The dialog script: answers of message boxes and dialogs for runs without a person, read from
// the file named by ZR_DIALOG_SCRIPT (UTF-8) when the layer starts. Without a script, or when it
// has no answer left, every box and dialog takes its default button.
//
// One answer a line, used in order by the boxes and dialogs as they come:
//
//   # a comment; blank lines are skipped too
//   box yes                      the next message box answers Yes
//   box 2                        ... answers by number (1 OK, 2 Cancel, 3 Abort, 4 Retry,
//                                    5 Ignore, 6 Yes, 7 No)
//   box default                  ... takes its default button
//   box no "Save changes"        ... answers No, and its caption or text must contain the
//                                    words (case-insensitive)
//   dialog 703 set 1000 "secret" an action inside dialog 703 (for the dialog code to carry out):
//   dialog 703 click 1           a dialog takes, in order, the lines of its id at the head of
//                                the script
//   file "saves\game.zrp"        the next open or save dialog chooses that name
//   file cancel                  ... is cancelled
//
// Words are separated by blanks; a word in double quotes may hold blanks, and \" and \\ stand for
// a quote and a backslash inside it. Words are turned into Windows-1252.
//
// A line that does not fit the box or dialog that comes (another kind, a button the box does not
// have, a text it does not hold) is reported on standard error as "dialog script: line N: ...",
// and the default button answers; a line of another kind stays for what it was written for.
#include <string>
#include <string_view>
#include <vector>

struct PlScriptLine {
    int number = 0;                 // line number in the script
    std::string kind;               // "box", "dialog", ...; lower case
    std::vector<std::string> words; // after the kind
};

// The next line not yet used, without using it.
bool PlScriptPeek(PlScriptLine* line);
// Uses the next line when it is of that kind.
bool PlScriptTake(std::string_view kind, PlScriptLine* line);
// Replaces the script by a text in the same format (the file is read this way).
void PlScriptLoadText(std::string_view text);
// True once a script was loaded: the run has nobody to answer, and real boxes are never shown.
bool PlScriptLoaded();
void PlScriptReport(const PlScriptLine& line, std::string_view problem);

// Reads a script line into its words; false for an unclosed quote.
bool PlScriptSplitWords(std::string_view line, std::vector<std::string>* words);
