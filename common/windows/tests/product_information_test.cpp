// The suite's product information dialog from a menu: what it shows and
// how it goes. (Its start-up form, by the logo setting, is tested with the
// programs that show it.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "product_information.h"

namespace {

QDialog* ShownDialog() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "1100" && window->isVisible()) return qobject_cast<QDialog*>(window);
  return nullptr;
}

QStringList Lines(QDialog* dialog) {
  QStringList lines;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->pixmap().isNull()) lines << label->text();
  return lines;
}

TEST(ProductInformation, ShowsNameSecondLineAndVersionUntilOk) {
  struct Case {
    common::ProductText text;
    QStringList lines;
  } cases[] = {
      {{"Wendaro", "Wendaro Workplace Manager", "Version 1.20 May 24 1996"},
       {"Wendaro", "Wendaro Workplace Manager", "Version 1.20 May 24 1996"}},
      // The same text again, in any case, leaves the second line empty.
      {{"Wendaro", "WENDARO", "Version 1.20 May 24 1996"}, {"Wendaro", "", "Version 1.20 May 24 1996"}},
  };
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.title);
    QStringList lines;
    QString title;
    bool bitmap = false, centred = false, fixedSize = false;
    QTimer::singleShot(0, [&] {
      QDialog* dialog = ShownDialog();
      ASSERT_NE(dialog, nullptr);
      lines = Lines(dialog);
      title = dialog->windowTitle();
      auto* picture = dialog->findChild<QLabel*>("1103");
      bitmap = picture != nullptr && !picture->pixmap().isNull();
      const QRect frame = dialog->frameGeometry();
      centred = frame.x() - screen.x() == (screen.width() - frame.width()) / 2 &&
                frame.y() - screen.y() == (screen.height() - frame.height()) / 2;
      fixedSize = dialog->minimumSize() == dialog->maximumSize();
      // It stays until OK.
      QTimer::singleShot(100, [dialog] {
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QPushButton*>("1")->click();
      });
    });
    common::ShowProductInformation(nullptr, c.text, common::ProductForm::Menu);
    EXPECT_EQ(ShownDialog(), nullptr);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(title.toStdString(), c.text.name);
    EXPECT_TRUE(bitmap);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(fixedSize);
  }
}

}  // namespace
