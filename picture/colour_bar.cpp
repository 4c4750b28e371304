// The colour bar of a waterfall's legend: the scale's colours from its low
// end to its high one, ticks at round dBFS, and what the colours mean.
#include "picture/colour_bar.h"

#include <cmath>
#include <cstdio>

#include "picture/svg_pieces.h"

namespace kalimber {

void DrawColourBar(std::string& out, const PictureScale& scale, int left, int y) {
    char db[64];
    std::snprintf(db, sizeof db, "\" data-low-db=\"%.1f\" data-high-db=\"%.1f\"", scale.LowDb, scale.HighDb);
    out += "<image class=\"colour-bar\" x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(y - 10) +
           "\" width=\"" + std::to_string(kColourBarWidth) +
           "\" height=\"12\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated" + db +
           " xlink:href=\"data:image/png;base64," + Base64(scale.Png) + "\"/>\n";
    const double span = scale.HighDb - scale.LowDb;
    double step = 1;
    // The step is the first round value giving at most six intervals over the span; for a 37 dB
    // span, 5 gives 7.4 and 10 gives 3.7, so ticks fall every 10 dB. Past 200 the step stays 200.
    for (const double each : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0}) {
        step = each;
        if (span / each <= 6) {
            break;
        }
    }
    // Ticks start at the lowest multiple of step at or above LowDb (-93 with step 10 gives -90),
    // and the 1e-9 keeps a tick landing on HighDb.
    for (double tick = std::ceil(scale.LowDb / step) * step; tick <= scale.HighDb + 1e-9; tick += step) {
        // With -100 to -20 dB, a tick at -60 lands 128 pixels into the bar.
        const double x = left + kColourBarWidth * (tick - scale.LowDb) / span;
        char line[160];
        std::snprintf(line, sizeof line,
                      "<line class=\"db-tick\" data-db=\"%g\" x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" "
                      "stroke=\"#202020\"/>\n",
                      tick, x, y + 2, x, y + 6);
        out += line;
        // %g gives labels like -60, without trailing zeros.
        std::snprintf(line, sizeof line, "%g", tick);
        out += Text(static_cast<int>(std::lround(x)), y + 17, line, " font-size=\"10\" text-anchor=\"middle\"");
    }
    out += Line(left + kColourBarWidth + 8, y,
                "power in dBFS (0 is a full-scale tone), " + DecibelText(scale.LowDb) + " to " +
                    DecibelText(scale.HighDb));
}

}  // namespace kalimber
