// The player program: everything lives in the player library; this is only its entry.
#include "player/shell/CommandLine.h"
#include "player/shell/PlayerMain.h"

int main(int argc, char** argv) {
    return PlayerMain(JoinArguments(argc, argv));
}
