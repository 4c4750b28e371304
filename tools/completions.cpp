// The completion scripts of bash, zsh, fish and PowerShell, made from the
// option table: options, the field names an option of FIELD=VALUE takes, and
// paths to folders and .wav files.
#include <string>

#include "session/field_values.h"
#include "header/fields.h"
#include "tools/help_page.h"

namespace kalimber::docs {
namespace {

// The Value spelling that marks an option as taking FIELD=VALUE pairs; TakesFields compares by
// content, so any option whose Value reads the same gets field-name completion.
constexpr std::string_view kFieldValue = "FIELD=VALUE";
// The tail of each script's first comment line: each generator puts its shell's name and
// "completion for kalimber, " before it. The closing newline ends that comment line.
constexpr std::string_view kMadeBy = "made by make_docs from kalimber's option table; not to be changed by hand.\n";

// A one-character view onto the option's own Short byte, not a copy: it lives only as long as that
// OptionSpelling, so each caller hands it straight to Cat. Callers test Short != 0 first, because
// a zero Short would give a view of the NUL byte.
std::string_view Letter(const OptionSpelling& o) {
    return std::string_view(&o.Short, 1);
}

// The null test must come first: options that take no value have a null Value, and comparing a
// string_view built from it would read through that null.
bool TakesFields(const OptionSpelling& o) {
    return o.Value != nullptr && o.Value == kFieldValue;
}

// An option whose value names a file: --log's FILE, --undo's LOG.
bool TakesFile(const OptionSpelling& o) {
    // Compared by exact text and case: a value spelled any other way falls to TakingNumbers and
    // gets nothing offered.
    return o.Value != nullptr && (std::string_view(o.Value) == "FILE" || std::string_view(o.Value) == "LOG");
}

// The field names an option of FIELD=VALUE takes, as FIELD takes them
// (RIFF.CnkSize where chunks share a label) with their =: --set the fields
// it can set; --where every field, and Check.
std::vector<std::string> FieldWords(const OptionSpelling& o) {
    // Only --set narrows the list to Settable rows. Any other FIELD=VALUE option, such as --where,
    // gets every row and then Check=.
    const bool set = std::string_view(o.Long) == "--set";
    std::vector<std::string> words;
    for (const FieldRow& row : FieldTable) {
        if (!set || Settable(row)) {
            // Each word keeps its = so that the shell, told not to add a space, leaves the cursor
            // right where the value goes: "Bandwidth" is offered as "Bandwidth=".
            words.push_back(Cat({FieldName(row), "="}));
        }
    }
    if (!set) {
        // Added after the table's rows, so Check= is always the last word of a non-set list.
        words.emplace_back("Check=");
    }
    return words;
}

// Puts between only between words, never before the first or after the last: {"--cf", "--span"}
// with "|" gives "--cf|--span". An empty list gives "", which is why BashCompletion tests its
// lists before writing a case label.
std::string Joined(const std::vector<std::string>& words, std::string_view between) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) {
            out += between;
        }
        out += word;
    }
    return out;
}

// The names of the options whose value is neither a FIELD=VALUE nor a file:
// a number or a time, with nothing to offer.
std::vector<std::string> TakingNumbers(const std::vector<OptionSpelling>& options) {
    // Options with a null Value are flags, left out here; they are completed only by their names.
    std::vector<std::string> names;
    for (const OptionSpelling& o : options) {
        if (o.Value != nullptr && !TakesFields(o) && !TakesFile(o)) {
            names.emplace_back(o.Long);
        }
    }
    return names;
}

// The names of the options whose value is a file.
std::vector<std::string> TakingFiles(const std::vector<OptionSpelling>& options) {
    // Kept in option-table order; each name becomes one alternative of a case pattern or one array
    // element in the scripts.
    std::vector<std::string> names;
    for (const OptionSpelling& o : options) {
        if (TakesFile(o)) {
            names.emplace_back(o.Long);
        }
    }
    return names;
}

