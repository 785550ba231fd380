// What the file tests need: a piece of a test run as another user in a child process,
// a reader at the far end of a FIFO, and what a directory holds.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tvc::test {

enum class User { Self, Nobody };  // Self: whoever runs the tests, root in CI

bool running_as_root();
// Gives a file (a link itself, not what it names) to nobody, or to the user `uid`.
void give_away(const std::string& path);
void give_away(const std::string& path, unsigned uid, unsigned gid);

// Runs `action` in a child process, in `directory`, as `user` (rights dropped when the
// tests run as root), with umask 022. Returns what() of the exception it throws, or ""
// when it throws none.
std::string run_in_child(const std::string& directory, User user, const std::function<void()>& action);

// A process that copies all that a FIFO receives into a file.
class FifoCopier {
 public:
  FifoCopier(const std::string& fifo, const std::string& copy);
  FifoCopier(const FifoCopier&) = delete;
  FifoCopier& operator=(const FifoCopier&) = delete;
  ~FifoCopier();
  // Waits until the writer has closed the FIFO and all is copied.
  void wait();

 private:
  pid_t pid_ = -1;
};

// Every name under a directory, its subdirectories' names as "dir/name", sorted; links
// are not followed.
std::vector<std::string> tree(const std::string& directory);
// The names in a tree that look like a temporary output file.
std::vector<std::string> temporaries(const std::string& directory);

}  // namespace tvc::test
