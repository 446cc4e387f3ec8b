// Posted and sent messages: order, threads, windows that are gone, WM_QUIT.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pm/pmwin.h"
#include "pm/windows.h"

namespace {

constexpr ULONG WM_LINE = WM_USER + 1;
constexpr ULONG WM_DONE = WM_USER + 2;

// Like the progress window: takes numbered lines until told it is over.
struct Receiver {
  QWidget window;
  std::vector<ULONG> lines;
  bool done = false;
  HWND handle = os2::pm::WinSetMessageHandler(&window, [this](ULONG message, MPARAM mp1, MPARAM) -> MRESULT {
    if (message == WM_LINE) lines.push_back(LONGFROMMP(mp1));
    if (message == WM_DONE) done = true;
    return 0;
  });
};

void PumpUntil(const bool& flag) {
  for (int turns = 0; !flag && turns < 10000; ++turns) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

TEST(PostedMessages, TenThousandLinesFromAWorkerArriveInOrderAfterTheWindowWasBusy) {
  constexpr ULONG kLines = 10000;
  Receiver receiver;
  std::thread worker([&] {
    for (ULONG line = 0; line < kLines; ++line) ASSERT_TRUE(WinPostMsg(receiver.handle, WM_LINE, MPFROMLONG(line), MPVOID));
    WinPostMsg(receiver.handle, WM_DONE, MPVOID, MPVOID);
  });
  // The window is busy meanwhile: nothing arrives until its loop turns.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(receiver.lines.empty());
  worker.join();
  PumpUntil(receiver.done);
  ASSERT_EQ(receiver.lines.size(), kLines);
  for (ULONG line = 0; line < kLines; ++line) ASSERT_EQ(receiver.lines[line], line);
}

TEST(PostedMessages, NeverDeliveredSynchronouslyAndDroppedForAWindowThatWent) {
  auto receiver = std::make_unique<Receiver>();
  const HWND handle = receiver->handle;
  ASSERT_TRUE(WinPostMsg(handle, WM_LINE, MPFROMLONG(1), MPVOID));
  EXPECT_TRUE(receiver->lines.empty());  // posted, not sent
  receiver.reset();
  QCoreApplication::processEvents();  // the queued line finds no window and is dropped
  EXPECT_FALSE(WinPostMsg(handle, WM_LINE, MPFROMLONG(2), MPVOID));
  EXPECT_EQ(os2::pm::WidgetOf(handle), nullptr);
}

TEST(SentMessages, AnswerWhatTheHandlerReturns) {
  QWidget window;
  const HWND handle = os2::pm::WinSetMessageHandler(&window, [](ULONG message, MPARAM mp1, MPARAM mp2) -> MRESULT {
    return message == WM_USER ? LONGFROMMP(mp1) + LONGFROMMP(mp2) : 0;
  });
  EXPECT_EQ(WinSendMsg(handle, WM_USER, MPFROMLONG(40), MPFROMLONG(2)), 42u);
  EXPECT_EQ(WinSendMsg(0x7FFFFFFF, WM_USER, MPFROMLONG(40), MPFROMLONG(2)), 0u);
}

TEST(Handles, IdsAreObjectNames) {
  QWidget window;
  window.setObjectName("7500");
  auto* list = new QWidget(&window);
  list->setObjectName("7506");
  const HWND handle = os2::pm::WinHandleOf(&window);
  EXPECT_EQ(os2::pm::WinHandleOf(&window), handle);  // one handle per widget
  EXPECT_EQ(os2::pm::WidgetOf(os2::pm::WinWindowFromID(handle, 7506)), list);
  EXPECT_EQ(os2::pm::WinWindowFromID(handle, 7507), NULLHANDLE);
  EXPECT_EQ(os2::pm::WindowId(list), 7506u);
  EXPECT_EQ(os2::pm::WindowId(nullptr), 0u);
}

TEST(PostedMessages, QuitEndsTheMessageLoop) {
  QTimer::singleShot(0, [] { WinPostMsg(HWND_DESKTOP, WM_QUIT, MPVOID, MPVOID); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
