// The executable's entry as a shell sees it: standard output and standard error apart, and the
// exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_script.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "core/pattern_code.hpp"

namespace fs = std::filesystem;

namespace {

// status stays -1 until the command line has returned. out is filled only when standard output
// went to a temporary file; it stays empty when run() was given a path for it.
struct Result {
    int status = -1;
    std::string out, err;
};

// Splits at line ends and drops them. A final newline adds no empty entry and an empty text gives
// an empty vector, while blank lines in between are kept, so tests can compare whole reports as
// vectors.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The rewind is needed because the captured output left the shared file position at the end. c is
// an int so that EOF stays distinct from every byte value.
std::string read_all(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Runs the command line with both standard streams captured at the descriptor level, so
// anything a library prints is caught too.
Result run(const std::vector<std::string>& args, const char* stdout_to = nullptr) {
    // Text that GoogleTest has printed but not yet flushed would otherwise come out after the
    // switch and count as output of the run.
    std::fflush(stdout);
    std::fflush(stderr);
    // A temporary file disappears when it is closed. A given path is opened for writing only,
    // which is how a test sends standard output to a device that refuses the data.
    std::FILE* out = stdout_to ? std::fopen(stdout_to, "w") : std::tmpfile();
    std::FILE* err = std::tmpfile();
    // These duplicates keep the real streams reachable while descriptors 1 and 2 point at the
    // capture files. They are restored and then closed below, so repeated runs in one process do
    // not use up descriptors.
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    Result r;
    r.status = app::run_command_line(args);
    // The flush must come before the descriptors are restored. Later, whatever is still buffered
    // would go to the real terminal and be missing from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    if (!stdout_to) r.out = read_all(out);
    r.err = read_all(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

// rfind with position 0 matches only at the start of the line, so it works as a starts-with test.
// An empty text passes, which lets callers use it whether or not anything was said.
void expect_all_prefixed(const std::string& err) {
    for (const std::string& line : lines(err))
        EXPECT_EQ(line.rfind("traceblade: ", 0), 0u) << line;
}

// Each test gets its own folder, named by process id and test name, so tests running in parallel
// do not meet. It is cleared before use as well as afterwards, in case an earlier run ended before
// its clean-up.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("traceblade-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Only a path: nothing creates the folder here. One test depends on that to prove that a
    // refused command line writes nothing, and another puts an ordinary file in its place.
    std::string data() const { return (dir_ / "data").string(); }
    fs::path dir_;
};

TEST_F(CommandLine, StandardOutputHoldsOnlyWhatWasAskedFor) {
    Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, app::usage());
    EXPECT_EQ(help.err, "");

    Result version = run({"--version"});
    EXPECT_EQ(version.out, std::string("traceblade ") + TRACEBLADE_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    // Without --frames the run says how long it goes: a notice, not output.
    Result dump = run({"--dump-ui", "--data-dir", data(), "--practice", "0148"});
    EXPECT_EQ(dump.status, 0);
    ASSERT_FALSE(lines(dump.out).empty());
    for (const std::string& line : lines(dump.out))
        EXPECT_EQ(line.front(), '{') << "JSON lines only: " << line;
    // The dump is run without --frames too, yet it stays silent. Only the plain headless run below
    // prints the notice about its 600 frames.
    EXPECT_EQ(dump.err, "") << "nothing but the dump";

    Result headless = run({"--headless", "--data-dir", data(), "--practice", "0148"});
    EXPECT_EQ(headless.status, 0);
    EXPECT_EQ(headless.out, "");
    const auto err = lines(headless.err);
    // The search compares whole lines, so the wording and the prefix must both match. Other lines
    // may stand beside the notice, apart from the diagnostic ruled out next.
    EXPECT_NE(std::find(err.begin(), err.end(),
                        "traceblade: headless run of 600 frames (use --frames N for another "
                        "length)"),
              err.end())
        << headless.err;
    EXPECT_EQ(std::find(err.begin(), err.end(), "traceblade: pos :0"), err.end())
        << "the game's diagnostics only when asked for:\n"
        << headless.err;
    expect_all_prefixed(headless.err);

    Result verbose = run(
        {"--headless", "--verbose", "--frames", "3", "--data-dir", data(), "--practice", "0148"});
    const auto said = lines(verbose.err);
    EXPECT_NE(std::find(said.begin(), said.end(), "traceblade: pos :0"), said.end())
        << "--verbose adds them";
    expect_all_prefixed(verbose.err);

    // A played campaign prints its table and nothing on standard error.
    Result campaign = run(
        {"--headless", "--campaign", "--autoplay=expert", "--level", "1:10", "--data-dir", data()});
    EXPECT_EQ(campaign.status, 0) << campaign.out;
    EXPECT_NE(campaign.out.find("1:10  won"), std::string::npos) << campaign.out;
    EXPECT_EQ(campaign.err, "");
}

TEST_F(CommandLine, AProblemIsPrintedOnceAndTheLogFileKeepsPlainLines) {
    // Called before each of the two runs, so the second one meets a damaged file whatever the
    // first has done to it. It creates the folder itself, because the first call comes before the
    // game has ever used it.
    auto damage = [&] {
        fs::create_directories(data());
        std::ofstream(fs::path(data()) / "preferences.txt") << "not preferences\n";
    };
    auto problems = [](const std::vector<std::string>& lines) {
        int n = 0;
        for (const std::string& line : lines)
            if (line.find("preferences.txt is damaged") != std::string::npos) ++n;
        return n;
    };

    damage();
    Result shown = run({"--headless", "--frames", "3", "--data-dir", data()});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(problems(lines(shown.err)), 1) << shown.err;
    expect_all_prefixed(shown.err);

    damage();
    const std::string log = (dir_ / "run.log").string();
    Result logged = run(
        {"--headless", "--frames", "3", "--data-dir", data(), "--log", log, "--practice", "0148"});
    EXPECT_EQ(logged.out, "");
    const auto err = lines(logged.err);
    // With --log, standard error keeps the problem and loses the diagnostics, and the log file has
    // both. The size is asserted so that a stray diagnostic is shown in full when the test fails.
    ASSERT_EQ(err.size(), 1u) << "the problem alone, the diagnostics went to the file:\n"
                              << logged.err;
    EXPECT_EQ(problems(err), 1);
    expect_all_prefixed(logged.err);
    std::ifstream in(log);
    std::stringstream file;
    file << in.rdbuf();
    const auto kept = lines(file.str());
    EXPECT_EQ(problems(kept), 1) << file.str();
    // The whole line must equal "pos :0", which proves that the log carries no "traceblade: "
    // prefix. It also shows that the log receives diagnostics without --verbose.
    EXPECT_NE(std::find(kept.begin(), kept.end(), "pos :0"), kept.end()) << file.str();
}

TEST_F(CommandLine, AMalformedOptionExitsTwoWithALinePerFault) {
    // The expected lines are complete and in order. "0129,102" gives two, so checking goes on
    // after the first bad code. In "102" dot 1 is already taken when 0 -> 2 crosses it; in "2468"
    // dot 7 is not. The trailing comma in "0148," counts as a second, empty code.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> err;
    } cases[] = {
        {{"--bogus"}, {"traceblade: unknown option \"--bogus\" (try --help)"}},
        {{"--headless", "--practice", "0148,2468"},
         {"traceblade: --practice = \"2468\": step 6 -> 8 crosses dot 7, which is not taken "
          "before it"}},
        {{"--practice", "0129,102"},
         {"traceblade: --practice = \"0129\": digit 9 names no dot",
          "traceblade: --practice = \"102\": step 0 -> 2 crosses dot 1, which is taken before "
          "it, so the move is refused"}},
        {{"--practice", "01,12,34,45"},
         {"traceblade: --practice: 4 codes; a turn holds one to three"}},
        {{"--practice", "0148,"},
         {"traceblade: --practice = \"\": fewer than two digits; a trace needs two dots"}},
        {{"--headless", "--prototype", "maze"},
         {"traceblade: option --prototype expects one of pads, teleport, crowd, got \"maze\""}},
        {{"--prototype", "../Chapters/Chapter 1/Level_1"},
         {"traceblade: option --prototype expects one of pads, teleport, crowd, got "
          "\"../Chapters/Chapter 1/Level_1\""}},
        {{"--prototype", "crowd", "--autoplay"},
         {"traceblade: option --prototype opens a mode of its own; it cannot go with "
          "--autoplay"}},
    };
    for (const auto& c : cases) {
        // The data directory is added to a copy, so c.args.back() still names the faulty argument
        // in the failure messages.
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data()});
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_EQ(r.out, "") << c.args.back();
        EXPECT_EQ(lines(r.err), c.err) << c.args.back();
    }
    EXPECT_FALSE(fs::exists(data())) << "a refused command line starts nothing";
}

