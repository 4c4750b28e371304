// Every form the format chunk can state: unsigned 8-bit, signed 16, 24 and 32-bit
// integers (format 1) and 32-bit floats (format 3), little-endian, 1 or 2 channels.
#include "spectrum/sample_form.h"

#include <cmath>
#include <cstring>

namespace kalimber::spectrum {
namespace {

// Reads one little-endian value at p as a float with full scale 1.0: integers are divided by
// 2^(bits-1), so U8 byte 0 gives -1.0 and byte 255 gives 127/128.
inline float Value(const std::uint8_t* p, Encoding kind) {
    switch (kind) {
        case Encoding::U8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case Encoding::I16: {
            // Passing through uint16_t before int16_t gives two's complement: bytes 0x00, 0x80
            // make -32768, which gives -1.0.
            const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
            return static_cast<float>(v) / 32768.0f;
        }
        case Encoding::I24: {
            const std::uint32_t raw = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                      (static_cast<std::uint32_t>(p[2]) << 16);
            // The shift puts bit 23 in the sign bit, and dividing by 256 is exact because the low
            // 8 bits are zero. For example, 0xFFFFFF becomes -256, then -1.
            const std::int32_t v = static_cast<std::int32_t>(raw << 8) / 256;  // sign from bit 23
            return static_cast<float>(v) / 8388608.0f;
        }
        case Encoding::I32: {
            const std::uint32_t raw = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            // The division is done in double, so the quotient is rounded to float only once.
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
        }
        case Encoding::F32: {
            const std::uint32_t raw = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            float f;
            // The bit pattern, built from little-endian bytes, is read as an IEEE float; memcpy
            // avoids reading it through a wrong pointer type.
            std::memcpy(&f, &raw, sizeof f);
            return f;
        }
    }
    return 0.0f;
}

// One loop a form, its decoding inlined: the hot path of the waterfall.
template <Encoding Kind>
std::uint64_t DecodeAs(const std::uint8_t* bytes, std::size_t values, std::size_t width, float* out) {
    std::uint64_t nonFinite = 0;
    for (std::size_t i = 0; i < values; ++i) {
        const float v = Value(bytes + i * width, Kind);
        // Kind is a template argument, so the integer instantiations drop this test; integers are
        // always finite and within range.
        if (Kind == Encoding::F32 && !(std::fabs(v) <= LargestFloatSample)) {  // NaN fails it too
            ++nonFinite;
            out[i] = 0.0f;
        } else {
            out[i] = v;
        }
    }
    return nonFinite;
}

}  // namespace

// Encoding is checked before channels, block align and rate, so a form with several faults reports
// its encoding first. Kind keeps its default whenever Why is set, so callers must check Why first.
SampleForm FormOf(const FmtChunk& format) {
    SampleForm form;
    const int audioFormat = format.AudioFormat.Get();
    const int bits = format.BitPerSample.Get();
    form.Channels = format.NumChannels.Get();
    form.FrameBytes = format.BlockAlign.Get();
    form.Rate = format.SampleRate.Get();
    if (audioFormat == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        form.Kind = bits == 8 ? Encoding::U8 : bits == 16 ? Encoding::I16 : bits == 24 ? Encoding::I24 : Encoding::I32;
    } else if (audioFormat == 3 && bits == 32) {
        form.Kind = Encoding::F32;
    } else if (audioFormat == 1 || audioFormat == 3) {
        form.Why = std::to_string(bits) + (audioFormat == 1 ? "-bit integer samples" : "-bit floating-point samples");
        return form;
    } else {
        form.Why = "audio format " + std::to_string(audioFormat) + " (neither integer, 1, nor floating-point, 3)";
        return form;
    }
    if (form.Channels != 1 && form.Channels != 2) {
        form.Why = std::to_string(form.Channels) + " channels (one, real, or two, I/Q, are drawn)";
    } else if (form.FrameBytes != form.Channels * bits / 8) {
        form.Why = "a block align of " + std::to_string(form.FrameBytes) + " for " + std::to_string(form.Channels) +
                   " × " + std::to_string(bits) + "-bit samples";
    } else if (form.Rate == 0) {
        form.Why = "a sample rate of 0";
    }
    return form;
}

// Expects a form that FormOf accepted, and an out array of frames × Channels floats. For example,
// two-channel 16-bit audio has FrameBytes 4, which gives a width of 2.
std::uint64_t DecodeFrames(const std::uint8_t* bytes, std::size_t frames, const SampleForm& form, float* out) {
    const std::size_t values = frames * static_cast<std::size_t>(form.Channels);
    const std::size_t width = static_cast<std::size_t>(form.FrameBytes / form.Channels);
    // Turns the runtime kind into a template argument, so each loop inlines a single decoder.
    switch (form.Kind) {
        case Encoding::U8: return DecodeAs<Encoding::U8>(bytes, values, width, out);
        case Encoding::I16: return DecodeAs<Encoding::I16>(bytes, values, width, out);
        case Encoding::I24: return DecodeAs<Encoding::I24>(bytes, values, width, out);
        case Encoding::I32: return DecodeAs<Encoding::I32>(bytes, values, width, out);
        case Encoding::F32: return DecodeAs<Encoding::F32>(bytes, values, width, out);
    }
    return 0;
}

}  // namespace kalimber::spectrum
