// Output files appear whole or not at all, and replace only what they may.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "file_support.h"
#include "os.h"
#include "output_file.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using tvc::test::User;

// Each test gets an empty directory named after the process; a leftover of an earlier run with the
// same pid goes first. entries() counts the names in it, so a temporary file left behind shows as
// one too many.
class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("tvc_output_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  std::string target() const { return (dir_ / "out.bin").string(); }
  fs::path dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenPublished) {
  std::ofstream(target()) << "old";
  {
    // The order is write, finish, publish: finish completes the temporary file, and the name
    // changes hands only in publish. The inner block ends the object's life before the last
    // checks, which shows that its destructor leaves a published file alone.
    tvc::OutputFile file(target());
    file.write("new", 3);
    file.finish();
    EXPECT_EQ(entries(), 2u);  // the old file and the temporary one
    std::ifstream old(target());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    file.publish();
  }
  EXPECT_EQ(entries(), 1u);
  std::ifstream now(target());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "new");
  EXPECT_NE(fs::status(target()).permissions() & fs::perms::others_read, fs::perms::none)
      << "the published file keeps the temporary file's 0600";
}

TEST_F(OutputFileTest, LeavesNothingWhenAbandoned) {
  {
    // No finish and no publish: the destructor must remove the temporary file.
    tvc::OutputFile file(target());
    file.write("half", 4);
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, RefusesADirectoryAndAMissingOne) {
  EXPECT_THROW(tvc::OutputFile(dir_.string()), tvc::FileError);
  EXPECT_THROW(tvc::OutputFile((dir_ / "missing" / "out.wav").string()), tvc::FileError);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, WholeFileInOneStep) {
  tvc::write_whole_file(target(), {'a', 'b', 'c'});
  std::ifstream now(target(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "abc");
  EXPECT_EQ(entries(), 1u);
}

// Only the user may read the unfinished file; the finished one has the rights of a new file.
TEST_F(OutputFileTest, TemporaryIsPrivateUntilFinished) {
  // With umask 022 a new file gets 0666 & ~022 = 0644, the rights expected at the end. The old
  // mask comes back only after finish and publish, so that neither runs under it.
  const mode_t mask = umask(022);
  tvc::OutputFile file(target());
  file.write("new", 3);
  const std::vector<std::string> temporaries = tvc::test::temporaries(dir_.string());
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(fs::status(dir_ / temporaries[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  file.finish();
  file.publish();
  umask(mask);
  EXPECT_EQ(fs::status(target()).permissions(), static_cast<fs::perms>(0644));
}

// What a directory holds: each name with its kind and its bytes or a link's text.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // symlink_status looks at the link and not at what it names, so a link to nothing is recorded by
  // its text instead of being missed. Comparing two such maps shows a name added, lost or changed
  // in kind, bytes or link text.
  std::map<std::string, std::string> seen;
  for (const std::string& name : tvc::test::tree(dir)) {
    const fs::path path = fs::path(dir) / name;
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) seen[name] = "link to " + fs::read_symlink(path).string();
    else if (fs::is_regular_file(status)) seen[name] = "file " + tvctest::read_file(path.string());
    else seen[name] = fs::is_directory(status) ? "directory" : "other";
  }
  return seen;
}

// Builds the files of a case from the parent process, before the child gives up its rights. The
// methods return the scene, so a setup reads as one chain, and its order matters: a file must
// exist before it is given away, and a directory may be closed after its files are in.
struct Scene {
  std::string dir;
  std::string path(const std::string& name) const { return dir + "/" + name; }
  const Scene& file(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    tvctest::write_file(path(name), bytes);
    // chmod sets the rights exactly, whatever the umask or an existing file had.
    chmod(path(name).c_str(), mode);
    return *this;
  }
  const Scene& directory(const std::string& name, mode_t mode = 0755) const {
    // For a directory that exists already create_directory does nothing, so a second call just
    // changes the rights.
    fs::create_directory(path(name));
    chmod(path(name).c_str(), mode);  // not the umask's
    return *this;
  }
  const Scene& link(const std::string& name, const std::string& to) const {
    // The text is stored as given: a relative target counts from the link's directory, not from
    // the scene's.
    fs::create_symlink(to, path(name));
    return *this;
  }
  // When the tests run as root; as anyone else the file is theirs already.
  const Scene& to_nobody(const std::string& name) const {
    if (tvc::test::running_as_root()) tvc::test::give_away(path(name));
    return *this;
  }
  const Scene& to_user(const std::string& name, unsigned uid) const {
    // Giving a file to another user takes root, so a case that uses this sets needs_root. The
    // number serves as the group too.
    tvc::test::give_away(path(name), uid, uid);
    return *this;
  }
};

// output and inputs are names relative to the scene's directory, where the child runs, or absolute
// ones such as /dev/null. setup and check may be null: the scene then holds just the file song, or
// nothing is checked beyond the error and the temporaries.
struct OutputCase {
  const char* name;
  bool needs_root;  // it gives files to other users
  User user;
  std::function<void(const Scene&)> setup;
  std::string output;
  std::vector<std::string> inputs;
  std::string error;  // what() of the refusal; "" when the output is written
  std::function<void(const Scene&)> check;  // after a written output: where "new" went
  friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

// Follows links. 07777 keeps the set-id and sticky bits beside the rights; a file that is missing
// gives 0.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

uid_t owner_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

void expect_new(const Scene& s, const std::string& name, mode_t mode) {
  EXPECT_EQ(tvctest::read_file(s.path(name)), "new") << name;
  // symlink_status makes a link to the right file fail here: the file must stand under this very
  // name.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.path(name)))) << name;
  EXPECT_EQ(mode_of(s.path(name)), mode) << name;
}

void expect_link(const Scene& s, const std::string& name, const std::string& to) {
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(s.path(name)))) << name;
  EXPECT_EQ(fs::read_symlink(s.path(name)).string(), to);
}

unsigned nobody_uid() {
  unsigned uid = 0, gid = 0;
  tvctest::nobody_ids(uid, gid);
  return uid;
}

class OutputRules : public testing::TestWithParam<OutputCase> {};

// A refusal changes nothing at all; no run leaves a temporary file.
TEST_P(OutputRules, WriteOrRefuse) {
  const OutputCase& c = GetParam();
  if (c.needs_root && !tvc::test::running_as_root()) GTEST_SKIP() << "only root gives files away";
  const tvctest::TempDir dir;
  const Scene scene{dir.path()};
  scene.file("song", "old");
  if (c.setup) c.setup(scene);
  // Taken after the setup and before the child runs, so a refusal can be compared against exactly
  // what it found.
  const auto before = snapshot(dir.path());
  // The child changes directory, mask and perhaps user, none of which may stay with the test
  // program. The outcome comes back as text: the what() of the refusal, or a status line if the
  // child died, which matches no expected error.
  const std::string error = tvc::test::run_in_child(dir.path(), c.user, [&] {
    tvc::OutputFile file(c.output, c.inputs);
    file.write("new", 3);
    file.finish();
    file.publish();
  });
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(tvc::test::temporaries(dir.path()), std::vector<std::string>{});
  if (!c.error.empty()) {
    EXPECT_EQ(snapshot(dir.path()), before);
  } else if (c.check) {
    c.check(scene);
  }
  for (const std::string& name : tvc::test::tree(dir.path()))  // so that the directory can go
    if (fs::is_directory(fs::symlink_status(scene.path(name)))) chmod(scene.path(name).c_str(), 0777);
}

// The shared directory is world-writable and sticky, as /tmp is; "target" lies outside it.
void shared_directory(const Scene& s) {
  // The link's ../target counts from shared, so it names the scene's target. That file is open to
  // everyone, 0666, so its own rights are no reason for a refusal. Whoever runs the tests owns the
  // directory and, until a case gives it away, the link.
  s.directory("shared", 01777).file("target", "old", 0666).to_nobody("target").link("shared/out", "../target");
}

// In the sticky shared directory a link is followed when it belongs to the user who writes or to
// the directory's owner, and refused otherwise, even for root. An input is recognized by what the
// name leads to, not by its spelling: ./song, a hard link and a symbolic link are all refused.
// FileInADirectoryTheUserMayNotWrite makes its directory open, puts the file in and then closes it
// with 0555, because a plain user could not put the file in afterwards.
const OutputCase kOutputCases[] = {
    {"NewFileHasTheRightsOfANewFile", false, User::Self, nullptr, "out", {"song"}, "",
     [](const Scene& s) { expect_new(s, "out", 0644); }},
    {"ReplacedFileKeepsItsRightsAndOwner", true, User::Self,
     [](const Scene& s) { s.file("out", "old", 0640).to_nobody("out"); }, "out", {}, "",
     [](const Scene& s) {
       expect_new(s, "out", 0640);
       // Root's new file would be root's own unless the old owner is carried over.
       EXPECT_EQ(owner_of(s.path("out")), nobody_uid());
     }},
    {"OwnFileKeepsItsRights", false, User::Nobody, [](const Scene& s) { s.file("out", "old", 0600).to_nobody("out"); },
     "out", {}, "", [](const Scene& s) { expect_new(s, "out", 0600); }},
    {"ReadOnlyFileIsRefused", false, User::Nobody, [](const Scene& s) { s.file("out", "old", 0444).to_nobody("out"); },
     "out", {}, "out: cannot write: Permission denied", nullptr},
    {"RootMayWriteAReadOnlyFile", true, User::Self, [](const Scene& s) { s.file("out", "old", 0444); }, "out", {}, "",
     [](const Scene& s) { expect_new(s, "out", 0444); }},
    {"FileInADirectoryTheUserMayNotWrite", false, User::Nobody,
     [](const Scene& s) { s.directory("locked", 0777).file("locked/out", "old").to_nobody("locked/out").directory("locked", 0555); },
     "locked/out", {}, "locked/out: cannot replace: Permission denied", nullptr},
    {"MissingDirectory", false, User::Self, nullptr, "no/out", {}, "no/out: cannot create: No such file or directory",
     nullptr},
    {"Directory", false, User::Self, [](const Scene& s) { s.directory("sub"); }, "sub", {},
     "sub: cannot write: it is a directory", nullptr},
    {"EmptyName", false, User::Self, nullptr, "", {}, ": cannot write: not a file name", nullptr},
    {"TheInputByName", false, User::Self, nullptr, "song", {"song"}, "song: cannot write: it is the input file", nullptr},
    {"TheInputByAnotherName", false, User::Self, nullptr, "./song", {"other", "song"},
     "./song: cannot write: it is the input file", nullptr},
    {"TheInputByAHardLink", false, User::Self, [](const Scene& s) { fs::create_hard_link(s.path("song"), s.path("alias")); },
     "alias", {"song"}, "alias: cannot write: it is the input file", nullptr},
    {"TheInputThroughALink", false, User::Self, [](const Scene& s) { s.link("out", "song"); }, "out", {"song"},
     "out: cannot write: it is the input file", nullptr},
    // As nobody, so that a fault that would replace a device cannot, even in a run as root.
    {"NullDeviceIsWrittenInto", false, User::Nobody, nullptr, "/dev/null", {}, "",
     [](const Scene&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
    {"FullDeviceSaysSo", false, User::Nobody, nullptr, "/dev/full", {}, "/dev/full: cannot write: No space left on device",
     nullptr},
    {"LinkLeadsToTheFileReplaced", false, User::Self,
     [](const Scene& s) { s.directory("real").file("real/file", "old", 0640).link("out", "real/file"); }, "out", {}, "",
     [](const Scene& s) {
       expect_link(s, "out", "real/file");
       expect_new(s, "real/file", 0640);
     }},
    {"ChainOfLinks", false, User::Self,
     [](const Scene& s) { s.directory("real").file("real/file", "old").link("real/mid", "file").link("out", "real/mid"); },
     "out", {}, "",
     [](const Scene& s) {
       // Both links of the chain stay: out leads to real/mid, whose text, file, counts from real.
       expect_link(s, "out", "real/mid");
       expect_link(s, "real/mid", "file");
       expect_new(s, "real/file", 0644);
     }},
    {"LinkToNothingMakesTheFileItNames", false, User::Self, [](const Scene& s) { s.link("out", "made"); }, "out", {}, "",
     [](const Scene& s) {
       expect_link(s, "out", "made");
       expect_new(s, "made", 0644);
     }},
    {"SharedDirectoryLinkOfAnotherUser", true, User::Self, [](const Scene& s) { shared_directory(s); s.to_nobody("shared/out"); },
     "shared/out", {}, "shared/out: cannot write: Permission denied", nullptr},
    {"SharedDirectoryLinkOfAThirdUser", true, User::Nobody,
     [](const Scene& s) { shared_directory(s); s.to_user("shared/out", 1); }, "shared/out", {},
     "shared/out: cannot write: Permission denied", nullptr},
    {"SharedDirectoryLinkOfItsOwner", true, User::Nobody, shared_directory, "shared/out", {}, "",
     [](const Scene& s) { expect_new(s, "target", 0666); }},
    {"SharedDirectoryOwnLink", false, User::Nobody, [](const Scene& s) { shared_directory(s); s.to_nobody("shared/out"); },
     "shared/out", {}, "", [](const Scene& s) { expect_new(s, "target", 0666); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputRules, testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFifo, IsWrittenIntoAndStaysAFifo) {
  const tvctest::TempDir dir;
  // The FIFO must exist before the copier starts, as its child opens it at once. Opening one end
  // of a FIFO normally waits for the other, which is why a second process reads here.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0666), 0);
  tvc::test::FifoCopier copier(dir.file("pipe"), dir.file("copy"));
  tvc::write_whole_file(dir.file("pipe"), {'n', 'e', 'w'});
  copier.wait();
  EXPECT_EQ(tvctest::read_file(dir.file("copy")), "new");
  EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));
  EXPECT_EQ(tvc::test::tree(dir.path()), (std::vector<std::string>{"copy", "pipe"}));
}

// A name of the run's own standard output goes where the descriptor stands, here after a
// shell's >>, whatever file or pipe it is; it is never replaced.
TEST(OutputDescriptor, IsWrittenWhereItStands) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    const tvctest::TempDir dir;
    tvctest::write_file(dir.file("log"), "old");
    const std::string error = tvc::test::run_in_child(dir.path(), User::Self, [&] {
      // O_APPEND stands for the shell's >>, so new goes after old. The descriptor is moved in the
      // child, so the test program's own output stays where it was. A failure here comes back in
      // error.
      const int log = open("log", O_WRONLY | O_APPEND);
      if (log < 0 || dup2(log, 1) != 1) throw std::runtime_error("no log");
      tvc::write_whole_file(name, {'n', 'e', 'w'});
    });
    EXPECT_EQ(error, "") << name;
    EXPECT_EQ(tvctest::read_file(dir.file("log")), "oldnew") << name;
    EXPECT_EQ(tvc::test::tree(dir.path()), std::vector<std::string>{"log"}) << name;
  }
}

// The seam's exclusive creation never opens or follows what holds the name already.
TEST(CreateExclusive, TakesOnlyAFreeName) {
  const tvctest::TempDir dir;
  tvctest::write_file(dir.file("file"), "old");
  fs::create_symlink("file", dir.file("to_file"));
  fs::create_symlink("nothing", dir.file("to_nothing"));
  // The call returns an errno value. A link counts as a name that is taken, even to_nothing, whose
  // target does not exist.
  for (const char* name : {"file", "to_file", "to_nothing"}) {
    tvc::os::File file;
    EXPECT_EQ(tvc::os::create_exclusive(dir.file(name), file), EEXIST) << name;
  }
  EXPECT_EQ(tvctest::read_file(dir.file("file")), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("nothing"))));
  tvc::os::File file;
  ASSERT_EQ(tvc::os::create_exclusive(dir.file("free"), file), 0);
  EXPECT_EQ(tvc::os::close(file), 0);
  EXPECT_EQ(mode_of(dir.file("free")), 0600u);
}

