#pragma once
// Work on another application (a window message of its window, a sub-application's step) makes
// it current for a scope and puts the previous one back on every way out.
#include "player/runtime/AppList.h"

class CurrentAppScope {
public:
    explicit CurrentAppScope(AppRecord* app) : previous_(SetCurrentApp(app)) {}
    ~CurrentAppScope() { SetCurrentApp(previous_); }
    CurrentAppScope(const CurrentAppScope&) = delete;
    CurrentAppScope& operator=(const CurrentAppScope&) = delete;

private:
    AppRecord* previous_;
};
