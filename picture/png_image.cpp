// PNG's chunks written by hand (their lengths big-endian, each with its CRC),
// the image data deflated by zlib at a fixed level.
#include "picture/png_image.h"

#include <algorithm>
#include <iterator>

#include <zlib.h>

namespace kalimber {
namespace {

void BigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void Chunk(std::string& out, const char (&type)[5], const std::string& data) {
    BigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    BigEndian(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Viridis at ten stops, from dark purple through blue and green to yellow.
constexpr Rgb kStops[] = {{68, 1, 84},    {72, 40, 120},  {62, 73, 137},  {49, 104, 142}, {38, 130, 142},
                          {31, 158, 137}, {53, 183, 121}, {110, 206, 88}, {181, 222, 43}, {253, 231, 37}};

}  // namespace

const std::array<Rgb, 256>& ScaleColours() {
    static const std::array<Rgb, 256> colours = [] {
        std::array<Rgb, 256> table{};
        constexpr int kLast = static_cast<int>(std::size(kStops)) - 1;
        for (int i = 1; i < 256; ++i) {
            // Entries 1 to 255 over the stops, in whole numbers (the same on every CPU).
            const int at = (i - 1) * kLast * 256 / 254;
            const int stop = std::min(at / 256, kLast - 1);
            const int part = at - stop * 256;
            auto mix = [&](std::uint8_t a, std::uint8_t b) {
                return static_cast<std::uint8_t>((a * (256 - part) + b * part + 128) / 256);
            };
            table[static_cast<std::size_t>(i)] = {mix(kStops[stop].R, kStops[stop + 1].R),
                                                  mix(kStops[stop].G, kStops[stop + 1].G),
                                                  mix(kStops[stop].B, kStops[stop + 1].B)};
        }
        return table;
    }();
    return colours;
}

std::string PalettePng(int width, int height, const std::vector<std::uint8_t>& indices) {
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    BigEndian(header, static_cast<std::uint32_t>(width));
    BigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, no filter method, no interlace
    Chunk(png, "IHDR", header);
    std::string palette;
    for (const Rgb& c : ScaleColours()) {
        palette += static_cast<char>(c.R);
        palette += static_cast<char>(c.G);
        palette += static_cast<char>(c.B);
    }
    Chunk(png, "PLTE", palette);
    Chunk(png, "tRNS", std::string(1, '\0'));  // entry 0 transparent, the rest opaque
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(indices.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                   static_cast<std::size_t>(width));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string deflated(size, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    deflated.resize(size);
    Chunk(png, "IDAT", deflated);
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace kalimber
