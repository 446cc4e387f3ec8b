// DosExitList: routines that run when the process ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "dos/dos.h"

namespace {

int reportPipe = -1;

void Report(char what) { (void)!write(reportPipe, &what, 1); }
void First(ULONG reason) {
  Report(reason == TC_EXIT ? 'a' : '?');
  Report(DosExitList(EXLST_EXIT, nullptr) == NO_ERROR ? 'x' : '!');
}
void Second(ULONG) {
  Report('b');
  DosExitList(EXLST_EXIT, nullptr);
}
void Third(ULONG) {
  Report('c');
  DosExitList(EXLST_EXIT, nullptr);
}
void Removed(ULONG) { Report('r'); }

// What the routines of a child reported while it ended through exit().
std::string ChildReports(void (*arrange)()) {
  int ends[2];
  if (pipe(ends) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    reportPipe = ends[1];
    arrange();
    std::exit(0);
  }
  close(ends[1]);
  std::string reports;
  char buffer[64];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, got);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return reports;
}

TEST(DosExitList, RoutinesRunAtExitInOrderOfTheirNumbers) {
  const std::string reports = ChildReports([] {
    DosExitList(EXLST_ADD | (5 << 8), Third);
    DosExitList(EXLST_ADD | (1 << 8), First);
    DosExitList(EXLST_ADD | (5 << 8), Removed);
    DosExitList(EXLST_ADD | (2 << 8), Second);
    DosExitList(EXLST_ADD | (2 << 8), Second);  // once only
    DosExitList(EXLST_REMOVE, Removed);
  });
  EXPECT_EQ(reports, "axbc");
}

TEST(DosExitList, BadRequests) {
  EXPECT_EQ(DosExitList(EXLST_ADD, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosExitList(EXLST_REMOVE, Removed), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosExitList(EXLST_EXIT, nullptr), ERROR_INVALID_FUNCTION);  // not while exiting
  EXPECT_EQ(DosExitList(7, Removed), ERROR_INVALID_DATA);
}

}  // namespace
