// The process tests' harness: the tool started through its launcher with
// limits, both outputs read to their end, and the runner of a table's rows.
#include "tests/process_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/expected_text.h"

namespace kalimber::test {

// An empty variable counts as unset, so KALIMBER_LAUNCHER="" starts the tool without a launcher.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Made absolute at static start-up, because the child changes into the row's folder before exec
// and a relative path would no longer find the tool.
const std::string kExe = std::filesystem::absolute(EnvOr("KALIMBER_EXE", KALIMBER_EXE)).string();

// In a child process: becomes the tool with arguments, through the launcher,
// which may carry words of its own ("valgrind --quiet").
[[noreturn]] void ExecTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    // Launcher words are split at whitespace by operator>>, with no quoting: "valgrind --quiet"
    // becomes two words before kExe.
    std::istringstream launcherWords(EnvOr("KALIMBER_LAUNCHER", ""));
    for (std::string word; launcherWords >> word;) {
        words.push_back(word);
    }
    words.push_back(kExe);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers reach into the words' own buffers, which stay alive because the function never
    // returns; execvp needs the list to end with nullptr.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // execvp searches PATH, so a launcher given by its bare name is found; kExe itself is
    // absolute.
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the forked copy's atexit handlers and static
    // destructors.
    _exit(127);
}

#if defined(KALIMBER_SLOW_OPEN)
// Left empty when the build has no slow-open library; the row runner then skips every row that
// asks for slow opens.
const std::string kSlowOpen = KALIMBER_SLOW_OPEN;
#else
const std::string kSlowOpen;
#endif
#if defined(KALIMBER_FSYNC_FAILS)
const std::string kFsyncFails = KALIMBER_FSYNC_FAILS;
#else
const std::string kFsyncFails;
#endif

// Drops every carriage return, not only those before a newline, so a progress line's returns are
// gone too; rawErr keeps them.
std::string WithoutCr(const std::string& text) {
    std::string plain;
    for (char c : text) {
        if (c != '\r') {
            plain += c;
        }
    }
    return plain;
}