// Bad files on the command line: one clear line each, the exit status says so, and nothing
// of the user's is lost or left half-written.
TEST_F(CommandLine, BadFilesAreRefusedWithOneLineAndLoseNothing) {
    const fs::path script = dir_ / "tap.txt";
    const std::string tap = "0 down 540 1480\n5 up 540 1480\n";
    std::ofstream(script) << tap;
    // The link gives the script a second name. Comparing the two paths as text would miss that
    // they are one file, and opening the record for writing would empty the script being replayed.
    fs::create_symlink(script, dir_ / "link.txt");
    // Frame 10000000000 is past the limit of 1000000 and also too large for 32 bits, so a reader
    // that cut the number down could take it for a valid frame.
    std::ofstream(dir_ / "far.txt") << "0 down 1 1\n10000000000 up 1 1\n";
    // Status 2 goes with input that is refused, and status 1 with a run whose result could not be
    // written. /dev/full is a Linux device that opens normally and fails each write with "No space
    // left on device".
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the one problem line
    } cases[] = {
        {{"--input-script", script.string(), "--record", script.string()},
         2,
         "traceblade: --record " + script.string() +
             " is the --input-script being replayed; record to another file"},
        {{"--input-script", script.string(), "--record", (dir_ / "link.txt").string()},
         2,
         "traceblade: --record " + (dir_ / "link.txt").string() +
             " is the --input-script being replayed; record to another file"},
        {{"--input-script", dir_.string()},
         2,
         "traceblade: cannot read input script " + dir_.string() + ": not a regular file"},
        {{"--input-script", (dir_ / "far.txt").string()},
         2,
         "traceblade: " + (dir_ / "far.txt").string() +
             ": line 2: frame 10000000000 is past the last frame 1000000"},
        {{"--screenshot", "/dev/full"},
         1,
         "traceblade: could not write /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2", "--data-dir", data()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        const auto err = lines(r.err);
        // The exact line must appear once, while other lines are allowed. The loop below then
        // rules out any line that claims a file was written.
        EXPECT_EQ(std::count(err.begin(), err.end(), c.err), 1) << r.err;
        for (const std::string& line : err)
            EXPECT_EQ(line.find("wrote"), std::string::npos) << line;
        // Read again after every case, not only the two that record: the script has to hold its
        // original text whatever the run was refused for. The empty braces make the end-of-stream
        // iterator.
        std::ifstream in(script);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), tap) << "kept whole";
    }
}

