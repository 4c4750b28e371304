// A cut's sources as they were planned: a file renamed over one, or one that
// shrinks before or during the copy, is refused with its reason, never zeros.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/new_file.h"
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif
#include "platform/platform.h"
#include "tests/test_support.h"

namespace kalimber {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, std::size_t bytes, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

struct SourceRow {
    const char* name;
    std::function<void(const fs::path& folder)> before;  // between the plan and the open
    std::function<void(const fs::path& folder)> during;  // between the open and the copy
    std::string error;                                   // what the open or the copy says; empty: copied whole
};

void PrintTo(const SourceRow& row, std::ostream* out) {
    *out << row.name;
}

class SourceRows : public ::testing::TestWithParam<SourceRow> {};

TEST_P(SourceRows, ASourceThatChangedIsRefusedWithItsReason) {
    const SourceRow& row = GetParam();
    const test::ScratchDir scratch;
    const fs::path folder = scratch.Path();
    const fs::path path = folder / "a.wav";
    Put(path, 8192, 'a');
    FileIdentity planned;
    ASSERT_TRUE(IdentifyPath(path, planned));
    if (row.before) {
        row.before(folder);
    }
    SourceFile source;
    std::string error;
    bool done = OpenSourceFile(path, source, error, planned, 8192);
    if (done) {
        if (row.during) {
            row.during(folder);
        }
        NewFile out;
        ASSERT_TRUE(BeginNewFile(folder / "out.wav", out, error)) << error;
        done = CopyIntoNewFile(out, 0, source, 316, 8192 - 316, error);
        if (done) {
            ASSERT_TRUE(NameNewFile(out, 8192 - 316, false, error)) << error;
            std::ifstream in(folder / "out.wav", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, std::string(8192 - 316, 'a'));
        }
        DropNewFile(out);
        CloseSourceFile(source);
    }
    if (row.error.empty()) {
        EXPECT_TRUE(done) << error;
    } else {
        EXPECT_FALSE(done);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder / "out.wav"));
    }
}

void Shrink(const fs::path& folder) {
    fs::resize_file(folder / "a.wav", 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Cut, SourceRows,
    ::testing::Values(
        SourceRow{"unchanged", {}, {}, ""},
        SourceRow{"grown", [](const fs::path& f) { std::ofstream(f / "a.wav", std::ios::app | std::ios::binary) << "more"; }, {}, ""},
        SourceRow{"renamed over by another",
                  [](const fs::path& f) {
                      Put(f / "b.wav", 8192, 'a');
                      fs::rename(f / "b.wav", f / "a.wav");
                  },
                  {}, "it is not the file that was read when the cut was planned"},
        SourceRow{"shrunk before the open", Shrink, {}, "it shrank to 4000 bytes while the cut was made"},
        SourceRow{"shrunk during the copy", {}, Shrink, "shrank"}),
    [](const ::testing::TestParamInfo<SourceRow>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

#if !defined(_WIN32)
// Where no unnamed file can be had, a killed run leaves its hidden
// temporary name: the next new file of that name removes those of runs that
// are gone, and nothing else.
TEST(NewFile, TemporariesOfRunsThatAreGoneAreSweptAndNothingElse) {
    const test::ScratchDir scratch;
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(gone, &status, 0);
    const std::string dead = std::to_string(gone);
    const struct {
        std::string name;
        bool stays;
    } rows[] = {
        {".out.wav." + dead + "-0.tmp", false},
        {".out.wav." + dead + "-17.tmp", false},
        {".out.wav." + std::to_string(getpid()) + "-0.tmp", true},   // this run's own
        {".out.wav." + std::to_string(getppid()) + "-0.tmp", true},  // a run still going
        {".other.wav." + dead + "-0.tmp", true},
        {".out.wav." + dead + "-0.new", true},
        {".out.wav.x" + dead + "-0.tmp", true},
        {".out.wav." + dead + "-0-1.tmp", true},
        {".out.wav.-0.tmp", true},
        {"out.wav", true},
    };
    for (const auto& row : rows) {
        Put(row.name, 10, 'x');
    }
    SweepStaleTemporaries("out.wav");
    for (const auto& row : rows) {
        EXPECT_EQ(fs::exists(row.name), row.stays) << row.name;
    }
}
#endif

}  // namespace
}  // namespace kalimber
