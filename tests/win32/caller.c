/* Test-only: starts a program as a Windows caller does, with a command line of the
 * test's own making, and exits with the program's exit code as GetExitCodeProcess
 * reports it.
 *
 *   caller.exe PROGRAM
 *
 * The rest comes from the environment, so that nothing on the way changes it:
 *   MIDI2TVC_COMMAND_LINE  the command line handed to CreateProcessA as it stands
 *   MIDI2TVC_HOLD          a file held open by this process while the program runs
 *   MIDI2TVC_HOLD_SHARE    "read": the held file is shared for reading; otherwise not at all
 *   MIDI2TVC_HOLD_ACCESS   "write": the held file is open for writing, as a run holds its
 *                          listing; otherwise for reading
 *   MIDI2TVC_READ_ONLY     a file given the read-only attribute before the run
 * PROGRAM may be a Unix path (under Wine): it is taken as drive Z:.
 * The caller's own failures exit with 250 to 254 and a line on standard error. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>

static void fail(const char *what, UINT status) {
  char text[512];
  DWORD put = 0;
  int n = wsprintfA(text, "caller: %s failed, error %lu\r\n", what, GetLastError());
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)n, &put, NULL);
  ExitProcess(status);
}

/* Empty when the variable is not set. */
static const char *setting(const char *name, char *value, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, value, size);
  if (n >= size) fail(name, 250);
  if (n == 0) value[0] = 0;
  return value;
}

int main(int argc, char **argv) {
  static char program[MAX_PATH + 2], command_line[32768], hold[MAX_PATH], share[16], access[16], read_only[MAX_PATH];
  if (argc != 2 || strlen(argv[1]) + 2 >= sizeof program) fail("usage: caller.exe PROGRAM", 250);
  if (argv[1][0] == '/') strcpy(program, "Z:");
  strcat(program, argv[1]);
  setting("MIDI2TVC_COMMAND_LINE", command_line, sizeof command_line);
  setting("MIDI2TVC_HOLD", hold, sizeof hold);
  setting("MIDI2TVC_HOLD_SHARE", share, sizeof share);
  setting("MIDI2TVC_HOLD_ACCESS", access, sizeof access);
  setting("MIDI2TVC_READ_ONLY", read_only, sizeof read_only);

  if (read_only[0] != 0 && !SetFileAttributesA(read_only, FILE_ATTRIBUTE_READONLY)) fail("SetFileAttributesA", 251);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (hold[0] != 0) {
    DWORD mode = strcmp(share, "read") == 0 ? FILE_SHARE_READ : 0;
    DWORD rights = strcmp(access, "write") == 0 ? GENERIC_WRITE : GENERIC_READ;
    held = CreateFileA(hold, rights, mode, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) fail("CreateFileA of the held file", 252);
  }

  STARTUPINFOA start;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(program, command_line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process))
    fail("CreateProcessA", 253);
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code))
    fail("waiting for the program", 254);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  ExitProcess(code);
}