// A full disk part-way through the picture: the partial file goes, and the run says why.
TEST_F(CommandLine, AScreenshotCutShortLeavesNoPartialFile) {
    const fs::path png = dir_ / "shot.png";
    // The run needs a process of its own because the file size limit applies to the whole process
    // and, once the hard limit is lowered, an unprivileged process cannot raise it again.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which by default kills the process. With the signal
        // ignored the write fails with an error instead, and that error path is what the test is
        // after.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{4096, 4096};  // files stop growing at 4 KiB, as on a full disk
        setrlimit(RLIMIT_FSIZE, &small);
        const int status =
            app::run_command_line({"--screenshot", png.string(), "--data-dir", data()});
        // _exit leaves without running exit handlers or flushing inherited buffers, so the child
        // does not print the parent's pending text again or carry on with the remaining tests.
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to read, so this is checked first. It also
    // shows that the run ended by itself after the failed write.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(fs::exists(png));
}

// --dump-ui with --frames 0 shows the scene as built; with --screenshot, the frame the
// picture shows, and the picture is written too.
TEST_F(CommandLine, DumpUiWorksWithNoFramesAndWithAScreenshot) {
    const fs::path png = dir_ / "shot.png";
    const std::vector<std::vector<std::string>> runs = {
        {"--dump-ui", "--frames", "0"},
        {"--dump-ui", "--screenshot", png.string()},
        {"--dump-ui", "--headless", "--frames", "5"},
    };
    for (const auto& extra : runs) {
        std::vector<std::string> args = {"--data-dir", data(), "--practice", "0148"};
        args.insert(args.end(), extra.begin(), extra.end());
        Result r = run(args);
        SCOPED_TRACE(extra.back());
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(lines(r.out).empty());
        for (const std::string& line : lines(r.out))
            EXPECT_EQ(line.front(), '{') << "JSON lines only: " << line;
    }
    // Only the second run asks for a picture, and the folder started empty, so the file can only
    // come from the run that dumped and took the screenshot together.
    EXPECT_TRUE(fs::exists(png));
}

