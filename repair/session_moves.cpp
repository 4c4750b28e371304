// The plans a whole session needs before its writes: each file relinked to
// the next in time within its part of a folder, and a chain moved as a whole.
#include <algorithm>
#include <map>
#include <tuple>

#include "repair/repair.h"
#include "session/calendar.h"
#include "session/field_values.h"
#include "platform/platform.h"

namespace kalimber {
namespace {

constexpr const FieldRow& kStart = field::StartTime;
constexpr const FieldRow& kStop = field::StopTime;
constexpr const FieldRow& kNext = field::NextFileName;

// The folder a file is in, by its identity where the system gives one.
std::string FolderKey(const Recording& file) {
    const std::filesystem::path folder = file.Path.parent_path().empty() ? "." : file.Path.parent_path();
    if (FileIdentity identity; IdentifyPath(folder, identity)) {
        return std::to_string(identity.Volume) + ":" + std::to_string(identity.Index);
    }
    return "/" + PathText(folder.lexically_normal());  // never an identity's key
}

}  // namespace

std::string UnlinkableName(const std::string& name) {
    if (name.size() > kNext.Width) {
        return "its name is longer than the 96 bytes of a NextFileName";
    }
    if (name.find('\\') != std::string::npos) {
        return "its name holds a backslash, which a NextFileName reads as a folder's end";
    }
    if (!NameStaysInFolder(name)) {
        return "its name holds a colon, which a NextFileName here reads as a drive or a stream";
    }
    return "";
}

FilePlans RelinkPlans(const std::vector<Recording>& files, std::int64_t maxGapMs,
                      std::vector<std::string>& unlinkable) {
    // A part's key: the folder, then the check and the fields a chain keeps;
    // a file that fails the check is a part of its own.
    using Key = std::tuple<std::string, int, std::vector<std::int64_t>, std::size_t>;
    std::map<Key, std::vector<const Recording*>> parts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Recording& file = files[i];
        if (!file.Error.empty()) {
            continue;
        }
        std::vector<std::int64_t> values;
        for (const FieldRow* field : ChainFields) {
            values.push_back(FieldNumber(file.Header, *field));
        }
        const bool ok = file.Check == RecordingCheck::Ok;
        parts[Key{FolderKey(file), static_cast<int>(file.Check), values, ok ? 0 : i + 1}]
            .push_back(&file);
    }
    FilePlans plans;
    for (auto& [key, part] : parts) {
        std::stable_sort(part.begin(), part.end(), [](const Recording* a, const Recording* b) {
            const auto x = StampInstant(FieldTime(a->Header, kStart));
            const auto y = StampInstant(FieldTime(b->Header, kStart));
            if (x.has_value() != y.has_value()) {
                return x.has_value();  // real dates first
            }
            if (x && *x != *y) {
                return *x < *y;
            }
            return PathText(a->Path.filename()) < PathText(b->Path.filename());
        });
        for (std::size_t i = 0; i < part.size(); ++i) {
            std::string next;
            if (i + 1 < part.size()) {
                const std::optional<std::int64_t> gap =
                    GapMillisec(FieldTime(part[i]->Header, kStop), FieldTime(part[i + 1]->Header, kStart));
                if (gap && *gap <= maxGapMs && *gap >= -maxGapMs) {
                    next = PathText(part[i + 1]->Path.filename());
                    if (const std::string why = UnlinkableName(next); !why.empty()) {
                        unlinkable.push_back(part[i + 1]->Text + ": not linked to: " + why + "; " + part[i]->Text +
                                             " ends its chain");
                        next.clear();
                    }
                }
            }
            plans[part[i]->Text].NextName = next;
        }
    }
    return plans;
}

void PlanChainStart(const Chain& chain, const TimeStamp& start, FilePlans& plans) {
    if (chain.Files.empty()) {
        return;
    }
    const TimeStamp first = FieldTime(chain.Files.front().Header, kStart);
    const std::optional<Millis> from = StampInstant(first);
    FilePlan plan;
    if (!from) {
        plan.Refused = "the chain's first StartTime " + TimeText(first) + " is no real date from 1601 to 30827";
    } else {
        plan.ShiftMs = (*StampInstant(start) - *from).count();
    }
    for (const Recording& file : chain.Files) {
        plans[file.Text] = plan;
    }
}

}  // namespace kalimber
