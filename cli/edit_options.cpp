// Reads --set and --where: the field a FIELD names in the table, its VALUE
// in that field's form, each slip told in the tool's words.
#include "cli/edit_options.h"

#include "session/field_values.h"

namespace kalimber {
namespace {

// The fields --set takes, for its usage errors.
std::string SettableFields() {
    // Joins the names of the settable rows, in table order, with ", " between them.
    std::string list;
    for (const FieldRow& row : FieldTable) {
        if (Settable(row)) {
            list += list.empty() ? "" : ", ";
            list += FieldName(row);
        }
    }
    return list;
}

// Splits FIELD=VALUE; false where there is no =.
bool SplitAssignment(const std::string& text, std::string& field, std::string& value) {
    // The split is at the first '=', so "Name=a=b" gives the field "Name" and the value "a=b"; a
    // leading '=' gives an empty field.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    field = text.substr(0, equals);
    value = text.substr(equals + 1);
    return true;
}

}  // namespace

// Gathers --cf, then --bw, then each --set, refuses any field given twice, and reads each value
// into its bytes. It returns -1 when all is well, else the status of the usage error.
int ReadSettings(const std::vector<std::string>& sets, const std::string* centerFreq, const std::string* bandwidth,
                 std::vector<FieldSetting>& settings) {
    struct Given {
        const FieldRow* Row;
        std::string Value;
        std::string Option;
    };
    std::vector<Given> given;
    if (centerFreq != nullptr) {
        given.push_back({&field::CenterFreq, *centerFreq, "--cf"});
    }
    if (bandwidth != nullptr) {
        given.push_back({&field::Bandwidth, *bandwidth, "--bw"});
    }
    for (const std::string& set : sets) {
        std::string name;
        std::string value;
        if (!SplitAssignment(set, name, value)) {
            return TellUsageError("--set: '" + set + "' is not FIELD=VALUE");
        }
        const FieldChoice field = FindField(name);
        // A name that is not found, that has no row, or whose row is not settable is refused, and
        // the message lists the fields that can be set.
        if (!field.Found || field.Row == nullptr || !Settable(*field.Row)) {
            return TellUsageError("--set: '" + name + "' cannot be set; the fields that can: " + SettableFields());
        }
        given.push_back({field.Row, value, "--set"});
    }
    // --cf together with --set CenterFreq=... counts as setting that field twice.
    for (std::size_t i = 0; i < given.size(); ++i) {
        const FieldRow* row = given[i].Row;
        for (std::size_t k = 0; k < i; ++k) {
            if (given[k].Row == row) {
                return TellUsageError(FieldName(*row) + " is set twice");
            }
        }
        FieldSetting setting;
        setting.Row = row;
        // ReadSetting fills setting.Bytes, or gives a reason that starts with the field's name.
        if (const std::string reason = ReadSetting(*row, given[i].Value, setting.Bytes); !reason.empty()) {
            // "CenterFreq: '7O50' is not ...": --cf and --bw name themselves in place of the field.
            const std::string name = FieldName(*row);
            // For --cf, the reason "CenterFreq: '7O50' is not ..." loses its leading field name
            // and becomes "--cf: '7O50' is not ...".
            return TellUsageError(given[i].Option == "--set" ? "--set " + reason
                                                         : given[i].Option + reason.substr(name.size()));
        }
        settings.push_back(setting);
    }
    // -1 means that no usage error was told.
    return -1;
}

// Reads each FIELD=VALUE of --where into a wanted value, and stops at the first slip, returning
// its usage status; -1 when all were read.
int ReadWheres(const std::vector<std::string>& wheres, std::vector<FieldWanted>& wanted) {
    for (const std::string& where : wheres) {
        std::string name;
        std::string value;
        if (!SplitAssignment(where, name, value)) {
            return TellUsageError("--where: '" + where + "' is not FIELD=VALUE");
        }
        const FieldChoice field = FindField(name);
        if (!field.Found) {
            // A bare label that several chunks share is refused, with the list of its qualified
            // names to choose from.
            if (const std::vector<std::string> names = QualifiedNames(name); !names.empty()) {
                std::string list;
                for (const std::string& one : names) {
                    list += (list.empty() ? "" : ", ") + one;
                }
                return TellUsageError("--where: '" + name + "' is a label of more than one chunk; name one: " + list);
            }
            return TellUsageError("--where: '" + name + "' is no field of the report (a label such as CenterFreq, "
                              "CHUNK.Label such as RIFF.CnkSize, or Check)");
        }
        std::string reason;
        // ReadWanted reports a bad value through reason rather than by its result.
        FieldWanted one{field.Row, ReadWanted(field, value, reason)};
        if (!reason.empty()) {
            return TellUsageError("--where " + reason);
        }
        wanted.push_back(std::move(one));
    }
    return -1;
}

}  // namespace kalimber
