// Every platform call of a conversion fails in turn, for each platform error that
// matters. A run must then give either the clean run's result, or the report with the
// error's code as the last thing on standard output, the console lines before the
// failure and none after, the MIDI file untouched, and the listing as it stood before
// its creation or a prefix of the clean listing made of whole 256-byte write-outs.
//
// What each call is comes from the trace of a clean run of the same binary: the calls
// before call N are the same in every run, so the trace says what failed and how many
// bytes had reached the console and the listing by then.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "run_program.h"

namespace {

using tvctest::TempDir;

constexpr int kGroups = 47;  // the listing takes four write-outs
const char* const kMidiName = "song.mid";
const char* const kListingName = "tvcsound.txt";
const std::string kOldListing = "10 REM an older listing\r\n";

struct Call {
  std::string name;
  long handle = 0;
  long bytes = 0;
};

std::vector<Call> read_trace(const std::string& path) {
  std::vector<Call> calls;
  std::istringstream in(tvctest::read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Call c;
    words >> c.name >> c.handle >> c.bytes;
    calls.push_back(c);
  }
  return calls;
}

std::size_t index_of(const std::vector<Call>& calls, const std::string& name, long handle = -2) {
  for (std::size_t k = 0; k < calls.size(); ++k)
    if (calls[k].name == name && (handle == -2 || calls[k].handle == handle)) return k;
  return calls.size();
}

// What the clean run did, in a directory of its own.
struct Baseline {
  std::string midi;
  std::string out;
  std::string listing;
  std::vector<Call> calls;
  long midi_handle = -1, listing_handle = -1;
  std::size_t created = 0;  // index of the listing's CREATE
  std::size_t closed = 0;   // index of the listing's CLOSE
};

tvctest::RunOptions options(const std::string& program, const std::string& dir,
                            std::vector<std::string> environment = {}) {
  tvctest::RunOptions o;
  o.program = program;
  o.args = {kMidiName};
  o.directory = dir;
  o.input = "\n";
  o.environment = std::move(environment);
  return o;
}

const Baseline& baseline() {
  static const Baseline b = [] {
    Baseline r;
    TempDir dir;
    r.midi = tvctest::as_string(tvctest::melody(tvctest::varied_groups(kGroups)));
    tvctest::write_file(dir.file(kMidiName), r.midi);
    const auto run = tvctest::run_program(
        options(FAULT_BINARY, dir.path(), {"TVCFAULT_TRACE=" + dir.file("trace")}));
    r.out = run.out;
    r.listing = tvctest::read_file(dir.file(kListingName));
    r.calls = read_trace(dir.file("trace"));
    const std::size_t open = index_of(r.calls, "OPENREAD");
    r.created = index_of(r.calls, "CREATE");
    if (open < r.calls.size()) r.midi_handle = r.calls[open].handle;
    if (r.created < r.calls.size()) r.listing_handle = r.calls[r.created].handle;
    r.closed = index_of(r.calls, "CLOSE", r.listing_handle);
    return r;
  }();
  return b;
}

TEST(FaultBaseline, CleanRunIsTheToolsOwnAndFillsSeveralWriteOuts) {
  const Baseline& b = baseline();
  TempDir dir;
  tvctest::write_file(dir.file(kMidiName), b.midi);
  const auto plain = tvctest::run_program(options(MIDI2TVC_BINARY, dir.path()));
  EXPECT_EQ(plain.exit_status, 0);
  EXPECT_EQ(b.out, plain.out);
  EXPECT_EQ(b.listing, tvctest::read_file(dir.file(kListingName)));
  EXPECT_EQ(b.listing, tvctest::expected_listing(tvctest::varied_groups(kGroups)));
  ASSERT_LT(b.closed, b.calls.size()) << "the trace holds no close of the listing";
  int writeouts = 0;
  for (const Call& c : b.calls) writeouts += c.name == "WRITE" && c.handle == b.listing_handle;
  EXPECT_GE(writeouts, 3);
  EXPECT_EQ(b.calls.back().name, "EXIT");
}

// The errors that matter, and the code each gives where the layer maps the platform's
// reason (open, create, position, size, the console's input).
struct Plan {
  const char* name;
  unsigned error;
  int code;
  bool sticky;        // the failed handle fails for good, as a closed pipe does
  bool old_listing;   // a listing from an earlier run stands in the directory
};

void PrintTo(const Plan& plan, std::ostream* os) { *os << plan.name; }

const Plan kPlans[] = {
    {"file_not_found", 2, 2, false, true},
    {"access_denied", 5, 5, false, false},
    {"sharing_violation", 32, 5, false, true},
    {"disk_full", 112, 101, false, false},
    {"broken_pipe", 109, 109, false, true},
    {"device_fault", 31, 162, false, false},
    {"unknown_error", 87, 87, false, true},  // a number that passes through unchanged
    {"broken_pipe_for_good", 109, 109, true, false},
    {"disk_full_for_good", 112, 101, true, true},
};

struct Expected {
  bool clean = false;  // the clean run's result
  int code = 0;
  bool report = true;  // false where standard output itself is gone
  int callers = 1;     // the driver's failures show one caller line, the writer's two
  std::size_t lines = 0;       // console lines written before the failure
  bool before_create = false;  // the listing must stand as before the run
  std::size_t listing_bytes = 0;
};

bool is_write(const Call& c, long handle) { return c.name == "WRITE" && c.handle == handle; }

Expected expect(const Baseline& b, std::size_t failed, const Plan& plan) {
  const Call& c = b.calls[failed];
  Expected e;
  if (c.name == "READ" && c.handle == b.midi_handle) e.code = 100;
  else if (c.name == "WRITE") e.code = 101;
  else if (c.name == "READ") e.clean = plan.error == 109;  // a broken pipe ends the input
  else e.clean = c.name != "OPENREAD" && c.name != "CREATE" && c.name != "POSITION" && c.name != "SIZE";
  if (e.code == 0) e.code = plan.code;
  e.report = !(plan.sticky && is_write(c, 1));
  e.callers = failed >= b.created && failed <= b.closed ? 2 : 1;
  for (std::size_t k = 0; k < failed; ++k) {
    e.lines += is_write(b.calls[k], 1);
    if (is_write(b.calls[k], b.listing_handle)) e.listing_bytes += b.calls[k].bytes;
  }
  e.before_create = failed <= b.created;
  return e;
}

std::string first_lines(const std::string& text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < n; ++k) at = text.find("\r\n", at) + 2;
  return text.substr(0, at);
}

