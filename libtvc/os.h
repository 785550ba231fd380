// The companions' one seam to the operating system: os_posix.cpp or os_win32.cpp is
// compiled, never both, and nothing above this header knows which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tvc::os {

// Files
//
// Names are UTF-8 on every system. Every call that can fail returns 0 when it is done,
// else an error code for error_text(): an errno value, which the Windows back end also
// gives where one means the same as its own number.

using File = std::intptr_t;  // a descriptor or a HANDLE

enum class Kind { Missing, Regular, Directory, Other };  // Other: a device, a FIFO, a socket

struct Info {
  Kind kind = Kind::Missing;
  std::uint64_t device = 0;  // device and inode (volume and file index) tell a file apart;
                             // both 0 where the system gives none
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

// The system's words for an error code.
std::string error_text(int code);
// What a name leads to, following links; a name that leads nowhere is Kind::Missing, and 0.
int info(const std::string& path, Info& out);
// Opens a file to read and says what it is; a directory is EISDIR.
int open_read(const std::string& path, File& file, Info& out);
// Opens an existing file to write into it as it stands, neither creating nor truncating it;
// for a name of an open descriptor, a copy of that descriptor.
int open_write(const std::string& path, File& file);
// Reads up to size bytes; got is 0 only at the end of the file.
int read(File file, void* data, std::size_t size, std::size_t& got);
// Writes all of the bytes.
int write(File file, const void* data, std::size_t size);
// Waits until what was written is on the disk.
int sync(File file);
int close(File file);
// The name of the file a name leads to after every symbolic link on the way (the name
// itself when it is none); EACCES for a link the kernel's protected-symlinks rule refuses
// (in a world-writable sticky directory, owned by neither the user nor the directory's owner).
// The target is "" for a name of one of the run's open descriptors (/dev/stdout), which
// only open_write reaches.
int resolve_links(const std::string& path, std::string& target);
// 0 when the user may write the existing file, EACCES when not (a read-only attribute too).
int check_writable(const std::string& path);
// Creates a new file for writing that only the user may read until it is finished;
// EEXIST when the name is taken, by anything, a link included.
int create_exclusive(const std::string& path, File& file);
// Gives a file the rights of the file `like`, and its owner and group where the system
// allows; or those of a newly created file when `like` does not exist.
int copy_rights(const std::string& like, File file);
// Renames a closed file onto another name, replacing what had it, in one step.
int rename_over(const std::string& from, const std::string& to);
// Makes the directory's entries (a rename into it) last; "" is the working directory.
int sync_directory(const std::string& directory);
// ENAMETOOLONG when a file name (one name, no directory) is longer than the system takes.
int check_name_length(const std::string& name);
// The name as the system compares names: absolute, its directory's links resolved, and
// on Windows in upper case without trailing dots and blanks. Equal for two names of one
// file, whether it exists or not (links in the last name aside).
std::string comparable_name(const std::string& path);
// Whether a name leads to the file, pipe or device that is the run's standard output.
bool is_standard_output(const std::string& path);
// Removes a file; safe to call from a signal handler.
int remove(const char* path);
// Makes an interrupt (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl+C or the console closing on
// Windows) call `cleanup` before the run ends as the interrupt ends it. Only the first call
// counts; `cleanup` must be safe to call from a signal handler.
void on_interrupt(void (*cleanup)());
// Between hold_interrupts and release_interrupts an interrupt waits, and comes when the
// last hold is released. The holds nest.
void hold_interrupts();
void release_interrupts();

// Arguments and console

// Once, first: a console shows what the program prints as UTF-8, and a write to a closed
// pipe fails as other writes fail (the run does not end by SIGPIPE).
void start_console();
// Last: the console is left as start_console found it.
void end_console();
// The program's arguments after its name, as UTF-8; argc and argv as main received them.
std::vector<std::string> program_arguments(int argc, char** argv);
// Whether the console belongs to this program alone, as when it was started from
// Explorer: its window closes as soon as the program ends.
bool owns_console();
// Returns when a line or the end of standard input comes.
void wait_for_enter();

}  // namespace tvc::os
