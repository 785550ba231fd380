/* Test-only: starts a program as a Windows caller does, with a command line of the
 * test's own making in UTF-16, and exits with the program's exit code as
 * GetExitCodeProcess reports it.
 *
 *   caller.exe PROGRAM
 *
 * The rest comes from the environment, so that nothing on the way changes it:
 *   MIDI2TVC_COMMAND_LINE  the command line handed to CreateProcessW as it stands (any
 *                          name a Windows user has, through a UTF-8 locale under Wine)
 *   MIDI2TVC_HOLD          a file held open by this process while the program runs
 *   MIDI2TVC_HOLD_SHARE    "read": the held file is shared for reading; otherwise not at all
 *   MIDI2TVC_HOLD_ACCESS   "write": the held file is open for writing, as a run holds its
 *                          listing; otherwise for reading
 *   MIDI2TVC_READ_ONLY     a file given the read-only attribute before the run
 *   MIDI2TVC_NEW_CONSOLE   "yes": the program gets a console of its own, as Explorer gives
 *                          a program that a file is dropped on (its standard handles stay
 *                          the caller's, so that the test reads what it prints)
 *   MIDI2TVC_PRESS_ENTER   "yes": the program's standard input is a pipe on which Enter is
 *                          pressed two seconds after the start; the caller fails (249)
 *                          when the program has ended before, as it had not waited
 *   MIDI2TVC_START_IN      the program's working directory; otherwise the caller's
 *   MIDI2TVC_INTERRUPT_AT  a file name with wildcards: once a file of that name holds a
 *                          megabyte, Ctrl+C is pressed in the program's console (with
 *                          MIDI2TVC_NEW_CONSOLE, as a user presses it in the window)
 * PROGRAM may be a Unix path (under Wine): it is taken as drive Z:.
 * The caller's own failures exit with 249 to 254 and a line on standard error. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <string.h>
#include <wchar.h>

static void fail(const char *what, UINT status) {
  char text[512];
  DWORD put = 0;
  int n = wsprintfA(text, "caller: %s failed, error %lu\r\n", what, GetLastError());
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)n, &put, NULL);
  ExitProcess(status);
}

/* Empty when the variable is not set. */
static const wchar_t *setting(const wchar_t *name, wchar_t *value, DWORD size) {
  DWORD n = GetEnvironmentVariableW(name, value, size);
  if (n >= size) fail("reading a setting", 250);
  if (n == 0) value[0] = 0;
  return value;
}

/* Whether a file of the wildcard name holds a megabyte or more. */
static BOOL grown(const wchar_t *pattern) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(search);
  return found.nFileSizeHigh != 0 || found.nFileSizeLow >= (1u << 20);
}

/* Waits (a minute at most) until the file has grown, then joins the program's console
 * and presses Ctrl+C there, for every process of the console but this one. */
static void interrupt(const PROCESS_INFORMATION *process, const wchar_t *pattern) {
  for (int waited = 0; !grown(pattern); ++waited) {
    if (waited == 60000 || WaitForSingleObject(process->hProcess, 1) == WAIT_OBJECT_0) fail("waiting for the file", 254);
  }
  FreeConsole();
  if (!AttachConsole(process->dwProcessId)) fail("AttachConsole", 254);
  SetConsoleCtrlHandler(NULL, TRUE);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) fail("GenerateConsoleCtrlEvent", 254);
}

/* A program that waits for Enter is still running two seconds after its start (its
 * work takes a fraction of that); then Enter ends the wait. */
static void press(const PROCESS_INFORMATION *process, HANDLE child_end, HANDLE enter) {
  DWORD put = 0;
  CloseHandle(child_end);
  if (WaitForSingleObject(process->hProcess, 2000) != WAIT_TIMEOUT) {
    SetLastError(0);
    fail("the program's wait for Enter (it ended before)", 249);
  }
  if (!WriteFile(enter, "\r\n", 2, &put, NULL)) fail("pressing Enter", 254);
  CloseHandle(enter);
}

int main(void) {
  static wchar_t program[MAX_PATH + 2], command_line[32768], hold[MAX_PATH], share[16], access[16],
      read_only[MAX_PATH], new_console[16], start_in[MAX_PATH], interrupt_at[MAX_PATH],
      press_enter[16];
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == NULL || argc != 2 || wcslen(argv[1]) + 2 >= MAX_PATH) fail("usage: caller.exe PROGRAM", 250);
  if (argv[1][0] == L'/') wcscpy(program, L"Z:");
  wcscat(program, argv[1]);
  setting(L"MIDI2TVC_COMMAND_LINE", command_line, 32768);
  setting(L"MIDI2TVC_HOLD", hold, MAX_PATH);
  setting(L"MIDI2TVC_HOLD_SHARE", share, 16);
  setting(L"MIDI2TVC_HOLD_ACCESS", access, 16);
  setting(L"MIDI2TVC_READ_ONLY", read_only, MAX_PATH);
  setting(L"MIDI2TVC_NEW_CONSOLE", new_console, 16);
  setting(L"MIDI2TVC_START_IN", start_in, MAX_PATH);
  setting(L"MIDI2TVC_INTERRUPT_AT", interrupt_at, MAX_PATH);
  setting(L"MIDI2TVC_PRESS_ENTER", press_enter, 16);

  if (read_only[0] != 0 && !SetFileAttributesW(read_only, FILE_ATTRIBUTE_READONLY)) fail("SetFileAttributesW", 251);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (hold[0] != 0) {
    DWORD mode = wcscmp(share, L"read") == 0 ? FILE_SHARE_READ : 0;
    DWORD rights = wcscmp(access, L"write") == 0 ? GENERIC_WRITE : GENERIC_READ;
    held = CreateFileW(hold, rights, mode, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) fail("CreateFileW of the held file", 252);
  }

  STARTUPINFOW start;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE enter = INVALID_HANDLE_VALUE;
  if (wcscmp(press_enter, L"yes") == 0) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    if (!CreatePipe(&start.hStdInput, &enter, &inherited, 0) || !SetHandleInformation(enter, HANDLE_FLAG_INHERIT, 0))
      fail("CreatePipe", 253);
  }
  DWORD flags = wcscmp(new_console, L"yes") == 0 ? CREATE_NEW_CONSOLE : 0;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, command_line, NULL, NULL, TRUE, flags, NULL, start_in[0] != 0 ? start_in : NULL,
                      &start, &process))
    fail("CreateProcessW", 253);
  if (enter != INVALID_HANDLE_VALUE) press(&process, start.hStdInput, enter);
  if (interrupt_at[0] != 0) interrupt(&process, interrupt_at);
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code))
    fail("waiting for the program", 254);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  ExitProcess(code);
}
