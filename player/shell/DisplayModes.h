#pragma once
// The choice of a display mode for full screen: the mode that fits the application's window
// best at its depth, from the modes the services library offers.
#include <cstdint>

struct ZsDisplayMode;

struct DisplayModeSearch {
    int wantedWidth = 0, wantedHeight = 0, wantedDepth = 0;
    int bestWidth = 100000, bestHeight = 100000, bestDepth = 0; // depth 0: none found yet
    bool aspectTest = false;
    double targetAspect = 0; // screen height / screen width
    double tolerance = 0;
};

// The routine the enumeration calls for each mode; 0 ends it (an exact match).
int ChooseDisplayModeCallback(const ZsDisplayMode* mode, void* search);
// The search for a window of that size and depth. The aspect test keeps the screen's shape
// within factor hundredths of it (at least 0.005) when the full-screen options ask for it and the
// command line does not switch it off.
DisplayModeSearch DisplayModeSearchFor(int width, int height, int depth, bool keepAspect, uint16_t factor);
// Runs the enumeration; false when no mode fits (bestDepth stays 0).
bool ChooseDisplayMode(DisplayModeSearch* search);
