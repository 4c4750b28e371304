// Fuzz target: the cut's plans from any numbers. A plan refused says why; one
// that holds gives parts of whole units that follow on in time, under the
// size asked, whose pieces add up; a band plan divides the rate and holds the
// band, and its filter gives one finite output for each whole factor of input.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cut/band_filter.h"
#include "cut/band_plan.h"
#include "cut/cut_header.h"
#include "cut/cut_plan.h"
#include "fuzz/fuzz_support.h"

using namespace kalimber;

namespace {

// The input's bytes as numbers, zero past its end.
struct Numbers {
    // Take reads bytes little-endian. Past the end it reads zeros but still advances, so every
    // later value is zero.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint64_t Take(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(at < size ? data[at] : 0) << (8 * i);
            ++at;
        }
        return value;
    }
};

void CheckCut(Numbers& in) {
    cut::CutForm form;
    form.SampleRate = static_cast<std::uint32_t>(in.Take(4));
    // The fourth mode is any byte from 0 to 255. A zero sends PlanCut to its refusal for a form
    // with no samples.
    const int modes[] = {1, 3072, 12288, static_cast<int>(in.Take(1))};
    form.UnitFrames = modes[in.Take(1) % 4];
    // A zero 16-bit value gives UnitBytes of 0, which must also be refused.
    form.UnitBytes = static_cast<std::int64_t>(in.Take(2)) * form.UnitFrames;
    std::vector<cut::CutSource> chain(1 + in.Take(1) % 4);
    // A 40-bit value offset by 2^39 puts the first start anywhere from about -2^39 to 2^39 ms.
    std::int64_t start = static_cast<std::int64_t>(in.Take(5)) - (std::int64_t{1} << 39);
    for (cut::CutSource& source : chain) {
        source.Text = "f.wav";
        source.StartMs = start;
        source.Units = static_cast<std::int64_t>(in.Take(3));
        source.JoinBreak = in.Take(1) % 5 == 0 ? "a gap" : "";
        // Each next start moves by a value from 0 to 2^24-1, minus 1000. Files can therefore start
        // up to 1000 ms earlier than the last, or leave wide gaps.
        start += static_cast<std::int64_t>(in.Take(3)) - 1000;
    }
    // FROM can lie up to 1000 ms before the session's first start, which exercises the
    // outside-the-session refusal.
    const std::int64_t from = chain.front().StartMs + static_cast<std::int64_t>(in.Take(4)) - 1000;
    const std::int64_t to = from + static_cast<std::int64_t>(in.Take(4)) + 1;
    // Parts of any size, but not so small that a long chain makes millions.
    std::int64_t total = 0;
    for (const cut::CutSource& source : chain) {
        total += source.Units * form.UnitBytes;
    }
    // The data room per part is at least total/512, so at most about 512 parts are made per plan.
    // Where that room is below one unit, PlanCut refuses.
    const std::int64_t most = cut::CutHeaderBytes + std::max<std::int64_t>(static_cast<std::int64_t>(in.Take(5)), total / 512);
    const cut::CutPlan plan = cut::PlanCut(chain, form, from, to, most);
    if (!plan.Why.empty()) {
        fuzz::Require(plan.Parts.empty(), "a refused plan has no parts");
        return;
    }
    fuzz::Require(!plan.Parts.empty(), "a plan has parts");
    std::int64_t bytes = 0;
    for (std::size_t p = 0; p < plan.Parts.size(); ++p) {
        const cut::Part& part = plan.Parts[p];
        std::int64_t partBytes = 0;
        for (const cut::Piece& piece : part.Pieces) {
            // Each piece must be whole units, start after the header, and end within its source's
            // CutHeaderBytes + Units * UnitBytes.
            fuzz::Require(piece.Length > 0 && piece.Length % form.UnitBytes == 0, "whole units");
            fuzz::Require(piece.Offset >= cut::CutHeaderBytes, "after the header");
            fuzz::Require(piece.Offset + piece.Length <= cut::CutHeaderBytes + chain[piece.Source].Units * form.UnitBytes,
                          "inside its file");
            partBytes += piece.Length;
        }
        fuzz::Require(partBytes == part.Units * form.UnitBytes && part.Units > 0, "a part's pieces add up");
        fuzz::Require(cut::CutHeaderBytes + partBytes <= most, "a part under the size asked");
        fuzz::Require(part.StartMs <= part.StopMs, "a part's times in order");
        // Each part's StopMs must equal the next part's StartMs.
        fuzz::Require(p == 0 || plan.Parts[p - 1].StopMs == part.StartMs, "parts follow on");
        bytes += partBytes;
    }
    fuzz::Require(bytes == plan.DataBytes, "the plan's bytes add up");
    // The unit count goes up to 65535. Each split boundary comes from the same UnitTime call for
    // both neighbours.
    const std::vector<cut::Part> split = cut::SplitUnits(static_cast<std::int64_t>(in.Take(2)), form, from, most);
    for (std::size_t p = 1; p < split.size(); ++p) {
        fuzz::Require(split[p - 1].StopMs == split[p].StartMs, "split parts follow on");
    }
}

