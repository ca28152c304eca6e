#include "zrvs2/ZsBuild.h"

// The library's build number, shown in the window title by the debug switch.
int ZsGetBuildNumber() { return kZsBuildNumber; }
