// The examples of the README and the guide, run in order on a scratch copy of
// the example session, each one's printed output compared with what the page shows.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process_harness.h"
#include "tools/example_session.h"

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

// One "$ command" of a page and the lines the page shows after it.
struct Example {
    std::string Page;
    int Line = 0;
    std::string Command;
    std::vector<std::string> Shown;
};

// Every example of a page: an indented block (four blanks or more) of
// "$ command" lines, each followed by the lines it prints, as indented.
std::vector<Example> ExamplesOf(const std::string& page) {
    std::vector<Example> examples;
    std::istringstream lines(SourceText(page));
    std::string indent;  // of the block at hand; empty outside one
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos && text >= 4 && line.compare(text, 2, "$ ") == 0) {
            indent = line.substr(0, text);
            examples.push_back({page, number, line.substr(text + 2), {}});
        } else if (!indent.empty() && line.rfind(indent, 0) == 0) {
            examples.back().Shown.push_back(line.substr(indent.size()));
        } else {
            indent.clear();
        }
    }
    return examples;
}

std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The tool's standard output and standard error as one stream, as a
// terminal shows them, run in folder.
std::vector<std::string> RunTogether(const std::string& folder, const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) {
        return {"(no pipe)"};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        ExecTool(arguments);
    }
    close(out[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    std::istringstream in(WithoutCr(text));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A shown line against a printed one: "..." within it stands for any text.
bool LineMatches(const std::string& shown, const std::string& printed) {
    const std::size_t dots = shown.find("...");
    if (dots == std::string::npos) {
        return shown == printed;
    }
    const std::string head = shown.substr(0, dots);
    if (printed.rfind(head, 0) != 0) {
        return false;
    }
    const std::string rest = shown.substr(dots + 3);
    for (std::size_t at = head.size(); at <= printed.size(); ++at) {
        if (LineMatches(rest, printed.substr(at))) {
            return true;
        }
    }
    return false;
}

// The shown lines against the printed ones: a line "..." alone stands for
// any lines, none included.
bool LinesMatch(const std::vector<std::string>& shown, std::size_t s, const std::vector<std::string>& printed,
                std::size_t p) {
    if (s == shown.size()) {
        return p == printed.size();
    }
    if (shown[s] == "...") {
        for (std::size_t skip = p; skip <= printed.size(); ++skip) {
            if (LinesMatch(shown, s + 1, printed, skip)) {
                return true;
            }
        }
        return false;
    }
    return p < printed.size() && LineMatches(shown[s], printed[p]) && LinesMatch(shown, s + 1, printed, p + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The pages' examples, in the order they are shown, on one scratch copy of
// the example session: `kalimber` is the tool, and a fault is made with mv
// or truncate as the page says.
TEST(Docs, EveryExampleOfThePagesPrintsWhatThePageShows) {
    if (!EnvOr("KALIMBER_LAUNCHER", "").empty()) {
        GTEST_SKIP() << "the pages show the tool on a POSIX shell";
    }
    ScratchDir scratch;
    fs::create_directory("session");
    ASSERT_TRUE(sample::WriteExampleSession("session"));
    int run = 0;
    for (const char* page : {"README.md", "docs/guide.md"}) {
        if (!fs::exists(fs::path(KALIMBER_SOURCE_DIR) / page)) {
            continue;
        }
        for (const Example& example : ExamplesOf(page)) {
            SCOPED_TRACE(example.Page + ":" + std::to_string(example.Line) + ": $ " + example.Command);
            std::vector<std::string> words = Words(example.Command);
            ASSERT_FALSE(words.empty());
            const std::string program = words.front();
            words.erase(words.begin());
            if (program == "mv" && words.size() == 2) {
                fs::rename(words[0], words[1]);
                continue;
            }
            if (program == "truncate" && words.size() == 3 && words[0] == "-s") {
                fs::resize_file(words[2], std::stoull(words[1]));
                continue;
            }
            ASSERT_EQ(program, "kalimber") << "no example runs " << program;
            const std::vector<std::string> printed = RunTogether(scratch.Path(), words);
            EXPECT_TRUE(LinesMatch(example.Shown, 0, printed, 0))
                << "the page shows:\n" << Joined(example.Shown) << "the tool prints:\n" << Joined(printed);
            ++run;
        }
    }
    EXPECT_GT(run, 0);
}

// The comparison itself: "..." as lines and within a line.
TEST(Docs, ShownLinesMatchWithTheirGaps) {
    const std::vector<std::string> printed = {"a 1", "b 2", "c 3", "d 4"};
    const struct {
        std::vector<std::string> shown;
        bool matches;
    } cases[] = {
        {{"a 1", "b 2", "c 3", "d 4"}, true},   {{"a 1", "...", "d 4"}, true},
        {{"...", "d 4"}, true},                 {{"a 1", "..."}, true},
        {{"a ...", "b ...", "...", "d 4"}, true}, {{"a 1", "d 4"}, false},
        {{"a 1", "...", "c 4"}, false},         {{"a 1", "b 2", "c 3"}, false},
        {{"... 1", "...", "... 4"}, true},      {{"a 1", "b 2", "c 3", "d 4", "e 5"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinesMatch(c.shown, 0, printed, 0), c.matches) << Joined(c.shown);
    }
}

}  // namespace
}  // namespace kalimber::test
