// The SigMF name of a recording's sample form, as its format chunk states it:
// ci16_le for 16-bit integer I/Q, rf32_le for one channel of floats.
#pragma once

#include <string>

#include "header/recording_header.h"

namespace kalimber::sigmf {

// A SigMF datatype and the bytes of one sample frame, or, where SigMF has
// no type for the form, Why it has none ("24-bit integer samples").
struct SampleType {
    std::string Datatype;
    int FrameBytes = 0;
    std::string Why;
};

SampleType TypeOf(const FmtChunk& format);

}  // namespace kalimber::sigmf
