// A band cut's parts laid out from the plan and the band's factor before a
// sample is read: whole blocks at the new rate, sized for the floats.
#include "cut/band_parts.h"

namespace kalimber::cut {

std::string BandParts(const CutPlan& plan, const CutForm& form, const BandPlan& band, std::int64_t blockAlign,
                      bool floats, std::vector<Part>& parts) {
    const CutForm outForm{band.OutRate, form.UnitFrames, form.UnitFrames * (floats ? 8 : 4)};
    const std::int64_t inFrames = blockAlign > 0 ? plan.DataBytes / blockAlign : 0;
    const std::int64_t outUnits = inFrames / band.Decimation / form.UnitFrames;
    if (outUnits == 0) {
        return "the range holds less than one block at the band's rate of " + std::to_string(band.OutRate) +
               " samples a second";
    }
    // The floats are written first: a part leaves room for them.
    const CutForm floatForm{band.OutRate, form.UnitFrames, form.UnitFrames * 8};
    const std::int64_t most = CutHeaderBytes + (MostPartBytes - CutHeaderBytes) / outForm.UnitBytes * floatForm.UnitBytes;
    parts = SplitUnits(outUnits, floatForm, plan.StartMs, most);
    // Times at the output's rate, part by part.
    std::int64_t unitsBefore = 0;
    for (Part& part : parts) {
        part.StartMs = UnitTime(outForm, plan.StartMs, unitsBefore);
        unitsBefore += part.Units;
        part.StopMs = UnitTime(outForm, plan.StartMs, unitsBefore);
    }
    return "";
}

}  // namespace kalimber::cut
