// The Win32 back end of the companions' seam to the operating system.

// Files
//
// A File is a HANDLE. Names arrive as UTF-8 and reach Windows as UTF-16 through the wide
// calls, so that any name opens whatever the code page; either separator, drive letters
// and UNC names are Windows' own. Windows' error numbers become errno values where one
// means the same (so that the messages read as on POSIX) and negative numbers otherwise.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "os.h"

namespace tvc::os {

namespace {

int code_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case 0:
      return -static_cast<int>(ERROR_GEN_FAILURE);  // a failure never reads as success
    default:
      return -static_cast<int>(error);
  }
}

int mapped_last_error() { return code_of(GetLastError()); }

HANDLE handle_of(File file) { return reinterpret_cast<HANDLE>(file); }

File file_of_handle(HANDLE h) { return reinterpret_cast<File>(h); }

int wide_name(const std::string& name, std::wstring& wide) {
  if (name.empty()) {
    wide.clear();
    return 0;
  }
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (n <= 0) return mapped_last_error();
  wide.assign(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), wide.data(), n);
  return 0;
}

std::string utf8_name(const wchar_t* wide, int length) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, name.data(), n, nullptr, nullptr);
  return name;
}

// Opens a name for the access given, sharing it as the access allows; a directory opens
// too (backup semantics), so that it can be told apart from a missing file.
int open_wide(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags, HANDLE& h) {
  std::wstring wide;
  if (const int error = wide_name(name, wide)) return error;
  h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
  return h == INVALID_HANDLE_VALUE ? mapped_last_error() : 0;
}

int fill_info(HANDLE h, Info& out) {
  out = Info{};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    out.kind = Kind::Other;  // a console, NUL, a pipe: nothing tells one apart from another
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(h, &about)) return mapped_last_error();
  out.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Directory : Kind::Regular;
  out.device = about.dwVolumeSerialNumber;
  out.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  if (out.kind == Kind::Regular) out.size = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  return 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "\\?\C:\dir\x" as "C:\dir\x" and "\\?\UNC\server\share\x" as "\\server\share\x".
std::string without_long_prefix(std::string name) {
  if (name.rfind("\\\\?\\UNC\\", 0) == 0) return "\\" + name.substr(7);
  if (name.rfind("\\\\?\\", 0) == 0) return name.substr(4);
  return name;
}

void (*g_interrupt_cleanup)() = nullptr;
std::atomic<int> g_holds{0};

// The handler runs in a thread of its own: it waits for the holds of the main thread.
void wait_for_holds() {
  while (g_holds.load() > 0) Sleep(1);
}

BOOL WINAPI on_console_interrupt(DWORD event) {
  wait_for_holds();
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_interrupt_cleanup();
      ExitProcess(STATUS_CONTROL_C_EXIT);  // the status Windows' own handler gives, under Wine too
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_interrupt_cleanup();
      return FALSE;  // Windows ends the run as soon as the handler returns
    default:
      return FALSE;
  }
}

}  // namespace

std::string error_text(int code) {
  if (code >= 0) return std::strerror(code);
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(-code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = n > 0 ? utf8_name(text, static_cast<int>(n)) : "Windows error " + std::to_string(-code);
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();  // one sentence, worded as strerror's are
  return words;
}

int info(const std::string& path, Info& out) {
  out = Info{};
  HANDLE h;
  const int error = open_wide(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, h);
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  const int filled = fill_info(h, out);
  CloseHandle(h);
  return filled;
}

int open_read(const std::string& path, File& file, Info& out) {
  HANDLE h;
  if (const int error = open_wide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, h))
    return error;
  int error = fill_info(h, out);
  if (error == 0 && out.kind == Kind::Directory) error = EISDIR;
  if (error != 0) {
    CloseHandle(h);
    return error;
  }
  file = file_of_handle(h);
  return 0;
}

int open_write(const std::string& path, File& file) {
  HANDLE h;
  if (const int error = open_wide(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, h))
    return error;
  file = file_of_handle(h);
  return 0;
}

int read(File file, void* data, std::size_t size, std::size_t& got) {
  DWORD n = 0;
  const DWORD most = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  got = 0;
  // A pipe whose writer has gone ends like a file.
  if (!ReadFile(handle_of(file), data, most, &n, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE ? 0 : mapped_last_error();
  got = n;
  return 0;
}

int write(File file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD most = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(handle_of(file), bytes, most, &n, nullptr)) return mapped_last_error();
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= n;
  }
  return 0;
}

