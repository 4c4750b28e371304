// Picks the one writer of a run from its options: the only place that
// decides what goes to standard output.
#include "cli/pick_writer.h"

#include "picture/svg_writer.h"

namespace kalimber {

Writer PickWriter(const CommandLineOptions& options, Console& console) {
    console = OpenConsole(options.Quiet);
    if (options.Waterfall) {
        // The picture is a waterfall's whole output: -q only silences the console.
        return MakeWaterfallWriter(options.Paths, options.Spectrum, console, options.Times);
    }
    if (options.Quiet) {
        return MakeQuietWriter(console);
    }
    if (options.Format == OutputFormat::Svg) {
        return MakeSvgWriter(options.Paths, options.Times);
    }
    const Clock clock = options.Times;
    Writer writer = options.Format == OutputFormat::Json    ? MakeJsonWriter(console, clock)
                    : options.Format == OutputFormat::Csv   ? MakeCsvWriter(options.Chain, options.Summary, console, clock)
                    : options.Format == OutputFormat::Brief ? MakeBriefWriter(console, clock)
                                                            : MakeTextWriter(console, clock);
    if (options.Summary) {
        // The chain sections alone; in CSV, one row per chain.
        writer.Record = [](const Recording&, const ChainColumns*) {};
        writer.Error = [](const std::string&, const std::string&, const ChainColumns*) {};
        if (options.Format == OutputFormat::Csv) {
            writer.Chain = [clock](const Chain& chain, const ChainSummary& summary) {
                WriteOutput(CsvRow(CsvChainFields(chain, summary, clock)));
            };
        }
    }
    return writer;
}

}  // namespace kalimber