class FaultTest : public ::testing::TestWithParam<Plan> {};

TEST_P(FaultTest, EveryCallFailsInTurn) {
  const Plan& plan = GetParam();
  const Baseline& b = baseline();
  ASSERT_FALSE(b.calls.empty());
  const std::hash<std::string> hash;
  const std::size_t midi_hash = hash(b.midi);
  TempDir dir;
  tvctest::write_file(dir.file(kMidiName), b.midi);
  int runs = 0, failed_calls = 0;
  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    if (plan.old_listing) tvctest::write_file(dir.file(kListingName), kOldListing);
    else std::remove(dir.file(kListingName).c_str());
    const auto run = tvctest::run_program(options(
        FAULT_BINARY, dir.path(),
        {"TVCFAULT_AT=" + std::to_string(n), "TVCFAULT_ERROR=" + std::to_string(plan.error),
         "TVCFAULT_STICKY=" + std::string(plan.sticky ? "1" : "0"),
         "TVCFAULT_COUNT=" + dir.file("count")}));
    ++runs;
    const std::string listing = tvctest::read_file(dir.file(kListingName));
    const bool listing_exists = tvctest::file_exists(dir.file(kListingName));
    EXPECT_EQ(hash(tvctest::read_file(dir.file(kMidiName))), midi_hash);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.signal, 0);
    const std::size_t calls = std::stoul("0" + tvctest::read_file(dir.file("count")));
    ASSERT_GT(calls, 0u) << "the run never reached its end";
    if (calls < n) {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, b.out);
      EXPECT_EQ(listing, b.listing);
      break;
    }
    ASSERT_LE(n, b.calls.size()) << "a faulted run made more calls than the clean one";
    const Expected e = expect(b, n - 1, plan);
    SCOPED_TRACE(b.calls[n - 1].name + " " + std::to_string(b.calls[n - 1].handle));
    failed_calls += b.calls[n - 1].name != "STDHANDLE" && b.calls[n - 1].name != "CMDLINE" &&
                    b.calls[n - 1].name != "LASTERROR" && b.calls[n - 1].name != "EXIT";
    if (e.clean) {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out, b.out);
      EXPECT_EQ(listing, b.listing);
      continue;
    }
    EXPECT_EQ(run.exit_status, e.code);
    const std::string console = first_lines(b.out, e.lines);
    ASSERT_EQ(run.out.substr(0, console.size()), console);
    const std::string report = run.out.substr(console.size());
    if (e.report) {
      const std::regex shape("Runtime error ([0-9]+) at \\$([0-9A-F]{8})\r\n  \\$\\2\r\n(  \\$[0-9A-F]{8}\r\n){" +
                             std::to_string(e.callers) + "}\r\n");
      std::smatch m;
      ASSERT_TRUE(std::regex_match(report, m, shape)) << report;
      EXPECT_EQ(std::stoi(m[1]), e.code);
    } else {
      EXPECT_EQ(report, "");
    }
    if (e.before_create) {
      EXPECT_EQ(listing_exists, plan.old_listing);
      if (plan.old_listing) {
        EXPECT_EQ(listing, kOldListing);
      }
    } else {
      EXPECT_EQ(listing, b.listing.substr(0, e.listing_bytes));
      if (n - 1 < b.closed) {
        EXPECT_EQ(listing.size() % 256, 0u);
      }
    }
    if (::testing::Test::HasFailure()) break;  // one broken call is enough to read
  }
  std::printf("%s: %d calls failed in %d runs (a clean run makes %zu calls)\n", plan.name,
              failed_calls, runs, b.calls.size());
}

