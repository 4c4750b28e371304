// The options as the parser gives them, and the checks that tie them
// together into the command line the tool runs.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace kalimber {

// What the parser read that the command line keeps in another form: the
// form flags, the values still as text, and which options were given.
struct GivenOptions {
    bool Json = false;
    bool Csv = false;
    bool Svg = false;
    bool Brief = false;
    bool CenterFreq = false;
    bool Bandwidth = false;
    bool Shift = false;
    bool Start = false;
    bool Log = false;
    bool Undo = false;
    bool MaxGap = false;
    bool DryRun = false;
    bool PreserveMtime = false;
    bool Summary = false;
    bool Fft = false;
    bool Width = false;
    bool Height = false;
    bool Span = false;
    bool Peak = false;
    bool Db = false;
    bool Cut = false;
    bool Output = false;
    bool Force = false;
    bool Band = false;
    bool Rate = false;
    bool Float = false;
    std::string CutText;
    std::string BandText;
    std::string RateText;
    std::string FftText;
    std::string WidthText;
    std::string HeightText;
    std::string SpanText;
    std::string DbText;
    std::string CenterFreqText;
    std::string BandwidthText;
    std::string ShiftText;
    std::string StartText;
    std::string MaxGapText;
    std::vector<std::string> Sets;    // in the order given
    std::vector<std::string> Wheres;  // in the order given
};

// Ties the options together: -1 where the tool goes on with them, or
// ExitUsage after a usage error, told in the tool's words.
int TieOptions(const std::vector<std::string>& arguments, const GivenOptions& given, CommandLineOptions& options);

// A write never starts on doubt: every PATH must name something before the
// first file is written, or nothing is. -1 where they do, else the exit
// status of the usage error told.
int CheckPathsOfAWrite(const std::vector<std::string>& arguments, const std::vector<std::string>& paths);

}  // namespace kalimber
