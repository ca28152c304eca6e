/*
 * Gives the build number as a constant and through a function.
 */
#pragma once

constexpr int kZsBuildNumber = 1;

int ZsGetBuildNumber();
