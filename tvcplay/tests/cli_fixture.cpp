#include "cli_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tvcplay::test {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void CliTest::SetUp() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = std::filesystem::temp_directory_path() / ("tvcplay_cli_" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(root_);
  work_ = root_ / "work";
  std::filesystem::create_directories(work_);
}

void CliTest::TearDown() {
  if (!HasFailure()) std::filesystem::remove_all(root_);
}

RunResult CliTest::run_shell(const std::string& command) const {
  const std::string shell = "cd " + quoted(work_.string()) + " && (" + command + ") </dev/null >" +
                            quoted((root_ / "out").string()) + " 2>" + quoted((root_ / "err").string());
  const int status = std::system(("/bin/sh -c " + quoted(shell)).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(root_ / "out"), file_text(root_ / "err")};
}

std::string CliTest::tvcplay_command(const std::string& arguments) const {
  return quoted(TVCPLAY_BIN) + " " + arguments;
}

int CliTest::svg_rects(const std::string& name) const {
  const RunResult run = run_shell(quoted(SYSTEM_PYTHON) + " " + quoted(TESTS_DIR "/check_svg.py") + " " + quoted(name));
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? std::stoi(run.out) : -1;
}

void CliTest::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(work_ / name, std::ios::binary) << bytes;
}

std::string CliTest::read(const std::string& name) const { return file_text(work_ / name); }

std::vector<std::string> CliTest::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tvcplay::test
