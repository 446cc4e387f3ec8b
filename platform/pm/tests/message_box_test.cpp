// WinMessageBox: buttons, icons, default button, the Close result, names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "pm/pmwin.h"
#include "pm/recording.h"
#include "pm/windows.h"

namespace {

// Runs `act` on the box named `id` once it is up, then answers the box's
// result.
ULONG WithBox(ULONG style, ULONG id, const std::function<void(QDialog&)>& act, PCSZ caption = "Caption",
              PCSZ text = "Text") {
  // WinMessageBox does not return while the box is up, so the action is queued first and runs from
  // the box's own event loop. The action has to end the box by a key, a click or a call, or
  // WinMessageBox would go on waiting.
  QTimer::singleShot(0, [id, act] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == QString::number(id) && window->isVisible()) return act(*static_cast<QDialog*>(window));
    ADD_FAILURE() << "no box " << id;
  });
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, caption, id, style);
}

std::vector<std::string> ButtonNames(QDialog& box) {
  std::vector<std::string> names;
  // findChildren follows the order of the child list, not the place on the screen, so the
  // comparison relies on the buttons being added from left to right.
  for (QPushButton* button : box.findChildren<QPushButton*>()) names.push_back(button->objectName().toStdString());
  return names;
}

struct ButtonsCase {
  ULONG style;
  std::vector<std::string> buttons;  // object names, left to right
  ULONG closeResult;                 // Esc
};

// GoogleTest calls this to describe the parameter when a case fails; without it the report would
// show raw bytes.
void PrintTo(const ButtonsCase& c, std::ostream* os) { *os << "style 0x" << std::hex << c.style; }

class MessageBoxButtons : public ::testing::TestWithParam<ButtonsCase> {};

