#pragma once
// Programs started by the player. A program is started from an argument list, never through a
// shell, so no text of an application can change what runs beyond naming the program and its
// arguments. Finished programs are reaped as the calls below look at them.
#include <cstdint>
#include <string>
#include <vector>

// arguments[0] names the program: a native path when it holds a '/', else a name looked up in
// PATH. The program gets the player's environment and its working folder. Answers an id (above
// 0), or -1 when nothing could be started (no arguments, a program that cannot be run).
int64_t PlStartProcess(const std::vector<std::string>& arguments);
// True while the program of that id runs; false once it ended or for an unknown id.
bool PlProcessRunning(int64_t id);
// Waits, in the system's real time, until the program has ended, a message waits in this
// thread's queue, or timeoutMs have passed; true when the program has ended. The headless clock
// does not move meanwhile: a program outside runs in real time.
bool PlWaitForProcess(int64_t id, uint32_t timeoutMs);
