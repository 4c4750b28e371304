// The manual page and the completion scripts as generated: every option that
// the help page names documented and completed, and nothing else; bash's
// completion called as bash calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/help.h"
#include "cli/options.h"
#include "header/fields.h"
#include "session/field_values.h"
#include "tests/test_support.h"
#include "tools/help_page.h"

namespace kalimber::test {
namespace {

// The long options a text names; troff's \- read as the hyphen it prints.
std::set<std::string> LongOptions(const std::string& page) {
    // Builds a copy of the page in which each backslash that comes before a hyphen is dropped, so
    // troff's "\fB\-\-json" reads as "\fB--json" and an ordinary "--json" passes through as it is.
    std::string text;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') {
            continue;  // the - after it stays
        }
        text += page[i];
    }
    std::set<std::string> names;
    // A long option is two hyphens, then a lowercase letter, then lowercase letters and hyphens.
    // In "--max-gap=MS" the match is "--max-gap", and a bare "--" is not a match.
    const std::regex option("--[a-z][a-z-]*");
    // The result is a set, so an option named many times counts once and the comparisons below
    // ignore order.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        names.insert(it->str());
    }
    return names;
}

TEST(Docs, TheManualNamesEveryOptionThatTheHelpNamesAndNoOther) {
    const std::string man = docs::ManPage(docs::ReadHelpPage(HelpText), "1.0");
    const std::set<std::string> help = LongOptions(HelpText);
    // Comparing the sets checks both ways: the manual names no option the help lacks, and it omits
    // none the help names.
    EXPECT_EQ(LongOptions(man), help);
    std::set<std::string> table;
    for (const OptionSpelling& o : OptionTable) {
        table.insert(o.Long);
        // An option with a short spelling must show both spellings in the manual's bold troff
        // form, as in "\fB\-x\fR, \fB\-\-max\-gap\fR".
        if (o.Short != 0) {
            std::string name;
            // Every hyphen in the long name is written as troff's "\-", which is why the name is
            // rebuilt character by character.
            for (const char c : std::string_view(o.Long)) {
                if (c == '-') {
                    name += '\\';
                }
                name += c;
            }
            EXPECT_NE(man.find(std::string("\\fB\\-") + o.Short + "\\fR, \\fB" + name + "\\fR"), std::string::npos)
                << o.Long;
        }
    }
    // The option table the parser uses must name exactly the options the help text names.
    EXPECT_EQ(table, help);
    // Titles with a space are quoted in troff, so the search includes the quotes and the newline
    // that ends the request line.
    for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH OPTIONS\n",
                                ".SH \"EXIT STATUS\"\n", ".SH EXAMPLES\n", ".SH FILES\n", ".SH \"SEE ALSO\"\n"}) {
        EXPECT_NE(man.find(section), std::string::npos) << section;
    }
}

TEST(Docs, EveryCompletionOffersEveryOptionWithItsText) {
    // The help page is parsed once, and all four generators work from the same blocks, so every
    // shell's descriptions come from one source.
    const std::vector<docs::HelpBlock> page = docs::ReadHelpPage(HelpText);
    const std::string scripts[] = {docs::BashCompletion(OptionTable, page), docs::ZshCompletion(OptionTable, page),
                                   docs::FishCompletion(OptionTable, page),
                                   docs::PowerShellCompletion(OptionTable, page)};
    for (const OptionSpelling& o : OptionTable) {
        SCOPED_TRACE(o.Long);
        const std::string text = docs::OptionText(page, o);
        // Each option needs help text of its own, or the completions would offer it with no
        // description.
        EXPECT_FALSE(text.empty());
        // In bash the option must be a whole word in a compgen -W list: it comes at the list's
        // start or after a space, and it is followed by a space or the closing quote.
        EXPECT_TRUE(std::regex_search(scripts[0], std::regex("compgen -W '([^']* )?" + std::string(o.Long) + "[ ']")));
        // In zsh the option name is followed directly by its bracketed description. A closing "}'"
        // may come first, where the name ends a brace group.
        EXPECT_TRUE(std::regex_search(scripts[1], std::regex(std::string(o.Long) + "(\\}')?\\[")));
        // Fish takes the long name without its two leading hyphens, so "--cf" must appear as "-l
        // cf ".
        EXPECT_NE(scripts[2].find(std::string("-l ") + (o.Long + 2) + " "), std::string::npos);
        EXPECT_NE(scripts[3].find(std::string("@('") + o.Long + "', '"), std::string::npos);
        // Only the text before its first quote is searched for, because fish writes quotes
        // escaped. Text with no quote gives npos to find, and substr then keeps all of it.
        EXPECT_NE(scripts[2].find(text.substr(0, text.find('\''))), std::string::npos);  // fish escapes quotes
    }
}

