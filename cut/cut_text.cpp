// A cut's lines for people: the time, span, tuning and size of each part,
// and the names its parts take beside OUT.
#include "cut/cut_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cut/cut_header.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "session/calendar.h"

namespace kalimber::cut {
namespace {

// "+0:02:00.000"
std::string SpanText(std::int64_t ms) {
    // Hours are not wrapped, while minutes and seconds are taken modulo 60 and milliseconds modulo
    // 1000; for example, 5430250 ms gives "+1:30:30.250". The 48 chars hold any long long in all
    // four fields.
    char text[48];
    std::snprintf(text, sizeof text, "+%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// "1566.000 kHz, 12 kHz wide, 5.5 MB"
std::string TuningAndSize(std::uint32_t centre, std::uint32_t width, std::int64_t bytes) {
    // The centre and width arrive in Hz and are shown in kHz. %g drops trailing zeros, so a width
    // of 12000 prints as "12". Bytes are shown in decimal megabytes, so 5500000 prints as "5.5".
    char text[96];
    std::snprintf(text, sizeof text, "%.3f kHz, %g kHz wide, %.1f MB", centre / 1000.0, width / 1000.0,
                  static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string TimeAt(std::int64_t ms, std::string_view mark) {
    // Where StampAt yields no stamp, the bare number is returned with no mark and no " ms".
    const std::optional<TimeStamp> stamp = StampAt(Millis(std::chrono::milliseconds(ms)));
    return stamp ? TimeText(*stamp) + std::string(mark) : std::to_string(ms);
}

std::string PartSummary(const std::string& name, const Part& part, const RecordingHeader& header, std::int64_t bytes,
                        std::string_view mark) {
    // The name passes through EscapeControls before it is shown.
    return EscapeControls(name) + ": " + TimeAt(part.StartMs, mark) + " " + SpanText(part.StopMs - part.StartMs) + ", " +
           TuningAndSize(header.Auxi.CenterFreq.Get(), header.Auxi.Bandwidth.Get(), bytes);
}

std::vector<std::string> PartNames(const std::string& out, std::size_t parts) {
    const std::string name = PathText(PathFromText(out).filename());
    // The folder is kept as the user spelled it by cutting OUT's filename off its end, so
    // "d/catch.wav" leaves "d/". std::min keeps the cut length within OUT when the filename is the
    // longer of the two.
    const std::string folder = out.substr(0, out.size() - std::min(out.size(), name.size()));
    std::vector<std::string> names;
    for (std::size_t p = 1; p <= parts; ++p) {
        // The first part keeps OUT exactly; each later part takes PartName of the filename with
        // its number, prefixed by that folder.
        names.push_back(p == 1 ? out : folder + PartName(name, p));
    }
    return names;
}

}  // namespace kalimber::cut