// A problem that stops the run before it starts goes to the log file as well.
TEST_F(CommandLine, AProblemBeforeTheRunAlsoReachesTheLogFile) {
    const std::string log = (dir_ / "run.log").string();
    Result r =
        run({"--headless", "--data-dir", data(), "--log", log, "--input-script", dir_.string()});
    EXPECT_EQ(r.status, 2);
    const std::string line = "cannot read input script " + dir_.string() + ": not a regular file";
    EXPECT_EQ(lines(r.err), std::vector<std::string>{"traceblade: " + line});
    std::ifstream in(log);
    std::stringstream file;
    file << in.rdbuf();
    // The log must contain this line and nothing else, without the prefix seen on standard error.
    // Both expectations are built from one string, so the two texts cannot drift apart.
    EXPECT_EQ(lines(file.str()), std::vector<std::string>{line});
}

// A data directory that cannot be saved to: said once, however often the game saves.
TEST_F(CommandLine, AFailingSaveIsSaidOnce) {
    // An ordinary file stands where the data folder should be, so no folder can be made there and
    // saving fails. Unlike removing permissions, this also works when the tests run as root.
    std::ofstream(dir_ / "data") << "a file where the folder should be";
    Result r = run({"--headless", "--frames", "3", "--data-dir", data(), "--level", "1:2"});
    int saves = 0;
    for (const std::string& line : lines(r.err))
        if (line.find("could not save") != std::string::npos) ++saves;
    EXPECT_EQ(saves, 1) << r.err;
    expect_all_prefixed(r.err);
}

