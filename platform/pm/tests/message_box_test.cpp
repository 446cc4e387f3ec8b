// WinMessageBox: buttons, icons, default button, the Close result, names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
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
  QTimer::singleShot(0, [id, act] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == QString::number(id) && window->isVisible()) return act(*static_cast<QDialog*>(window));
    ADD_FAILURE() << "no box " << id;
  });
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, caption, id, style);
}

std::vector<std::string> ButtonNames(QDialog& box) {
  std::vector<std::string> names;
  for (QPushButton* button : box.findChildren<QPushButton*>()) names.push_back(button->objectName().toStdString());
  return names;
}

struct ButtonsCase {
  ULONG style;
  std::vector<std::string> buttons;  // object names, left to right
  ULONG closeResult;                 // Esc
};

class MessageBoxButtons : public ::testing::TestWithParam<ButtonsCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxButtons,
    ::testing::Values(ButtonsCase{MB_OK, {"1"}, MBID_OK}, ButtonsCase{MB_OKCANCEL, {"1", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_RETRYCANCEL, {"4", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_ABORTRETRYIGNORE, {"3", "4", "5"}, MBID_ABORT},
                      ButtonsCase{MB_YESNO, {"6", "7"}, MBID_NO},
                      ButtonsCase{MB_YESNOCANCEL, {"6", "7", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_CANCEL, {"2"}, MBID_CANCEL}, ButtonsCase{MB_ENTER, {"9"}, MBID_ENTER},
                      ButtonsCase{MB_ENTERCANCEL, {"9", "2"}, MBID_CANCEL},
                      ButtonsCase{MB_YESNO | MB_HELP, {"6", "7", "8"}, MBID_NO}));

TEST(MessageBox, AnswersTheButtonPressedAndRecordsTheBox) {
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
