// Runs the cyclemax.exe beside it on Windows pipes of its own making, so that
// a test sees how the program meets a pipe's writer going away. The steps on
// the command line, in order:
//   send:TEXT  write TEXT to the program's input ("\n" and "\r" stand for LF
//              and CR)
//   wait:MS    wait MS milliseconds, then report what the program wrote
//   take:N     report once N bytes have come (or after 30 seconds)
//   close      close the input
//   drop       close the reading end of the output, as a reader that goes
// Before them, any number of option:ARG give the program the argument ARG.
// At the end the input is closed, the rest of the output is reported, and
// then the exit status. A report is the byte count, ':', the bytes, LF.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HANDLE input_writer = nullptr;
HANDLE output_reader = nullptr;
std::string pending;  // bytes the program wrote that no report has shown yet

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "windows_pipe_host: %s failed (%lu)\n", what, GetLastError());
  std::exit(2);
}

std::string decoded(const char* text) {
  std::string bytes;
  for (const char* at = text; *at != '\0'; ++at) {
    if (at[0] == '\\' && (at[1] == 'n' || at[1] == 'r')) {
      bytes += at[1] == 'n' ? '\n' : '\r';
      ++at;
    } else {
      bytes += *at;
    }
  }
  return bytes;
}

// Takes what the output pipe holds without waiting; false once the program's
// end of it has closed and nothing is left.
bool collect() {
  DWORD available = 0;
  if (output_reader == nullptr ||
      PeekNamedPipe(output_reader, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
    return false;
  }
  while (available > 0) {
    char chunk[4096];
    DWORD got = 0;
    const DWORD ask = available < sizeof chunk ? available : sizeof chunk;
    if (ReadFile(output_reader, chunk, ask, &got, nullptr) == FALSE) {
      return false;
    }
    pending.append(chunk, got);
    available -= got;
  }
  return true;
}

// Straight to the handle: the C library's text mode would add CRs.
void put(const std::string& bytes) {
  DWORD went = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &went,
            nullptr);
}

void report() {
  put(std::to_string(pending.size()) + ":" + pending + "\n");
  pending.clear();
}

void close_input() {
  if (input_writer != nullptr) {
    CloseHandle(input_writer);
    input_writer = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  char* name = std::strrchr(program, '\\');
  if (length == 0 || length >= MAX_PATH || name == nullptr) {
    die("GetModuleFileName");
  }
  std::strcpy(name + 1, "cyclemax.exe");

  // Only the program's ends are inherited: a writer end left in the child
  // would keep its input from ever ending.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input_reader = nullptr;
  HANDLE output_writer = nullptr;
  if (CreatePipe(&input_reader, &input_writer, &inherit, 0) == FALSE ||
      CreatePipe(&output_reader, &output_writer, &inherit, 0) == FALSE) {
    die("CreatePipe");
  }
  SetHandleInformation(input_writer, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_reader, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_reader;
  startup.hStdOutput = output_writer;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::string command_line = "cyclemax.exe";
  int first_step = 1;
  for (; first_step < argc && std::strncmp(argv[first_step], "option:", 7) == 0; ++first_step) {
    command_line += std::string(" ") + (argv[first_step] + 7);
  }
  if (CreateProcessA(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process) == FALSE) {
    die("CreateProcess");
  }
  CloseHandle(input_reader);
  CloseHandle(output_writer);

  for (int i = first_step; i < argc; ++i) {
    const std::string step = argv[i];
    if (step.rfind("send:", 0) == 0) {
      const std::string bytes = decoded(argv[i] + 5);
      DWORD went = 0;
      if (WriteFile(input_writer, bytes.data(), static_cast<DWORD>(bytes.size()), &went, nullptr) ==
              FALSE ||
          went != bytes.size()) {
        die("WriteFile");
      }
    } else if (step.rfind("wait:", 0) == 0) {
      Sleep(static_cast<DWORD>(std::atoi(argv[i] + 5)));
      collect();
      report();
    } else if (step.rfind("take:", 0) == 0) {
      const auto wanted = static_cast<std::size_t>(std::atoi(argv[i] + 5));
      for (int tries = 0; tries < 3000 && pending.size() < wanted && collect(); ++tries) {
        Sleep(10);
      }
      report();
    } else if (step == "close") {
      close_input();
    } else if (step == "drop") {
      CloseHandle(output_reader);
      output_reader = nullptr;
    } else {
      std::fprintf(stderr, "windows_pipe_host: unknown step %s\n", argv[i]);
      return 2;
    }
  }
  close_input();
  // Drained while waiting, so that a full pipe cannot hold the program up.
  for (int tries = 0; WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT; ++tries) {
    if (tries == 3000) {
      TerminateProcess(process.hProcess, 255);
      die("WaitForSingleObject");
    }
    collect();
  }
  while (collect()) {
  }
  report();
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  put("status " + std::to_string(status) + "\n");
  return 0;
}
