#pragma once
// The player's global state for one test: an instance of the services library, error boxes
// off (unless asked), and everything released and reset at the end, the window classes
// unregistered as the player's end does. Sessions made while another one is alive share its
// state: each frees the applications it loaded at its end, and the first one made releases the
// rest.
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/Scratch.h"

#include <span>
#include <string>
#include <vector>

struct AppRecord;

namespace zrtest {

class PlayerSession {
public:
    explicit PlayerSession(bool errorMessages = false);
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Writes the bytes to a file of the scratch folder and answers its player path.
    std::string write(const std::string& name, std::span<const uint8_t> bytes);
    // Loads a main application from bytes; *error gets the code (0 on success).
    AppRecord* loadMain(std::span<const uint8_t> bytes, int* error = nullptr);

    ScratchFolder scratch;

private:
    bool outermost_ = false;
    bool errorMessagesBefore_ = false;
    std::vector<AppRecord*> loaded_; // by loadMain
};

} // namespace zrtest