// Text between single quotes: a quote as the shell writes it there.
std::string Quoted(const std::string& text, std::string_view quote) {
    // Every single quote is replaced by quote and all other characters are kept, so the result can
    // sit between single quotes: "it's" with "'\\''" (zsh) becomes it'\''s, with "''" (PowerShell)
    // it''s, with "\\'" (fish) it\'s.
    std::string out;
    for (const char c : text) {
        if (c == '\'') {
            out += quote;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The help page goes unused: compgen -W offers bare words with no descriptions. Each option adds
// its short form before its long one, so -q comes before --quiet in the list.
std::string BashCompletion(const std::vector<OptionSpelling>& options, const std::vector<HelpBlock>&) {
    std::vector<std::string> words;
    for (const OptionSpelling& o : options) {
        if (o.Short != 0) {
            words.push_back(Cat({"-", Letter(o)}));
        }
        words.emplace_back(o.Long);
    }
    // Each list becomes one case pattern whose alternatives are the option names, so one branch
    // serves every option of that kind.
    const std::vector<std::string> values = TakingNumbers(options);
    const std::vector<std::string> files = TakingFiles(options);
    // prev stays empty when the cursor is on the first word, so no option's case matches there.
    std::string script = Cat({"# bash completion for kalimber, ", kMadeBy,
                              "_kalimber() {\n"
                              "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                              "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                              "    COMPREPLY=()\n"
                              "    case $prev in\n"});
    // Skipped when the list is empty, since an empty Joined would leave a bare ) with no pattern
    // as the case label.
    if (!values.empty()) {
        script += Cat({"        ", Joined(values, "|"), ") return ;;  # a number: nothing to offer\n"});
    }
    // compopt -o filenames makes bash treat the replies as paths, quoting them and adding / to
    // folders, and 2>/dev/null hides its error where compopt is missing. IFS set to a newline
    // keeps a name with spaces as one reply.
    if (!files.empty()) {
        script += Cat({"        ", Joined(files, "|"),
                       ")\n"
                       "            compopt -o filenames 2>/dev/null\n"
                       "            local IFS=$'\\n'\n"
                       "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                       "            return ;;\n"});
    }
    // One branch per FIELD=VALUE option because each has its own word list; nospace stops bash
    // adding a space after the "=" so the value can be typed straight on.
    for (const OptionSpelling& o : options) {
        if (TakesFields(o)) {
            script += Cat({"        ", o.Long,
                           ")\n"
                           "            compopt -o nospace 2>/dev/null\n"
                           "            COMPREPLY=($(compgen -W '",
                           Joined(FieldWords(o), " "),
                           "' -- \"$cur\"))\n"
                           "            return ;;\n"});
        }
    }
    // Reached only when prev named no value-taking option: a word starting with - is completed
    // from every option spelling. Otherwise folders, and files kept by -X '!*.[wW][aA][vV]', which
    // drops names not matching the pattern, so .WAV and .Wav count too.
    script += Cat({"    esac\n"
                   "    if [[ $cur == -* ]]; then\n"
                   "        COMPREPLY=($(compgen -W '",
                   Joined(words, " "),
                   "' -- \"$cur\"))\n"
                   "        return\n"
                   "    fi\n"
                   "    # Folders, and the files a folder stands for: .wav in any case.\n"
                   "    compopt -o filenames 2>/dev/null\n"
                   "    local IFS=$'\\n'\n"
                   "    COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.[wW][aA][vV]' -- \"$cur\"))\n"
                   "    return 0\n"
                   "}\n"
                   "complete -F _kalimber kalimber\n"});
    return script;
}

// -s lets single-letter options be stacked as one word, and -S stops option completion after a --.
// Every spec is written between single quotes, so each text passes through Quoted.
std::string ZshCompletion(const std::vector<OptionSpelling>& options, const std::vector<HelpBlock>& page) {
    std::string script = Cat({"#compdef kalimber\n# zsh completion for kalimber, ", kMadeBy, "_arguments -s -S \\\n"});
    for (const OptionSpelling& o : options) {
        std::string text;
        // The help text becomes the spec's [description], where ] would end it early and :
        // separates spec fields, so [, ] and : get a backslash before the text is quoted.
        for (const char c : OptionText(page, o)) {
            if (c == '[' || c == ']' || c == ':') {
                text += '\\';
            }
            text += c;
        }
        text = Cat({"[", Quoted(text, "'\\''"), "]"});
        // With a short letter, the (-q --quiet) exclusion list stops zsh offering either form once
        // one is on the line, and the brace {-q,--quiet} makes two specs sharing one description.
        std::string entry = o.Short != 0 ? Cat({"'(-", Letter(o), " ", o.Long, ")'{-", Letter(o), ",", o.Long, "}'", text})
                                        : Cat({"'", o.Long, text});
        // After the description: the value's name as zsh's message, then the action, a word list
        // in parentheses or _files. A number gets an empty action, so zsh shows the message and
        // offers nothing.
        if (o.Value != nullptr) {
            entry += Cat({":", o.Value, ":"});
            if (TakesFields(o)) {
                entry += Cat({"(", Joined(FieldWords(o), " "), ")"});
            } else if (TakesFile(o)) {
                entry += "_files";
            }
        }
        // Each entry ends in a line continuation, so all specs stay one _arguments command; the
        // final rest-argument spec carries none.
        script += Cat({"  ", entry, "' \\\n"});
    }
    // Any number of plain arguments: (#i) matches wav in any case and (-.) keeps regular files,
    // following symlinks, while _files still offers folders to step into.
    script += "  '*:recording or folder:_files -g \"*.(#i)wav(-.)\"'\n";
    return script;
}

std::string FishCompletion(const std::vector<OptionSpelling>& options, const std::vector<HelpBlock>& page) {
    // The -f line turns off fish's own file completion for kalimber, so files come only from the
    // filtered path line and from options marked -F.
    std::string script = Cat({"# fish completion for kalimber, ", kMadeBy,
                              "complete -c kalimber -f\n"
                              "# Folders, and the files a folder stands for: .wav in any case.\n"
                              "complete -c kalimber -a '(__fish_complete_path (commandline -ct) | "
                              "string match -ri -- \"^[^\\t]*(?:/|\\.wav)(?:\\t.*)?\\$\")'\n"});
    for (const OptionSpelling& o : options) {
        script += "complete -c kalimber";
        if (o.Short != 0) {
            script += Cat({" -s ", Letter(o)});
        }
        // o.Long + 2 skips the leading "--", because fish's -l takes the bare long name; every
        // Long is taken to start with two dashes.
        script += Cat({" -l ", o.Long + 2});
        if (TakesFile(o)) {
            // -r says a value is required and -F brings back file completion for it despite the -f
            // above. -x is -r with no files: the option's value is offered from the -a list when
            // it takes fields, and otherwise not at all.
            script += " -r -F";
        } else if (o.Value != nullptr) {
            script += " -x";
            if (TakesFields(o)) {
                script += Cat({" -a '", Joined(FieldWords(o), " "), "'"});
            }
        }
        // -d gives the help text as the description, its quotes escaped as \' inside the
        // single-quoted string.
        script += Cat({" -d '", Quoted(OptionText(page, o), "\\'"), "'\n"});
    }
    return script;
}

std::string PowerShellCompletion(const std::vector<OptionSpelling>& options, const std::vector<HelpBlock>& page) {
    // The generated block runs on each Tab: it finds the last whole word before the cursor, then
    // offers field words, file paths, option names with help text, or folders and .wav files, in
    // that order of precedence.
    std::string list;
    for (const OptionSpelling& o : options) {
        // In a PowerShell single-quoted string a quote is written twice.
        const std::string text = Quoted(OptionText(page, o), "''");
        if (o.Short != 0) {
            list += Cat({"        @('-", Letter(o), "', '", text, "'),\n"});
        }
        list += Cat({"        @('", o.Long, "', '", text, "'),\n"});
    }
    // Every entry ends in ",\n", so erasing one character at size - 2 removes the last comma and
    // keeps the newline.
    list.erase(list.size() - 2, 1);  // no comma after the last
    std::string fieldsOf;
    for (const OptionSpelling& o : options) {
        if (TakesFields(o)) {
            std::vector<std::string> words;
            for (const std::string& word : FieldWords(o)) {
                // Each word single-quoted for the @(...) array: "Check=" becomes 'Check='.
                words.push_back(Cat({"'", word, "'"}));
            }
            fieldsOf += Cat({"        '", o.Long, "' = @(", Joined(words, ", "), ")\n"});
        }
    }
    std::vector<std::string> files;
    // With no file options this gives @(), against which -contains is always false.
    for (const std::string& name : TakingFiles(options)) {
        files.push_back(Cat({"'", name, "'"}));
    }
    // $before keeps only the elements ending before the cursor, so $last is the word the one being
    // typed follows. Field words match with -like (any case), option names with -clike (case
    // counts, so -q and -Q differ). Paths are returned single-quoted with quotes doubled, so names
    // with spaces stay one argument.
    return Cat({"# PowerShell completion for kalimber, ", kMadeBy,
                "# Load it in a session with: . .\\kalimber.ps1 (or add that line to $PROFILE).\n"
                "Register-ArgumentCompleter -Native -CommandName 'kalimber', 'kalimber.exe' -ScriptBlock {\n"
                "    param($wordToComplete, $commandAst, $cursorPosition)\n"
                "    $options = @(\n",
                list,
                "    )\n"
                "    $fieldsOf = @{\n",
                fieldsOf,
                "    }\n"
                "    $takeFiles = @(",
                Joined(files, ", "),
                ")\n"
                "    $before = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursorPosition })\n"
                "    $last = if ($before.Count -gt 0) { $before[-1].ToString() } else { '' }\n"
                "    if ($fieldsOf.ContainsKey($last)) {\n"
                "        $fieldsOf[$last] | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
                "            [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
                "        }\n"
                "        return\n"
                "    }\n"
                "    if ($takeFiles -contains $last) {\n"
                "        Get-ChildItem -Path \"$wordToComplete*\" -ErrorAction SilentlyContinue | ForEach-Object {\n"
                "            $path = Resolve-Path -Relative -LiteralPath $_.FullName\n"
                "            [System.Management.Automation.CompletionResult]::new(\"'$($path -replace \"'\", \"''\")'\", "
                "$_.Name, 'ProviderItem', $_.FullName)\n"
                "        }\n"
                "        return\n"
                "    }\n"
                "    if ($wordToComplete -like '-*') {\n"
                "        foreach ($o in $options) {\n"
                "            if ($o[0] -clike \"$wordToComplete*\") {\n"
                "                [System.Management.Automation.CompletionResult]::new($o[0], $o[0], 'ParameterName', $o[1])\n"
                "            }\n"
                "        }\n"
                "        return\n"
                "    }\n"
                "    # Folders, and the files a folder stands for: .wav in any case.\n"
                "    Get-ChildItem -Path \"$wordToComplete*\" -ErrorAction SilentlyContinue |\n"
                "        Where-Object { $_.PSIsContainer -or $_.Extension -ieq '.wav' } |\n"
                "        ForEach-Object {\n"
                "            $path = Resolve-Path -Relative -LiteralPath $_.FullName\n"
                "            [System.Management.Automation.CompletionResult]::new(\"'$($path -replace \"'\", \"''\")'\", "
                "$_.Name, 'ProviderItem', $_.FullName)\n"
                "        }\n"
                "}\n"});
}

}  // namespace kalimber::docs