// A write that fails is a failed run, said in one line; a campaign succeeds only when it won.
TEST_F(CommandLine, AFailedWriteOrALostCampaignIsNeverASuccess) {
    // A null says means that standard error must be empty. The lost campaign is such a case: its
    // status is 1 although nothing failed to be written, so the status alone tells a script about
    // the loss.
    struct Case {
        std::vector<std::string> args;
        const char* stdout_to;
        int status;
        const char* says;  // part of the one line on standard error
    };
    const std::string lost = "--autoplay=poor:wrong=1,hesitate=1";
    const Case cases[] = {
        {{"--headless", "--frames", "30", "--record", "/dev/full"},
         nullptr,
         1,
         "cannot write the input record /dev/full"},
        {{"--headless", "--frames", "3", "--log", "/dev/full"},
         nullptr,
         1,
         "cannot write the log file /dev/full"},
        {{"--dump-ui", "--frames", "0"}, "/dev/full", 1, "cannot write the standard output"},
        {{"--check-content"}, "/dev/full", 1, "cannot write the standard output"},
        {{"--campaign", "--autoplay=expert", "--level", "1:10"},
         "/dev/full",
         1,
         "cannot write the standard output"},
        {{"--campaign", "--autoplay=expert", "--level", "1:10", "--csv", "/dev/full"},
         nullptr,
         1,
         "cannot write /dev/full"},
        {{"--campaign", "--content", "/nonexistent"},
         nullptr,
         2,
         "content directory /nonexistent not found"},
        {{"--campaign", lost, "--level", "1:10", "--retries", "1"}, nullptr, 1, nullptr},
        {{"--campaign", "--autoplay=expert", "--level", "1:10"}, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data()});
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown + (c.stdout_to ? std::string("> ") + c.stdout_to : ""));
        // Each case starts without saved data, so progress or preferences left by one run cannot
        // change how the next one ends.
        fs::remove_all(data());
        const Result r = run(args, c.stdout_to);
        EXPECT_EQ(r.status, c.status) << r.err;
        const auto err = lines(r.err);
        if (c.says) {
            ASSERT_EQ(err.size(), 1u) << r.err;
            EXPECT_NE(err[0].find(c.says), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        expect_all_prefixed(r.err);
    }
}

// Ctrl+C or a kill between frames: the record ends whole on "quit", the campaign prints its
// table so far and takes its scratch folder with it, and the status tells the signal.
TEST_F(CommandLine, AStopSignalEndsTheRunWhole) {
    const fs::path scratch = dir_ / "scratch";
    fs::create_directories(scratch);
    // Counts the campaign folders by the start of their name. The count serves twice: reaching 1
    // tells that the campaign is under way, and falling back to 0 tells that it has cleaned up.
    auto scratch_folders = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(scratch))
            if (e.path().filename().string().rfind("traceblade-campaign-", 0) == 0) ++n;
        return n;
    };
    const fs::path record = dir_ / "run.rec";
    const fs::path out = dir_ / "out.txt";
    struct Case {
        int signal;
        std::vector<std::string> args;
        std::function<bool()> under_way;  // the run has passed its start-up
    };
    // A million frames and a hundred retries make both runs long enough for the signal to find
    // them still playing. Each has its own sign of progress: a record that is no longer empty, or
    // a scratch folder that has appeared.
    const Case cases[] = {
        {SIGTERM,
         {"--headless", "--autoplay=expert", "--frames", "1000000", "--record", record.string(),
          "--data-dir", data()},
         [&] { return fs::exists(record) && fs::file_size(record) > 0; }},
        {SIGINT,
         {"--campaign", "--autoplay=poor", "--retries", "100"},
         [&] { return scratch_folders() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        fs::remove(record);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child only, so its temporary files land in the watched folder while the
            // parent's environment stays as it was.
            setenv("TMPDIR", scratch.c_str(), 1);
            std::FILE* f = std::fopen(out.c_str(), "w");
            dup2(fileno(f), 1);
            std::FILE* quiet = std::fopen("/dev/null", "w");
            dup2(fileno(quiet), 2);
            // _exit does not flush the C streams, so the table reaches out.txt only if
            // run_command_line has flushed it before returning.
            _exit(app::run_command_line(c.args));
        }
        // Polls every 10 ms, for about 10 seconds at most, so a run that never starts up cannot
        // hang the loop. The further 50 ms below lets the run get past the moment at which the
        // sign appeared.
        for (int i = 0; i < 1000 && !c.under_way(); ++i)
            usleep(10 * 1000);
        usleep(50 * 1000);
        kill(child, c.signal);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // This is the shell's convention for a signal: 128 + 15 = 143 for SIGTERM and 128 + 2 =
        // 130 for SIGINT. The run must catch the signal and exit by itself, since a killed process
        // would already fail the check above.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_EQ(scratch_folders(), 0) << "no scratch folder left behind";
        std::ifstream in(out);
        const std::string printed(std::istreambuf_iterator<char>(in), {});
        if (c.signal == SIGINT) {
            EXPECT_NE(printed.find("campaign: "), std::string::npos) << printed;
            // The campaign was given no --record, so there is no input record to check after it.
            continue;
        }
        std::string error;
        // Loading the record with the game's own reader proves that no line was cut off part-way.
        // The last event must then be the quit, so a replay ends where the signal stopped the run.
        const auto events = app::load_input_script(record.string(), error);
        ASSERT_TRUE(events) << error;
        ASSERT_FALSE(events->empty());
        EXPECT_EQ(events->back().event.kind, engine::InputEvent::Kind::Quit);
    }
}

