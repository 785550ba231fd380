// The seam on Windows: os.h's calls over the Win32 API.
#include "os.h"

// Arguments and console

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace tvc::os {

namespace {

UINT console_code_page = 0;  // the console's output code page before start_console; 0: not changed

std::string utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes) - 1);  // without the terminating zero
  return result;
}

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
  for (int i = 1; i < count; ++i) args.push_back(utf8(wide[i]));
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
