// The sample form read from the format chunk: integer (1) or float (3), one
// channel (real) or two (I/Q), 8 to 64 bits, and a block align that agrees.
#include "sigmf/sample_type.h"

namespace kalimber::sigmf {

SampleType TypeOf(const FmtChunk& format) {
    const int audioFormat = format.AudioFormat.Get();
    const int channels = format.NumChannels.Get();
    const int bits = format.BitPerSample.Get();
    const int blockAlign = format.BlockAlign.Get();
    SampleType type;
    if (channels != 1 && channels != 2) {
        type.Why = std::to_string(channels) + " channels (SigMF's types have one, real, or two, I/Q)";
        return type;
    }
    const char* kind = nullptr;
    if (audioFormat == 1) {
        // WAV's 8-bit samples are unsigned, the wider ones signed.
        kind = bits == 8 ? "u8" : bits == 16 ? "i16_le" : bits == 32 ? "i32_le" : nullptr;
        if (kind == nullptr) {
            type.Why = std::to_string(bits) + "-bit integer samples";
        }
    } else if (audioFormat == 3) {
        kind = bits == 32 ? "f32_le" : bits == 64 ? "f64_le" : nullptr;
        if (kind == nullptr) {
            type.Why = std::to_string(bits) + "-bit floating-point samples";
        }
    } else {
        type.Why = "audio format " + std::to_string(audioFormat) + " (neither integer, 1, nor floating-point, 3)";
    }
    if (kind == nullptr) {
        return type;
    }
    if (blockAlign != channels * bits / 8) {
        type.Why = "a block align of " + std::to_string(blockAlign) + " for " + std::to_string(channels) + " × " +
                   std::to_string(bits) + "-bit samples";
        return type;
    }
    if (format.SampleRate.Get() == 0) {
        type.Why = "a sample rate of 0";
        return type;
    }
    type.Datatype = std::string(channels == 2 ? "c" : "r") + kind;
    type.FrameBytes = blockAlign;
    return type;
}

}  // namespace kalimber::sigmf
