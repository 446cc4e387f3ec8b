// Threads and event semaphores: waiting, posting, cooperative kill.
#include <gtest/gtest.h>

#include <atomic>

#include "dos/os2err.h"
#include "dos/threads.h"

namespace {

TEST(ThreadsTest, EventSemaphoresPostResetAndTimeOut) {
  HEV event = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &event, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(event, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
  EXPECT_EQ(DosPostEventSem(event), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(event), ERROR_ALREADY_POSTED);
  EXPECT_EQ(DosWaitEventSem(event, 10), NO_ERROR);
  ULONG count = 0;
  EXPECT_EQ(DosResetEventSem(event, &count), NO_ERROR);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(DosResetEventSem(event, &count), ERROR_ALREADY_RESET);
  EXPECT_EQ(DosCloseEventSem(event), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(event), ERROR_INVALID_HANDLE);
}

std::atomic<int> steps{0};
void LoopUntilKilled(void* argument) {
  auto stop = static_cast<HEV*>(argument);
  while (!DosThreadKillPending()) ++steps;
  DosPostEventSem(*stop);
}

TEST(ThreadsTest, AKilledThreadEndsAtItsNextCheck) {
  HEV done = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &done, 0, FALSE), NO_ERROR);
  TID tid = 0;
  ASSERT_EQ(DosCreateThreadPointer(&tid, &LoopUntilKilled, &done, 16384), NO_ERROR);
  EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(done, 5000), NO_ERROR);
  EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);
  EXPECT_FALSE(DosThreadKillPending());  // the main thread is no such thread
  DosCloseEventSem(done);
}

}  // namespace