// Every turn a document shows: after "--practice " or "e.g. ", or a code alone in backticks.
std::vector<std::string> shown_turns(const std::string& doc) {
    // Returns the index just past the run of digits, or the start itself if there is none. The
    // cast matters because isdigit is undefined for negative values, which the bytes of non-ASCII
    // text can have where char is signed.
    auto digits = [&](std::size_t at, bool commas) {
        std::size_t end = at;
        while (end < doc.size() &&
               (std::isdigit(static_cast<unsigned char>(doc[end])) || (commas && doc[end] == ',')))
            ++end;
        return end;
    };
    std::vector<std::string> turns;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        for (std::string_view lead : {"--practice ", "e.g. "}) {
            if (doc.compare(i, lead.size(), lead) != 0) continue;
            const std::size_t from = i + lead.size(), end = digits(from, true);
            if (end > from) turns.push_back(doc.substr(from, end - from));
        }
        if (doc[i] == '`') {
            const std::size_t end = digits(i + 1, false);
            // end >= i + 3 asks for at least two digits. For `0148` with the backtick at 10, the
            // digits fill 11 to 14, end is 15 and substr(11, 4) gives the code. A single digit in
            // backticks stops at i + 2 and is passed over.
            if (end >= i + 3 && end < doc.size() && doc[end] == '`')
                turns.push_back(doc.substr(i + 1, end - i - 1));
        }
    }
    return turns;
}

// The examples a player copies from --help and the README must be turns the game accepts.
TEST(CommandLineDocs, EveryCodeShownIsTraceable) {
    const fs::path readme = fs::path(TRACEBLADE_TEST_CONTENT).parent_path() / "README.md";
    std::ifstream in(readme);
    ASSERT_TRUE(in) << readme;
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& doc : {app::usage(), text.str()}) {
        const std::vector<std::string> turns = shown_turns(doc);
        // Without this check, a change in how the documents introduce their examples would leave
        // nothing to test, and the loop below would pass without looking at a single code.
        EXPECT_FALSE(turns.empty()) << "the examples were found";
        for (const std::string& turn : turns) {
            std::vector<std::string> codes;
            std::stringstream list(turn);
            for (std::string code; std::getline(list, code, ',');)
                codes.push_back(code);
            // Each turn is tested twice: split into codes for the rules of the game, then whole as
            // the value of --practice, the way a player would paste it. An empty vector means that
            // no problem was found.
            EXPECT_EQ(core::check_turn("example", codes), std::vector<std::string>{}) << turn;
            std::string error;
            EXPECT_TRUE(app::parse_options({"--practice", turn}, error)) << error;
        }
    }
}

}  // namespace
