// Draws a session as one SVG 1.1 document: time across, frequency up, a bar per
// recording, breaks in red, every text placed where no other lies; whole numbers only.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "picture/colour_bar.h"
#include "picture/picture_axes.h"
#include "picture/picture_labels.h"
#include "picture/picture_layout.h"
#include "picture/picture_text.h"
#include "picture/svg_pieces.h"
#include "picture/session_picture.h"
#include "report/writers.h"

namespace kalimber {
namespace {

// Every line of the legend and the lists moves y down by this many pixels; a list's heading first
// adds half of it as a gap.
constexpr int kRow = 18;  // a line of the legend or of the lists
constexpr std::size_t kLegendChains = 10;  // chains named in the legend; the colours repeat after them
constexpr std::size_t kHeadingPaths = 4;   // paths named in the heading
constexpr const char* kPalette[] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd", "#17becf",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#393b79"};
constexpr std::size_t kColours = std::size(kPalette);
// DrawLegend indexes kPalette[c] with no modulo, which stays in range only because at most
// kLegendChains chains are named and that equals the palette's size.
static_assert(kColours == kLegendChains);


// A waterfall's strips: each PNG in its lane, a pixel a column and a row.
void DrawStrips(std::string& out, const SessionPicture& picture, const PictureLayout& layout) {
    // A strip whose lane is not in the layout, or which has no PNG, is skipped without a message.
    for (const PictureStrip& strip : picture.Strips) {
        const PictureBand* band = layout.BandOf(strip.CenterHalfHz);
        if (band == nullptr || strip.Png.empty()) {
            continue;
        }
        // Width and height are the strip's columns and rows, so its PNG maps pixel for pixel onto
        // the frame; pixelated rendering and no aspect keeping stop the browser from smoothing or
        // fitting it. The lane's Y0 goes through Px, so it is in tenths of a pixel.
        out += "<image x=\"" + std::to_string(kFrameLeft + strip.FirstColumn) + "\" y=\"" + Px(band->Y0) +
               "\" width=\"" + std::to_string(strip.Columns) + "\" height=\"" + std::to_string(strip.Rows) +
               "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" data-start=\"" +
               XmlText(strip.StartText) + "\" data-stop=\"" + XmlText(strip.StopText) + "\" data-low-hz=\"" +
               HzFigure(strip.LowHz) + "\" data-high-hz=\"" + HzFigure(strip.HighHz) +
               "\" xlink:href=\"data:image/png;base64," + Base64(strip.Png) + "\"><title>" + XmlText(strip.Title) +
               "</title></image>\n";
    }
}

void DrawChains(std::string& out, const SessionPicture& picture, const PictureLayout& layout) {
    // Chain c takes kPalette[c % kColours], so chain 11 shares chain 1's colour, as the legend
    // says.
    for (std::size_t c = 0; c < picture.Chains.size(); ++c) {
        const PictureChain& chain = picture.Chains[c];
        // Over a waterfall a bar is its outline, so that the spectrum shows.
        out += picture.Columns > 0 ? "<g fill=\"none\" stroke=\"" + std::string(kPalette[c % kColours]) + "\">\n"
                                   : "<g fill=\"" + std::string(kPalette[c % kColours]) + "\">\n";
        for (const PictureBar& bar : chain.Bars) {
            std::int64_t x0 = layout.X(bar.Span.StartMs), x1 = layout.X(bar.Span.StopMs);
            // X gives tenths of a pixel, so the frame's whole-pixel edges are scaled by 10 to
            // bound the widening in the same unit.
            Widen(x0, x1, 10, kFrameLeft * 10, layout.Right * 10);
            const auto [y0, y1] = layout.BarY(bar.Span);
            out += "<rect " + Rect(x0, y0, x1, y1) + "><title>" + XmlText(bar.Title) + "</title></rect>\n";
        }
        out += "</g>\n";
        // The link: through the middle of each file, from one file's stop to
        // the next one's start; over a waterfall only between the files, so
        // that it never covers a sample.
        if (chain.Bars.size() > 1 && !picture.Banded) {
            std::string path;
            const auto middle = [&](const PictureBar& bar) {
                // Halfway as low plus half the width rather than (low + high) / 2: for 14000000 to
                // 14000010 half hertz it gives 14000005 without adding the two ends.
                return Px(layout.CenterY(bar.Span.LowHalfHz + (bar.Span.HighHalfHz - bar.Span.LowHalfHz) / 2));
            };
            for (std::size_t b = 0; b < chain.Bars.size(); ++b) {
                const PictureBar& bar = chain.Bars[b];
                // Without a waterfall the whole chain is one path: M only at its first point and L
                // after, so the stretch from one file's stop to the next one's start is drawn too.
                if (picture.Columns == 0) {
                    path += path.empty() ? "M" : "L";
                    path += Px(layout.X(bar.Span.StartMs)) + " " + middle(bar) + "L" + Px(layout.X(bar.Span.StopMs)) +
                            " " + middle(bar);
                } else if (b + 1 < chain.Bars.size() && chain.Bars[b + 1].Span.StartMs > bar.Span.StopMs) {
                    const PictureBar& next = chain.Bars[b + 1];
                    path += "M" + Px(layout.X(bar.Span.StopMs)) + " " + middle(bar) + "L" +
                            Px(layout.X(next.Span.StartMs)) + " " + middle(next);
                }
            }
            if (!path.empty()) {
                out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#202020\" stroke-opacity=\"0.55\"/>\n";
            }
        }
    }
}

// The legend and the lists of numbered breaks and of what is not drawn,
// from y down; returns the y after them.
int DrawLegend(std::string& out, const SessionPicture& picture, const std::vector<std::string>& listed, int y) {
    out += Line(kFrameLeft, y, "Legend", 12, true);
    y += kRow;
    const std::size_t named = std::min(picture.Chains.size(), kLegendChains);
    for (std::size_t c = 0; c < named; ++c) {
        const PictureChain& chain = picture.Chains[c];
        out += "<rect x=\"" + std::to_string(kFrameLeft) + "\" y=\"" + std::to_string(y - 10) +
               "\" width=\"16\" height=\"10\" fill=\"" + kPalette[c] + "\"/>\n";
        out += Line(kFrameLeft + 24, y,
                    "chain " + std::to_string(c + 1) + " from " + chain.First + ": " + Plural(chain.Files, "file", "files"));
        y += kRow;
    }
    // With 13 chains, 10 are named and this line reads "and 3 more chains".
    if (picture.Chains.size() > named) {
        out += Line(kFrameLeft + 24, y, "and " + Plural(picture.Chains.size() - named, "more chain", "more chains") +
                                             ", in the same colours in turn");
        y += kRow;
    }
    out += "<path d=\"M" + std::to_string(kFrameLeft) + " " + std::to_string(y - 5) + "h16\" stroke=\"#202020\" "
           "stroke-opacity=\"0.55\"/>\n";
    out += Line(kFrameLeft + 24, y, "the link from each file of a chain to the next, through its centre frequency");
    y += kRow;
    // Breaks counts unplaced breaks as well, so this entry can appear when no red mark is drawn.
    if (picture.Breaks > 0) {  // red only where something breaks
        out += "<rect x=\"" + std::to_string(kFrameLeft + 6) + "\" y=\"" + std::to_string(y - 12) +
               "\" width=\"4\" height=\"14\" fill=\"" + kBreakRed + "\"/>\n";
        out += Line(kFrameLeft + 24, y,
                    "a break: a gap or an overlap past the largest gap allowed, a field that changes, "
                    "or a chain's end at a missing file, a loop or a fork");
        y += kRow;
    }
    // The colour bar takes two rows: only a waterfall with a scale PNG has one.
    if (picture.Columns > 0 && !picture.Scale.Png.empty()) {
        DrawColourBar(out, picture.Scale, kFrameLeft, y);
        y += 2 * kRow;
    }
    out += Line(kFrameLeft, y, "Hover over a recording or a break for its files, times and frequencies.");
    y += kRow;
    // These are the break texts DrawMarks gave back because they found no room on the picture.
    if (!listed.empty()) {
        y += kRow / 2;
        out += Line(kFrameLeft, y, "Breaks by number, where the picture has no room for their text", 12, true);
        y += kRow;
        for (const std::string& line : listed) {
            out += Line(kFrameLeft, y, line);
            y += kRow;
        }
    }
    if (!picture.Failures.empty()) {
        y += kRow / 2;
        out += Line(kFrameLeft, y, "Not drawn: " + Plural(picture.Failures.size(), "file", "files"), 12, true);
        y += kRow;
        for (const PictureFailure& failure : picture.Failures) {
            out += Line(kFrameLeft, y, failure.Path + ": " + failure.Reason);
            y += kRow;
        }
    }
    return y;
}

std::string Heading(const SessionPicture& picture) {
    std::string paths;
    // At most four paths, comma separated; with six it reads "a, b, c, d and 2 more".
    for (std::size_t i = 0; i < picture.Paths.size() && i < kHeadingPaths; ++i) {
        paths += (i == 0 ? "" : ", ") + picture.Paths[i];
    }
    if (picture.Paths.size() > kHeadingPaths) {
        paths += " and " + std::to_string(picture.Paths.size() - kHeadingPaths) + " more";
    }
    return paths;
}

// From the first recording's start to the last one's stop, as drawn.
std::string SpanText(const SessionPicture& picture) {
    std::int64_t first = 0, last = 0;
    // The first bar seeds first and last, so a session whose times are all before or after zero
    // still gets its true bounds.
    bool any = false;
    for (const PictureChain& chain : picture.Chains) {
        for (const PictureBar& bar : chain.Bars) {
            first = any ? std::min(first, bar.Span.StartMs) : bar.Span.StartMs;
            last = any ? std::max(last, bar.Span.StopMs) : bar.Span.StopMs;
            any = true;
        }
    }
    // With no bar drawn the line starts straight at "recorded total".
    if (!any) {
        return "";
    }
    // Wide enough for any two times of the calendar a header holds.
    const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
    return "session span " + DurationText(span) + " (" + MomentText(first) + " to " + MomentText(last) + "); ";
}

}  // namespace

std::string SessionSvg(const SessionPicture& picture) {
    // Computed once; every axis, strip, bar and text below is placed through this same layout.
    const PictureLayout layout = LayOut(picture);
    std::string body;
    // Only a size hint: about 256 bytes per file plus 16 KiB for the fixed parts.
    body.reserve(256 * picture.Files + 16384);
    body += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    body += Line(kFrameLeft, 28, "Session: " + Heading(picture), 18, true);
    body += Line(kFrameLeft, 50,
                 Plural(picture.Files, "file", "files") + ", " + Plural(picture.Chains.size(), "chain", "chains") +
                     ", " + Plural(picture.Breaks, "break", "breaks"));
    body += Line(kFrameLeft, 68,
                 SpanText(picture) + "recorded total " + DurationText(picture.DurationMs) + " (" +
                     std::to_string(picture.DurationMs) + " ms), all files added up");
    std::vector<std::string> listed;
    // An empty layout gets a centred message in the frame instead of axes and bars.
    if (layout.Empty()) {
        body += Text((kFrameLeft + layout.Right) / 2, kFrameTop + kFrameHeight / 2, "no recording to draw",
                     " text-anchor=\"middle\"");
    } else {
        DrawFrequencyAxis(body, picture, layout);
        DrawTimeAxis(body, picture, layout);
        // Strips go before the chains so that bar outlines and links lie over the rasters.
        DrawStrips(body, picture, layout);
        DrawChains(body, picture, layout);
        // One places object goes through LabelBands, DrawMarks and NameBars in that order, so
        // later texts are placed where earlier ones do not lie.
        TextPlaces places;
        if (picture.Columns == 0) {
            LabelBands(body, layout, places);  // a waterfall's lanes mark their centres on the axis
        }
        listed = DrawMarks(body, picture, layout, places);
        NameBars(body, picture, layout, places);
    }
    // The frame's outline is drawn after its contents, so it stays on top of them.
    body += "<rect x=\"" + std::to_string(kFrameLeft) + "\" y=\"" + std::to_string(kFrameTop) + "\" width=\"" +
            std::to_string(layout.Right - kFrameLeft) + "\" height=\"" + std::to_string(layout.Bottom - kFrameTop) +
            "\" fill=\"none\" stroke=\"#808080\"/>\n";
    // The legend starts 84 pixels under the frame; the page ends one row after it.
    const int height = DrawLegend(body, picture, listed, layout.Bottom + 84) + kRow;
    // Size and viewBox match, so one user unit is one pixel.
    const std::string size = "width=\"" + std::to_string(layout.Page) + "\" height=\"" + std::to_string(height) +
                             "\" viewBox=\"0 0 " + std::to_string(layout.Page) + " " + std::to_string(height) + "\"";
    // A waterfall's rasters are images, which SVG 1.1 names through XLink.
    const char* xlink = picture.Columns > 0 ? "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " : "";
    // The header is written last because the page height is known only once the legend has been
    // laid out.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(xlink) + "version=\"1.1\" " +
           size + " font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
           XmlText("kalimber session: " + Heading(picture)) + "</title>\n" + body + "</svg>\n";
}

}  // namespace kalimber
