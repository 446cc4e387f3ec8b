// Another process for the shared log tests.
//   common_log_writer append LOGFILE STATION WRITER COUNT TIMEOUT
//     appends COUNT lines "writer WW line NNN " + a filler of the writer's
//     letter; exit 1 when any line failed.
//   common_log_writer hold LOGFILE
//     opens the log deny-write as another writer would, says "held" on
//     stdout and keeps it open until stdin ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/shared_log.h"
#include "dos/dos.h"

static std::string LineText(int writer, int line) {
  char head[32];
  std::snprintf(head, sizeof head, "writer %02d line %03d ", writer, line);
  return head + std::string(100, static_cast<char>('A' + writer % 26));
}

static int Append(const char* logFile, const char* station, int writer, int count, ULONG timeout) {
  for (int line = 0; line < count; ++line) {
    const APIRET rc = common::WriteLogLine(logFile, station, LineText(writer, line), timeout);
    if (rc != NO_ERROR) {
      std::fprintf(stderr, "writer %d line %d: error %u\n", writer, line, rc);
      return 1;
    }
  }
  return 0;
}

static int Hold(const char* logFile) {
  HFILE file = 0;
  ULONG action = 0;
  const APIRET rc = DosOpen(logFile, &file, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
  if (rc != NO_ERROR) {
    std::fprintf(stderr, "open: error %u\n", rc);
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  DosClose(file);
  return 0;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "append" && argc == 7)
    return Append(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                  static_cast<ULONG>(std::strtoul(argv[6], nullptr, 10)));
  if (mode == "hold" && argc == 3) return Hold(argv[2]);
  std::fputs("usage: common_log_writer append LOGFILE STATION WRITER COUNT TIMEOUT\n"
             "       common_log_writer hold LOGFILE\n",
             stderr);
  return 2;
}