// What bash's completion offers for the words, in a folder of recordings,
// sorted and joined by blanks.
std::string BashOffers(const std::string& script, const std::vector<std::string>& words) {
    // The shell changes into rec, so completed paths are relative to the recordings, and it
    // sources the script from the folder above.
    std::string call = "cd rec && source ../completion.bash && COMP_WORDS=(";
    for (const std::string& word : words) {
        call += " '" + word + "'";
    }
    // COMP_CWORD is the index of the last word, the one being completed, so words must hold at
    // least one entry. A non-empty reply is printed one entry per line, sorted in the C locale
    // (uppercase first: "B.WAV a.wav") and joined by spaces, which leaves a trailing space. An
    // empty reply prints nothing.
    call += " ) && COMP_CWORD=" + std::to_string(words.size() - 1) +
            " && _kalimber; (( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | tr '\\n' ' '";
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete on disk before bash reads them.
    std::ofstream("completion.bash") << script;
    std::ofstream("call.sh") << call;
    std::FILE* bash = popen("bash call.sh", "r");
    std::string out;
    char chunk[256];
    // Output is read until fread returns 0. If popen failed, the result is an empty string.
    for (std::size_t got; bash != nullptr && (got = std::fread(chunk, 1, sizeof chunk, bash)) > 0;) {
        out.append(chunk, got);
    }
    if (bash != nullptr) {
        pclose(bash);
    }
    return out;
}

TEST(Docs, BashCompletesOptionsFieldsAndRecordings) {
    ScratchDir dir;
    // The recordings are a folder, two .wav files whose extensions differ in case, and one file
    // that is not .wav, so that the cases can tell folders, .wav matching and "any file" apart.
    for (const char* file : {"rec/sub/x.wav", "rec/a.wav", "rec/B.WAV", "rec/notes.txt"}) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "x";
    }
    const std::vector<docs::HelpBlock> page = docs::ReadHelpPage(HelpText);
    const std::string bash = docs::BashCompletion(OptionTable, page);
    const struct {
        const char* name;
        const std::string& script;
        std::vector<std::string> words;
        std::string offers;
    } cases[] = {
        {"options", bash, {"kalimber", "--c"}, "--cf --chain --csv --cut "},
        {"short options", bash, {"kalimber", "-"}, ""},  // checked below: every spelling
        {"a value is no path", bash, {"kalimber", "--cf", ""}, ""},
        {"folders and .wav files in any case", bash, {"kalimber", ""}, "B.WAV a.wav sub "},
        {"a path prefix", bash, {"kalimber", "--json", "s"}, "sub "},
        {"field names", bash, {"kalimber", "--set", "Cen"}, "CenterFreq= "},
        // --set offers the fields it can set, --where every field and the check.
        {"no field --set refuses", bash, {"kalimber", "--set", "R"}, ""},
        {"no check to set", bash, {"kalimber", "--set", "Che"}, ""},
        {"a field of one chunk", bash, {"kalimber", "--where", "RIFF.CnkS"}, "RIFF.CnkSize= "},
        {"the check among the fields", bash, {"kalimber", "--where", "Che"}, "Check= "},
        // A log is any file.
        {"--log takes a file", bash, {"kalimber", "--log", "n"}, "notes.txt "},
        {"--undo takes a file", bash, {"kalimber", "--undo", "n"}, "notes.txt "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string offers = BashOffers(c.script, c.words);
        // Bash offers every spelling for "-". Instead of listing them, the test checks each long
        // option as a word, and the leading space lets the first word match too.
        if (std::string(c.name) == "short options") {
            for (const OptionSpelling& o : OptionTable) {
                EXPECT_NE((" " + offers).find(std::string(" ") + o.Long + " "), std::string::npos) << o.Long;
            }
        } else {
            EXPECT_EQ(offers, c.offers);
        }
    }
}

// The format page's table of fields is the table the tool reads and writes
// by: every row, in order, with its offset, width, chunk, name and kind.
TEST(Docs, TheFormatPageHoldsEveryFieldAtItsOffset) {
    // The array is indexed by the numeric value of a field's Kind, so its order must follow that
    // enumeration.
    static constexpr const char* kKinds[] = {"unsigned", "signed", "identifier", "text", "time"};
    std::ifstream page(std::string(KALIMBER_SOURCE_DIR) + "/docs/format.md");
    ASSERT_TRUE(page.is_open());
    std::vector<std::string> rows;
    // Only lines shaped as a table row with offset, width, uppercase chunk, backquoted name and
    // lowercase kind are kept. A row written any other way drops out, and the comparison below
    // then fails.
    const std::regex row(R"(^\| [0-9]+ \| [0-9]+ \| [A-Z]+ \| `[^`]+` \| [a-z]+ \|$)");
    for (std::string line; std::getline(page, line);) {
        if (std::regex_match(line, row)) {
            rows.push_back(line);
        }
    }
    std::vector<std::string> table;
    for (const FieldRow& field : FieldTable) {
        std::ostringstream line;
        // Each expected row is written in the same form from FieldTable, with the chunk's name
        // looked up by its index in ChunkTable.
        line << "| " << field.Offset << " | " << field.Width << " | "
             << ChunkTable[static_cast<std::size_t>(field.Chunk)].Name << " | `" << FieldName(field) << "` | "
             << kKinds[static_cast<int>(field.Kind)] << " |";
        table.push_back(line.str());
    }
    // Comparing vectors checks the rows' order as well as their content and count.
    EXPECT_EQ(rows, table);
}

}  // namespace
}  // namespace kalimber::test