// Esc gives Cancel where the box has such a button. Without one it gives No for Yes/No, Abort for
// Abort/Retry/Ignore, and the only button's result for a box with one. An added Help button
// changes nothing in this.
TEST_P(MessageBoxButtons, NamedAfterResultsAndClosedAsOs2Does) {
  const ButtonsCase& c = GetParam();
  std::vector<std::string> seen;
  const ULONG result = WithBox(c.style, 300, [&](QDialog& box) {
    seen = ButtonNames(box);
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  EXPECT_EQ(seen, c.buttons);
  EXPECT_EQ(result, c.closeResult);
}

// Test names may hold only letters, digits and underscores and must differ within the suite. The
// decimal style does both, as long as no style is listed twice.
std::string CaseName(const ::testing::TestParamInfo<ButtonsCase>& info) {
  return "Style" + std::to_string(info.param.style);
}

// Button names are the MBID_ values as text, so "6", "7" and "2" are Yes, No and Cancel.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxButtons,
    ::testing::Values(ButtonsCase{MB_OK, {"1"}, MBID_OK}, ButtonsCase{MB_OKCANCEL, {"1", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_RETRYCANCEL, {"4", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_ABORTRETRYIGNORE, {"3", "4", "5"}, MBID_ABORT},
                      ButtonsCase{MB_YESNO, {"6", "7"}, MBID_NO},
                      ButtonsCase{MB_YESNOCANCEL, {"6", "7", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_CANCEL, {"2"}, MBID_CANCEL}, ButtonsCase{MB_ENTER, {"9"}, MBID_ENTER},
                      ButtonsCase{MB_ENTERCANCEL, {"9", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_YESNO | MB_HELP, {"6", "7", "8"}, MBID_NO}),
    CaseName);

TEST(MessageBox, EnterPressesTheDefaultButton) {
  struct Case {
    ULONG style;
    ULONG result;
  };
  // The default button is counted from the left: the third of Abort, Retry and Ignore is Ignore.
  const Case cases[] = {{MB_YESNO, MBID_YES},
                        {MB_YESNO | MB_WARNING | MB_DEFBUTTON2 | MB_MOVEABLE, MBID_NO},
                        {MB_OKCANCEL | MB_DEFBUTTON2, MBID_CANCEL},
                        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MBID_IGNORE},
                        {MB_OK | MB_DEFBUTTON3, MBID_OK}};  // no third button: the first
  for (const Case& c : cases) {
    const ULONG result = WithBox(c.style, 301, [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(result, c.result) << std::hex << c.style;
  }
}

TEST(MessageBox, IconCaptionAndLineBreaks) {
  struct Case {
    ULONG style;
    PCSZ caption;
    bool icon;
    const char* title;
  };
  // A null caption gives the title "Error", while an empty one stays empty. With MB_NOICON the box
  // has no icon label at all.
  const Case cases[] = {{MB_OK | MB_ERROR, nullptr, true, "Error"},
                        {MB_OK | MB_ICONQUESTION, "", true, ""},
                        {MB_OK | MB_INFORMATION, "Wendaro", true, "Wendaro"},
                        {MB_OK | MB_NOICON, "Wendaro", false, "Wendaro"}};
  for (const Case& c : cases) {
    bool icon = false;
    std::string title, text;
    WithBox(c.style, 302, [&](QDialog& box) {
      icon = box.findChild<QLabel*>("icon") != nullptr;
      title = box.windowTitle().toStdString();
      text = box.findChild<QLabel*>("text")->text().toStdString();
      box.reject();
    }, c.caption, "one\n\rtwo\r\nthree\rfour\nfive\n\nsix");
    EXPECT_EQ(icon, c.icon) << std::hex << c.style;
    EXPECT_EQ(title, c.title);
    // "\n\r", "\r\n" and a lone "\r" each become one line break. Two "\n" in a row are not such a
    // pair, so the blank line before "six" stays.
    EXPECT_EQ(text, "one\ntwo\nthree\nfour\nfive\n\nsix");
  }
}

TEST(MessageBox, AnswererPressesForTestsAndOtherThreadsGetNoBox) {
  // A value returned here answers the box in place of a user; nullopt leaves it to be shown as
  // usual.
  os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord& box) -> std::optional<ULONG> {
    if (box.id == 250) return MBID_YES;
    return std::nullopt;
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Search?", nullptr, 250, MB_YESNO), MBID_YES);
  // The answerer holds for the whole process, so it is taken out again before it can answer boxes
  // of later tests.
  os2::pm::SetBoxAnswerer(nullptr);
  ULONG fromWorker = 0;
  std::thread worker([&] { fromWorker = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 1, MB_OK); });
  // The join comes before the read of fromWorker, which the thread writes without a lock.
  worker.join();
  EXPECT_EQ(fromWorker, MBID_ERROR);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 1, 0x000F), MBID_ERROR);  // no such buttons
}

TEST(MessageBox, OwnerIsDisabledWhileTheBoxIsUp) {
  QWidget owner;
  owner.setObjectName("7500");
  owner.show();
  bool blocked = false;
  QTimer::singleShot(0, [&] {
    // The owner must not itself be the modal widget: a modal window other than it is what keeps
    // input from it.
    blocked = QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != &owner;
    QApplication::activeModalWidget()->close();
  });
  // Closing a Yes/No box counts as No, the same as Esc.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, os2::pm::WinHandleOf(&owner), "x", "", 303, MB_YESNO), MBID_NO);
  EXPECT_TRUE(blocked);
}

TEST(MessageBox, AnswersTheButtonPressedAndRecordsTheBox) {
  // Records pile up over the tests of one process, so the count of one below needs an empty list
  // to start from.
  os2::pm::ClearRecordedBoxes();
  const ULONG result = WithBox(MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, 227, [](QDialog& box) {
    QTest::mouseClick(box.findChild<QPushButton*>("6"), Qt::LeftButton);
  }, "", "Backing up workplace image to\n\rC:\\ARCHIVE\n\rAre you sure?");
  EXPECT_EQ(result, MBID_YES);
  const auto boxes = os2::pm::RecordedBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].id, 227u);
  EXPECT_EQ(boxes[0].result, MBID_YES);
  EXPECT_EQ(boxes[0].caption, "");
}

}  // namespace
