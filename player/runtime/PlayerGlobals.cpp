/*
 * Defines the one shared state block, which starts from its members' default values.
 */
#include "player/runtime/PlayerGlobals.h"

PlayerGlobals g_player;