INSTANTIATE_TEST_SUITE_P(PlatformErrors, FaultTest, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// A run of the fault build started in the background and stopped by its back end before
// platform call `stop_at`, with its standard input a pipe held open until it finishes.
class StoppedRun {
 public:
  StoppedRun(const std::string& dir, std::size_t stop_at) {
    int input[2];
    if (pipe(input) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/first.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string chdir_to = dir;
    std::vector<std::string> env_strings{"TVCFAULT_STOP_AT=" + std::to_string(stop_at)};
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    // The program runs in the test's directory: its name is relative, as in every case.
    const std::string program = FAULT_BINARY, midi = kMidiName;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(midi.c_str()), nullptr};
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(chdir_to);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env.data());
    std::filesystem::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    input_ = input[1];
    if (spawned != 0) pid_ = -1;
  }
  ~StoppedRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
  }
  StoppedRun(const StoppedRun&) = delete;
  StoppedRun& operator=(const StoppedRun&) = delete;

  bool stopped() const {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  // Lets it go on, presses Enter and waits for its end: its exit status.
  int finish() {
    kill(pid_, SIGCONT);
    if (write(input_, "\n", 1) != 1) return -1;
    close(input_);
    input_ = -1;
    int status = 0;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// Two runs in one directory at once: while the first writes its listing, the second
// ends with code 5 before it writes anything, and the first finishes its listing whole.
// The first is caught before its first write-out (the listing empty) and before its
// second (one block out, which the second run must not empty).
class TwoRunsAtOnce : public ::testing::TestWithParam<int> {};

TEST_P(TwoRunsAtOnce, TheSecondEndsWithCode5AndTheFirstFinishes) {
  const Baseline& b = baseline();
  const int writeouts_before = GetParam();
  std::size_t stop = b.created;
  for (int seen = -1; stop < b.calls.size() && seen < writeouts_before; ++stop)
    seen += b.calls[stop].name == "WRITE" && b.calls[stop].handle == b.listing_handle;
  ASSERT_LT(stop, b.closed) << "the trace holds too few write-outs of the listing";
  TempDir dir;
  tvctest::write_file(dir.file(kMidiName), b.midi);
  StoppedRun first(dir.path(), stop);  // calls are counted from 1: stopped before calls[stop - 1]
  ASSERT_TRUE(first.stopped());
  const std::string held = tvctest::read_file(dir.file(kListingName));
  EXPECT_EQ(held, b.listing.substr(0, 256 * static_cast<std::size_t>(writeouts_before)));

  const auto second = tvctest::run_program(options(MIDI2TVC_BINARY, dir.path()));
  EXPECT_EQ(second.exit_status, 5);
  EXPECT_EQ(second.out.rfind("Open: song.mid\r\nLooking for track...\r\nRuntime error 5 at $", 0), 0u) << second.out;
  EXPECT_EQ(tvctest::read_file(dir.file(kListingName)), held) << "the second run changed the first one's listing";

  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(tvctest::read_file(dir.file(kListingName)), b.listing);
  EXPECT_EQ(tvctest::read_file(dir.file("first.out")), b.out);
  EXPECT_EQ(tvctest::read_file(dir.file(kMidiName)), b.midi);
}

INSTANTIATE_TEST_SUITE_P(Caught, TwoRunsAtOnce, ::testing::Values(0, 1),
                         [](const auto& info) { return "after_" + std::to_string(info.param) + "_write_outs"; });

}  // namespace
