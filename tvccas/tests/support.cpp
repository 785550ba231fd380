#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "listing.h"

namespace tvccas::test {

// The worked example as TVC BASIC 1.2's own tokeniser stored it.
const Bytes kExampleProgram{
    0x09, 0xdc, 0x00, 0xda, 0x20, 0x33, 0x30, 0x30, 0xff, 0x09, 0xe6, 0x00, 0xdb, 0x20, 0x47, 0xa4,
    0x49, 0xff, 0x12, 0xf0, 0x00, 0xed, 0x20, 0x47, 0x9a, 0xa2, 0x31, 0x20, 0xb5, 0x20, 0xef, 0x20,
    0x32, 0x39, 0x35, 0xff, 0x12, 0xfa, 0x00, 0xd5, 0xa0, 0x20, 0xbb, 0x20, 0x47, 0xa4, 0xc6, 0x20,
    0x32, 0xa4, 0xb3, 0x20, 0x34, 0xff, 0x12, 0x0e, 0x01, 0xd5, 0xa0, 0x20, 0xbb, 0x20, 0x47, 0xa4,
    0xc6, 0x20, 0x32, 0xa4, 0xb3, 0x20, 0x36, 0xff, 0x12, 0x18, 0x01, 0xd5, 0xa0, 0x20, 0xbb, 0x20,
    0x47, 0xa4, 0xc6, 0x20, 0x49, 0xa4, 0xb3, 0x20, 0x38, 0xff, 0x09, 0x22, 0x01, 0xef, 0x20, 0x32,
    0x33, 0x30, 0xff, 0x0b, 0x27, 0x01, 0xdd, 0x22, 0x56, 0x45, 0x47, 0x45, 0x22, 0xff, 0x2f, 0x2c,
    0x01, 0xfb, 0x20, 0x33, 0x33, 0x34, 0x39, 0x2c, 0x34, 0x2c, 0x34, 0x30, 0x39, 0x35, 0x2c, 0x32,
    0x2c, 0x33, 0x34, 0x33, 0x31, 0x2c, 0x32, 0x38, 0x2c, 0x33, 0x35, 0x30, 0x33, 0x2c, 0x39, 0x2c,
    0x34, 0x30, 0x39, 0x35, 0x2c, 0x30, 0x2c, 0x2d, 0x31, 0x2c, 0x2d, 0x31, 0xff, 0x00};


namespace {

// A data line's record is its items plus length byte, line number, DATA, the blank after
// it and the end byte; the player lines take 110 bytes, the closing 00 one more.
constexpr std::size_t kRecordOverhead = 6;
constexpr std::size_t kPlayerBytes = 110;
constexpr std::size_t kRecordsPerLine = 150;
constexpr std::size_t kMaxLastRecord = 200;

// One pair "pitch,duration" of 3 to 8 characters.
std::string pair_of_length(std::size_t length) {
  static const std::string pitches[] = {"1", "10", "100", "1000"};
  static const std::string durations[] = {"1", "10", "100"};
  const std::size_t pitch_digits = std::min<std::size_t>(length - 2, 4);
  return pitches[pitch_digits - 1] + "," + durations[length - 2 - pitch_digits];
}

// Pairs joined by commas, exactly `length` (3 or more) characters.
std::string pairs_of_length(std::size_t length) {
  std::string items;
  while (length > 16) {
    items += "1000,10,";
    length -= 8;
  }
  if (length <= 8) return items + pair_of_length(length);
  const std::size_t first = (length - 1) / 2;
  return items + pair_of_length(first) + "," + pair_of_length(length - 1 - first);
}

std::string data_line(int number, const std::string& items) {
  return std::to_string(number) + " data " + items;
}

// The last line: some pairs and the end pair, or the end pair alone.
std::string last_items(std::size_t record) {
  const std::size_t items = record - kRecordOverhead;
  if (items == 5) return "-1,-1";
  if (items < 9) throw std::invalid_argument("no last data line has this length");
  return pairs_of_length(items - 6) + ",-1,-1";
}

}  // namespace

std::string listing_text(const std::vector<std::string>& data_lines) {
  std::string text;
  for (std::string_view line : tvc::kPlayerLines) text += std::string(line) + "\r\n";
  for (const std::string& line : data_lines) text += line + "\r\n";
  return text;
}

std::string listing_of_program_size(std::size_t program_bytes) {
  std::size_t budget = program_bytes - kPlayerBytes - 1;
  std::vector<std::string> lines;
  int number = tvc::kFirstDataLine;
  while (budget > kMaxLastRecord) {
    lines.push_back(data_line(number, pairs_of_length(kRecordsPerLine - kRecordOverhead)));
    budget -= kRecordsPerLine;
    number += 10;
  }
  lines.push_back(data_line(number, last_items(budget)));
  return listing_text(lines);
}

Bytes program_of(const std::string& listing) { return tokenise_program(tvc::parse_listing(listing)); }

TempDir::TempDir() {
  std::string name = (std::filesystem::temp_directory_path() / "tvccas-test.XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> directory_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

[[noreturn]] void child_fail(const char* what) {
  const std::string text = std::string("run_program: ") + what + "\n";
  (void)!::write(2, text.data(), text.size());
  ::_exit(127);
}

void drop_to_nobody() {
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) child_fail("no user nobody");
  if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
    child_fail("cannot become nobody");
}

void redirect(const char* path, int flags, int target) {
  const int fd = ::open(path, flags, 0600);
  if (fd < 0 || ::dup2(fd, target) < 0) child_fail("cannot redirect");
  ::close(fd);
}

}  // namespace

RunResult run_program(const std::filesystem::path& directory, const std::string& program,
                      const std::vector<std::string>& arguments, bool as_nobody) {
  const TempDir capture;
  const std::string out_path = (capture / "out").string();
  const std::string err_path = (capture / "err").string();
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    redirect("/dev/null", O_RDONLY, 0);
    redirect(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    redirect(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    if (::chdir(directory.c_str()) != 0) child_fail("cannot change directory");
    if (as_nobody && ::geteuid() == 0) drop_to_nobody();
    ::execv(argv[0], argv.data());
    child_fail("cannot run the program");
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace tvccas::test