struct InterruptCase {
  const char* name;
  int signal;
  int ignored_before;  // a signal ignored when the run starts, sent first; 0 for none
  friend void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }
};

class Interrupt : public testing::TestWithParam<InterruptCase> {};

// A child holds two unfinished outputs when the signal comes; it must end as the signal
// ends a program, leaving the old output as it was and no temporary file.
TEST_P(Interrupt, RemovesEveryTemporaryAndEndsByTheSignal) {
  const InterruptCase& c = GetParam();
  const tvctest::TempDir dir;
  tvctest::write_file(dir.file("one"), "old");
  // The child sends one byte when both outputs are half written; a signal sent sooner could arrive
  // before there is anything to remove.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set before the first OutputFile, as nohup leaves it to the program it starts; the outputs
    // must not take the signal back.
    if (c.ignored_before != 0) std::signal(c.ignored_before, SIG_IGN);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    tvc::OutputFile one("one"), two("two");
    one.write("half", 4);
    two.write("half", 4);
    if (::write(ready[1], "x", 1) != 1) _exit(125);
    for (;;) pause();
  }
  // With the parent's writing end closed, read gives 0 if the child dies early instead of waiting
  // for ever.
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(tvc::test::temporaries(dir.path()).size(), 2u);
  // The ignored SIGHUP must change nothing. If the run reacted to it, WTERMSIG could show SIGHUP
  // instead of the SIGTERM that follows.
  if (c.ignored_before != 0) kill(pid, c.ignored_before);
  kill(pid, c.signal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // An exit with a status, even a nonzero one, is not enough: the parent must see a death by the
  // signal.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_EQ(tvc::test::tree(dir.path()), std::vector<std::string>{"one"});
  EXPECT_EQ(tvctest::read_file(dir.file("one")), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         testing::Values(InterruptCase{"Int", SIGINT, 0}, InterruptCase{"Term", SIGTERM, 0},
                                         InterruptCase{"Hup", SIGHUP, 0}, InterruptCase{"Pipe", SIGPIPE, 0},
                                         InterruptCase{"HupIgnoredUnderNohup", SIGTERM, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SIGTERM between the first and the second rename of two outputs: the second takes its
// name too before the run ends by the signal, so no new file stands beside an old one.
TEST(InterruptBetweenRenames, CompletesTheOthersFirst) {
  const tvctest::TempDir dir;
  tvctest::write_file(dir.file("one"), "old");
  tvctest::write_file(dir.file("two"), "old");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    tvc::OutputFile one("one"), two("two");
    one.write("new one", 7);
    two.write("new two", 7);
    one.finish();
    two.finish();
    // Set in the child alone, so the test program's own hook is untouched. The signal is raised
    // with one published and two still waiting; publish_all has to hold it back until the second
    // rename is done.
    tvc::test_hooks::between_renames = [] { std::raise(SIGTERM); };
    tvc::publish_all({&one, &two});
    _exit(0);  // not reached: the signal comes as publish_all returns
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(tvc::test::tree(dir.path()), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(tvctest::read_file(dir.file("one")), "new one");
  EXPECT_EQ(tvctest::read_file(dir.file("two")), "new two");
}

// Two names of one file as the system reads them, whether it exists or not.
TEST(SameFile, ByAnyNameAndLink) {
  const tvctest::TempDir dir;
  // out.wav and x.wav are never created, so the answer cannot come from comparing existing files;
  // the names must be resolved through links and dots.
  std::filesystem::create_symlink("out.wav", dir.file("dangling.svg"));
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink("sub", dir.file("alias"));
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {dir.file("out.wav"), dir.file("dangling.svg"), true},  // a link to a file not yet written
      {dir.file("sub/x.wav"), dir.file("alias/x.wav"), true},  // through a linked directory
      {dir.file("sub/x.wav"), dir.file("sub/../sub/x.wav"), true},
      {dir.file("out.wav"), dir.file("OUT.WAV"), false},  // Linux tells case apart
      {dir.file("out.wav"), dir.file("out.svg"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(tvc::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
}
