#pragma once
// Opening an external document or program (the application's help file) with the system's
// opener, from an argument list and never through a shell. One launched program is tracked
// at a time.
#include <string>
#include <vector>

struct PlWindow;

// Starts the opener on the path when the path names an existing regular file and the program
// launched before has ended. True when it was started.
bool RunExternalProgram(PlWindow* owner, const std::string& path);
// The opener's argument list, in front of the file's native path (default: xdg-open).
void SetExternalOpener(std::vector<std::string> opener);
// Waits for the tracked program to end (shut-down and tests).
void WaitForExternalProgram();
// The argument list that opens a document (a native path) with the opener.
std::vector<std::string> OpenerArguments(const std::string& nativePath);
