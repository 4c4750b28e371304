// The colour bar of a waterfall's legend, which tests and other programs read
// back: an image of the scale's colours and its ticks in dBFS.
#pragma once

#include <string>

#include "picture/session_picture.h"

namespace kalimber {

constexpr int kColourBarWidth = 256;  // a pixel a colour of the scale

// At left, its colours' middle on y: <image class="colour-bar"
// data-low-db="…" data-high-db="…"> whose pixels run from the low end (left)
// to the high end, <line class="db-tick" data-db="…"> ticks with their
// figures under it, and the line that says what it shows. Takes two rows.
void DrawColourBar(std::string& out, const PictureScale& scale, int left, int y);

}  // namespace kalimber