void CheckBand(Numbers& in) {
    const auto rate = static_cast<std::uint32_t>(in.Take(4));
    const auto centre = static_cast<std::uint32_t>(in.Take(4));
    const auto low = static_cast<std::uint32_t>(in.Take(4));
    const auto high = static_cast<std::uint32_t>(low + in.Take(3));
    // Half the inputs pass asked as 0.
    const auto asked = in.Take(1) % 2 == 0 ? 0 : static_cast<std::uint32_t>(in.Take(4));
    const cut::BandPlan plan = cut::PlanBand(rate, centre, low, high, asked);
    if (!plan.Why.empty()) {
        return;
    }
    // The product is taken in 64 bits, so OutRate * Decimation cannot wrap before it is compared
    // with the rate.
    fuzz::Require(plan.Decimation >= 1 && static_cast<std::uint64_t>(plan.OutRate) * plan.Decimation == rate,
                  "a whole factor of the rate");
    fuzz::Require(plan.OutRate >= plan.Width * (1 + cut::GuardShare), "the rate holds the band and its edges");
    if (cut::TransitionShare(plan) < 1e-2 || plan.Decimation > 1024) {
        return;  // a long filter: right, but slow to fuzz
    }
    cut::BandFilter filter = cut::StartBandFilter(plan);
    // At least 8 decimations of frames, plus up to 255 more, so the count is often not a multiple
    // of Decimation. The output count is then compared against the floor of the division.
    std::vector<std::complex<float>> frames(plan.Decimation * 8 + in.Take(1));
    for (std::complex<float>& frame : frames) {
        // Each component is a signed byte from -128 to 127.
        frame = {static_cast<float>(static_cast<std::int8_t>(in.Take(1))), static_cast<float>(static_cast<std::int8_t>(in.Take(1)))};
    }
    std::vector<std::complex<float>> out;
    cut::FeedBandFilter(filter, frames.data(), frames.size(), out);
    cut::FinishBandFilter(filter, out);
    fuzz::Require(out.size() == frames.size() / plan.Decimation, "one output for each whole factor");
    for (const std::complex<float>& y : out) {
        fuzz::Require(std::isfinite(y.real()) && std::isfinite(y.imag()), "finite outputs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 4096 bytes return -1, which libFuzzer takes as not to be added to the corpus.
    if (size > 4096) {
        return -1;
    }
    Numbers in{data, size};
    CheckCut(in);
    CheckBand(in);
    RecordingHeader header{};
    // The name is 0 to 119 'n' chars, and the start comes from a 48-bit value offset by 2^46. A
    // header that is made must carry a name of at most MostLinkBytes.
    std::string name(in.Take(1) % 120, 'n');
    const auto start = static_cast<std::int64_t>(in.Take(6)) - (std::int64_t{1} << 46);
    const std::optional<RecordingHeader> part =
        cut::PartHeader(header, start, start + static_cast<std::int64_t>(in.Take(4)), static_cast<std::int64_t>(in.Take(5)), name);
    fuzz::Require(!part || name.size() <= cut::MostLinkBytes, "a name that fits");
    // Every part number from 0 to 65535 must give a non-empty name.
    fuzz::Require(!cut::PartName("x.wav", static_cast<std::size_t>(in.Take(2))).empty(), "a part has a name");
    return 0;
}
