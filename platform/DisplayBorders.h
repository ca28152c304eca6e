#pragma once
// What a picture placed on an output leaves uncovered: clearing only that, instead of the whole
// output, spares writing every pixel twice when the picture covers most of it.
#include "platform/Window.h"

#include <algorithm>
#include <array>

// Above, below, left of and right of the picture (cut to the output); a part may be empty.
inline std::array<PlRect, 4> PlUncoveredAround(const PlRect& picture, int width, int height) {
    const int top = std::clamp(picture.top, 0, height), bottom = std::clamp(picture.bottom, top, height);
    const int left = std::clamp(picture.left, 0, width), right = std::clamp(picture.right, left, width);
    return {PlRect{0, 0, width, top}, PlRect{0, bottom, width, height}, PlRect{0, top, left, bottom},
            PlRect{right, top, width, bottom}};
}