int sync(File file) { return FlushFileBuffers(handle_of(file)) ? 0 : mapped_last_error(); }

int close(File file) { return CloseHandle(handle_of(file)) ? 0 : mapped_last_error(); }

// A name with a reparse point on it (a symbolic link, a junction) leads to the file that
// Windows opens through it; any other name is its own file.
int resolve_links(const std::string& path, std::string& target) {
  std::wstring wide;
  if (const int error = wide_name(path, wide)) return error;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  target = path;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  HANDLE h;
  if (open_wide(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, h) != 0) return 0;
  wchar_t final_name[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, final_name, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n > 0 && n < 32768) target = without_long_prefix(utf8_name(final_name, static_cast<int>(n)));
  return 0;
}

int check_writable(const std::string& path) {
  std::wstring wide;
  if (const int error = wide_name(path, wide)) return error;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return mapped_last_error();
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

// Shared for deletion alone, so that nobody else opens it half written and an interrupt
// can remove it while it is still open.
int create_exclusive(const std::string& path, File& file) {
  HANDLE h;
  if (const int error = open_wide(path, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, h))
    return error;
  file = file_of_handle(h);
  return 0;
}

// Rights come from the directory, as the replaced file's did; what the attributes say
// of the old file (hidden, say) holds for the new one too.
int copy_rights(const std::string& like, File file) {
  std::wstring wide;
  if (const int error = wide_name(like, wide)) return error;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kKept) == 0) return 0;
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE;
  return SetFileInformationByHandle(handle_of(file), FileBasicInfo, &basic, sizeof basic) ? 0 : mapped_last_error();
}

int rename_over(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (const int error = wide_name(from, wide_from)) return error;
  if (const int error = wide_name(to, wide_to)) return error;
  return MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : mapped_last_error();
}

// MOVEFILE_WRITE_THROUGH has put the rename on the disk already.
int sync_directory(const std::string&) { return 0; }

int check_name_length(const std::string& name) {
  std::wstring wide;
  if (const int error = wide_name(name, wide)) return error;
  return wide.size() > 255 ? ENAMETOOLONG : 0;
}

// GetFullPathNameW makes the name absolute and drops trailing dots and blanks as every
// open of the name does; names differ in case only as their upper case does.
std::string comparable_name(const std::string& path) {
  std::wstring wide;
  if (wide_name(path, wide) != 0 || wide.empty()) return path;
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  CharUpperBuffW(full.data(), got);
  return utf8_name(full.c_str(), static_cast<int>(full.size()));
}

bool is_standard_output(const std::string& path) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr || GetFileType(out) != FILE_TYPE_DISK) return false;
  HANDLE h;
  if (open_wide(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, h) != 0) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  const bool same = GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(h, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(h);
  return same;
}

// Converts on the stack rather than the heap, as a call safe in a signal handler must.
int remove(const char* path) {
  wchar_t wide[4096];
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096);
  if (n <= 0) return mapped_last_error();
  return DeleteFileW(wide) ? 0 : mapped_last_error();
}

void on_interrupt(void (*cleanup)()) {
  if (g_interrupt_cleanup != nullptr) return;
  g_interrupt_cleanup = cleanup;
  SetConsoleCtrlHandler(on_console_interrupt, TRUE);
}

void hold_interrupts() { ++g_holds; }

void release_interrupts() { --g_holds; }

// Arguments and console

namespace {

UINT console_code_page = 0;  // the console's output code page before start_console; 0: not changed

}  // namespace

// Names outside the ANSI code page (a Japanese song's name on a Hungarian system) print
// as they are only when the console reads the program's UTF-8 as UTF-8.
void start_console() {
  const UINT code_page = GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) console_code_page = code_page;
}

// The console may be the user's command prompt, and the next program in it expects its
// own code page.
void end_console() {
  if (console_code_page != 0) SetConsoleOutputCP(console_code_page);
}

// The ANSI argv loses every character outside the code page; the UTF-16 command line
// keeps them all.
std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_name(wide[i], static_cast<int>(wcslen(wide[i]))));
  LocalFree(wide);
  return args;
}

// Started from Explorer, the program is the only process attached to its console; from
// a command prompt the prompt is attached too.
bool owns_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_enter() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace tvc::os
