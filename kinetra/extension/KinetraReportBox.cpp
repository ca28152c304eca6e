// The plug-in shows the engine's reports in the platform's box from the moment it is loaded,
// before the player calls any of its entry points.
#include "kinetra/extension/KinetraReportBox.h"

namespace {
[[maybe_unused]] const knReportHandler s_engineHandler = knSetReportHandler(kinetra::ShowReportBox);
} // namespace
