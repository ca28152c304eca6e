#pragma once
// The program entry: command line, start-up in order, the loop that steps the application,
// shut-down in order.
#include <string_view>

// Exit codes: 0 after a normal end and when there is no application to play; 1 after a start
// that failed (its message, if any, has been shown).
constexpr int kExitNormal = 0;
constexpr int kExitStartFailed = 1;

int PlayerMain(std::string_view commandLine);
void ShutdownPlayer();
