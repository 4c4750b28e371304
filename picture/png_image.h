// A raster as a PNG file: 8-bit palette images, deflated with zlib, with the
// colours of the waterfall's power scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kalimber {

struct Rgb {
    std::uint8_t R, G, B;
};

// The power scale's 256 colours, their lightness rising with power (a
// viridis-like map, readable in grey and by colour-blind readers). Entry 0 is
// no colour: where nothing was recorded, the PNG is transparent.
const std::array<Rgb, 256>& ScaleColours();

// A PNG of width × height palette indices, row by row from the top; index 0
// transparent. The same pixels give the same bytes.
std::string PalettePng(int width, int height, const std::vector<std::uint8_t>& indices);

}  // namespace kalimber
