// The form of a recording's samples as its format chunk states it, and the
// decoding of its frames into the floats an FFT takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "header/recording_header.h"

namespace kalimber::spectrum {

enum class Encoding { U8, I16, I24, I32, F32 };

// A form that can be drawn, or Why not ("audio format 2", "a block align of
// 0 for 2 × 16-bit samples", "0 channels", "a sample rate of 0").
struct SampleForm {
    Encoding Kind = Encoding::I16;
    int Channels = 2;      // 1: a real signal; 2: I/Q, channel 1 I and channel 2 Q
    int FrameBytes = 4;
    std::uint32_t Rate = 0;
    std::string Why;
};

SampleForm FormOf(const FmtChunk& format);

// A float sample past this is no signal a receiver wrote (full scale is
// 1.0), and its square would overflow the spectrum's floats: it is left out
// like one that is not finite.
inline constexpr float LargestFloatSample = 1099511627776.0f;  // 2^40

// Decodes frames into out, scaled to [-1, 1): I and Q interleaved for two
// channels, one value a frame for one. A value that is not finite (NaN,
// infinity) or lies past +-LargestFloatSample becomes 0, left out of the
// power; the count of them is returned.
std::uint64_t DecodeFrames(const std::uint8_t* bytes, std::size_t frames, const SampleForm& form, float* out);

}  // namespace kalimber::spectrum
