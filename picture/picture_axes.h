// The axes of the session picture: the frequency scale (a waterfall's lanes
// each with its ticks) and the time axis with its caption.
#pragma once

#include <string>

#include "picture/picture_layout.h"
#include "picture/session_picture.h"

namespace kalimber {

// Ticks on the linear scale; on lanes, a line between each two of them.
void DrawFrequencyAxis(std::string& out, const SessionPicture& picture, const PictureLayout& layout);

// Ticks at round times under the frame, as many as their labels leave room
// for, and the caption that says which clock they read.
void DrawTimeAxis(std::string& out, const SessionPicture& picture, const PictureLayout& layout);

}  // namespace kalimber