std::string SourceText(const std::string& relative) {
    const Bytes bytes = ReadFileBytes(std::string(KALIMBER_SOURCE_DIR) + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
}



Bytes SampleRecording() {
    return ReadFileBytes(std::string(KALIMBER_SOURCE_DIR) + "/sample/sample.wav");
}

// Limits with one thing set, for the rows of a table.
Limits FileSizeLimit(rlim_t bytes) {
    Limits limits;
    limits.fileSize = bytes;
    return limits;
}
Limits FileSizeLimitWithItsSignal(rlim_t bytes) {
    Limits limits = FileSizeLimit(bytes);
    limits.sizeSignal = true;
    return limits;
}
Limits InterruptedAfter(int ms, int signal) {
    Limits limits;
    limits.signal = signal;
    limits.signalAfterMs = ms;
    return limits;
}

// The signal goes out once the first whole line reaches standard output, after opens slowed by ms;
// with twice, a second one follows 20 ms later.
Limits Interrupted(const std::string& ms, int signal, bool twice) {
    Limits limits;
    limits.slowOpenMs = ms;
    limits.signal = signal;
    limits.twice = twice;
    return limits;
}
Limits OpenFilesLimit(rlim_t files) {
    Limits limits;
    limits.openFiles = files;
    return limits;
}
Limits FsyncFailing(const std::string& preload, const std::string& at) {
    Limits limits;
    limits.preload = preload;
    limits.failAt = at;
    return limits;
}
Limits OutputTo(Output output) {
    Limits limits;
    limits.output = output;
    return limits;
}
// Each .wav file takes ms milliseconds to open; standard error a terminal.
Limits SlowOpens(const std::string& ms, unsigned short columns) {
    Limits limits;
    limits.slowOpenMs = ms;
    limits.errorsOnTerminal = true;
    limits.columns = columns;
    return limits;
}
Limits Before(std::function<void()> hook) {
    Limits limits;
    limits.before = std::move(hook);
    return limits;
}
Limits OnFirstOutput(std::function<void()> hook, bool errorsOnTerminal) {
    Limits limits;
    limits.onFirstOutput = std::move(hook);
    limits.errorsOnTerminal = errorsOnTerminal;
    return limits;
}

// Runs the tool with arguments in folder and reads both outputs to their end;
// the process must then have exited by itself, never idled.
Exit RunToExit(const std::string& folder, const std::vector<std::string>& arguments,
               const Limits& limits) {
    // out and err each hold {read end, write end}; with errorsOnTerminal, err is a pseudo-terminal
    // pair whose window is size.
    int out[2];
    int err[2];
    winsize size{};
    size.ws_row = 24;
    size.ws_col = limits.columns;
    if (pipe(out) != 0 || (limits.errorsOnTerminal ? openpty(&err[0], &err[1], nullptr, nullptr, &size)
                                                   : pipe(err)) != 0) {
        return {};
    }
    // For a full disk, a closed descriptor, a shared terminal or a closed pipe nobody reads the
    // pipe; with ClosedPipe the tool writes into a pipe that has no reader.
    if (limits.output != Output::Pipe && limits.output != Output::ReaderGoes) {
        close(out[0]);  // nobody reads
        out[0] = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // /dev/full makes every write fail with no space left; Terminal puts standard output on
        // the same pseudo-terminal as standard error, so it needs errorsOnTerminal too.
        dup2(limits.output == Output::DevFull    ? open("/dev/full", O_WRONLY)
             : limits.output == Output::Terminal ? err[1]
                                                 : out[1],
             STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // Standard input is /dev/null, so a run that asks for a key gets end of input instead of
        // waiting.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        // The originals are closed once duplicated; otherwise the child would keep a read end of
        // its own pipe, and closing the parent's read end would not leave the pipe without a
        // reader.
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        // Closed last, so the tool starts with descriptor 1 free and the next descriptor it opens
        // takes that number.
        if (limits.output == Output::Closed) {
            close(STDOUT_FILENO);
        }
        if (limits.fileSize != RLIM_INFINITY) {
            // An ignored SIGXFSZ stays ignored across exec, so a write past the limit fails with
            // EFBIG instead of killing the tool; sizeSignal keeps the default, which ends it.
            signal(SIGXFSZ, limits.sizeSignal ? SIG_DFL : SIG_IGN);
            const rlimit limit{limits.fileSize, limits.fileSize};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.openFiles != RLIM_INFINITY) {
            const rlimit limit{limits.openFiles, limits.openFiles};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (!limits.slowOpenMs.empty()) {
            // A sanitized tool's link-order check would object to a preloaded library, hence
            // ASAN_OPTIONS; a preload set below overwrites this LD_PRELOAD.
            setenv("LD_PRELOAD", kSlowOpen.c_str(), 1);
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
            setenv("KALIMBER_SLOW_OPEN_MS", limits.slowOpenMs.c_str(), 1);
        }
        if (!limits.preload.empty()) {
            setenv("LD_PRELOAD", limits.preload.c_str(), 1);
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
            setenv("KALIMBER_FSYNC_FAILS_AT", limits.failAt.c_str(), 1);
            if (!limits.slowSyncMs.empty()) {
                setenv("KALIMBER_FSYNC_SLOW_MS", limits.slowSyncMs.c_str(), 1);
            }
        }
        // 126 marks a folder the child could not enter, apart from 127 for a failed exec.
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        ExecTool(arguments);
    }
    // The parent drops its write ends so that a read returns end of input (0, or an error on a
    // pseudo-terminal) once the tool's side is closed.
    close(out[1]);
    close(err[1]);
    Exit result;
    std::string raw[2];
    // poll skips an entry whose descriptor is -1, so a closed standard output needs no special
    // case.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const auto deadline = Clock::now() + kOutputTimeout;
    // Counts the streams still read; the loop ends when all reach their end or at kOutputTimeout.
    int open = out[0] >= 0 ? 2 : 1;
    bool told = limits.onFirstOutput == nullptr;
    bool signalled = false;
    const auto started = Clock::now();
    while (open > 0 && Clock::now() < deadline) {
        if (limits.signalAfterMs > 0 && !signalled &&
            Clock::now() - started >= std::chrono::milliseconds(limits.signalAfterMs)) {
            signalled = true;
            kill(pid, limits.signal);
        }
        // While a timed signal is pending, poll waits only 20 ms, so the signal goes out close to
        // its time.
        if (poll(fds, 2, limits.signalAfterMs > 0 ? 20 : 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is taken too, so a closed writer is noticed with no data left; the read then
            // returns 0 or fails.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char chunk[4096];
                const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
                // With ReaderGoes only the first chunk is kept, and the read end is closed at
                // once, so the tool's later writes find no reader.
                if (got > 0 && i == 0 && limits.output == Output::ReaderGoes) {
                    raw[0].append(chunk, static_cast<std::size_t>(got));
                    close(fds[0].fd);  // the reader has what it wanted
                    fds[0].fd = -1;
                    --open;
                } else if (got > 0) {
                    raw[i].append(chunk, static_cast<std::size_t>(got));
                    if (i == 0 && limits.signal != 0 && limits.signalAfterMs == 0 && !signalled &&
                        raw[0].find('\n') != std::string::npos) {
                        signalled = true;
                        kill(pid, limits.signal);
                        if (limits.twice) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            kill(pid, limits.signal);
                        }
                    }
                    // Fires once, when standard output holds more bytes than the banner, and runs
                    // on this thread, so reading pauses for as long as the hook takes.
                    if (i == 0 && !told && raw[0].size() > kBanner.size()) {
                        told = true;
                        limits.onFirstOutput();
                    }
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    // Polls every 10 ms for up to 5 s; a tool still running then is killed and reaped, and the row
    // fails.
    const auto exitDeadline = Clock::now() + std::chrono::seconds(5);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < exitDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the command-line run did not exit by itself";
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    // A run ended by a signal has no exit code and reads as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = WithoutCr(raw[0]);
    result.err = WithoutCr(raw[1]);
    result.rawErr = raw[1];
    return result;
}


TEST_P(CommandLineRow, ReportsOrPatchesAndExits) {
    const Case& c = GetParam();
    // A Windows build is known only by the .exe ending of the tool's path.
    const bool windows = EndsWith(kExe, ".exe");
    const bool launched = !EnvOr("KALIMBER_LAUNCHER", "").empty();
    // Direct rows need the tool started without a launcher and not on Windows; rows with fsync
    // faults or slow opens need the matching preload library of this build.
    if ((c.where == Where::WindowsOnly && !windows) || (c.where == Where::LinuxOnly && windows) ||
        (c.where == Where::Direct && (windows || launched)) || ((!c.limits.failAt.empty() || !c.limits.slowSyncMs.empty()) && kFsyncFails.empty()) ||
        (!c.limits.slowOpenMs.empty() && kSlowOpen.empty())) {
        GTEST_SKIP() << "not for this build";
    }
    ScratchDir dir;
    for (const File& f : c.files) {
        // A bare file name has no parent, so "." is created, which already exists and is left as
        // it is.
        std::filesystem::create_directories(std::filesystem::path(f.path).parent_path().empty()
                                                ? "."
                                                : std::filesystem::path(f.path).parent_path());
        WriteFileRaw(f.path, f.bytes);
    }
    // An hour ago: a file that is not written keeps this time.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const File& f : c.files) {
        std::filesystem::last_write_time(f.path, past);
    }
    // Runs after the files are written and dated, before the tool starts.
    if (c.limits.before) {
        c.limits.before();
    }
    const Exit e = RunToExit(dir.Path(), c.arguments, c.limits);
    EXPECT_EQ(e.status, c.status);
    // "*" leaves that output to the row's own check.
    if (c.out != "*") {
        EXPECT_EQ(e.out, c.out);
    }
    if (c.err != "*") {
        EXPECT_EQ(e.err, c.err);
    }
    // No row may stop to ask for a key; standard input is /dev/null anyway.
    EXPECT_EQ(e.out.find("Press Enter"), std::string::npos);
    if (c.check) {
        c.check(e);
    }
    for (const File& f : c.files) {
        SCOPED_TRACE(f.path);
        if (std::filesystem::is_fifo(f.path)) {
            continue;  // made one while the tool ran
        }
        // A file with no after must keep its bytes; one with after must hold exactly those.
        const Bytes& want = f.after.empty() ? f.bytes.get() : f.after.get();
        EXPECT_TRUE(ReadFileBytes(f.path) == want);
        if (f.after.empty()) {
            EXPECT_TRUE(std::filesystem::last_write_time(f.path) == past) << "written, though unchanged";
        }
    }
}

// Gives each row a test name made of letters, digits and underscores; the index keeps names apart,
// each run of other characters becomes one underscore, and trailing ones are dropped: "--svg with
// --json" at index 5 gives "5_svg_with_json".
std::string RowName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (word) {
            name += *c;
        } else if (name.back() != '_') {
            name += '_';
        }
    }
    while (name.back() == '_') {
        name.pop_back();
    }
    return name;
}

// Lets gtest show a row by its name rather than by the raw bytes of a Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace kalimber::test
