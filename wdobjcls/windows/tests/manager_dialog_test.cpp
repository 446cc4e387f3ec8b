// The object manager dialog driven offscreen as a user drives it: objects
// dropped on a real object manager, controls found by their ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "pm/help_library.h"
#include "pm/recording.h"
#include "pm/windows.h"
#include "wdobjcls/tests/manager_fixture.h"
#include "wps/drag.h"

namespace wdobjcls::test {
namespace {

QDialog* OpenDialog(const char* id) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == id && window->isVisible()) return qobject_cast<QDialog*>(window);
  return nullptr;
}

template <typename T>
T* Control(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

// Saves what a user sees, for a person to look at.
void Screenshot(QWidget* window, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(WDOBJCLS_SCREENSHOT_DIR);
  std::filesystem::create_directories(dir);
  window->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
}

class ManagerDialogTest : public ManagerTest {
 protected:
  void TearDown() override { os2::pm::SetBoxAnswerer(nullptr); }

  // Drops the objects on the manager; `act` runs on each dialog once it is up.
  int Drop(WPObject* manager, const std::vector<WPObject*>& objects, std::function<void(QDialog*)> act) {
    int opened = 0;
    std::function<void()> watch = [&] {
      if (QDialog* dialog = OpenDialog("4100")) {
        ++opened;
        act(dialog);
        return;
      }
      QTimer::singleShot(10, watch);
    };
    os2::wps::ObjectDrag drag(objects);
    for (ULONG i = 0; i < DrgQueryDragitemCount(drag.Info()); ++i) {
      QTimer::singleShot(0, watch);
      manager->wpDrop(0, drag.Info(), DrgQueryDragitemPtr(drag.Info(), i));
    }
    return opened;
  }
};

TEST_F(ManagerDialogTest, ShowsTheObjectAndUpdateRenamesIt) {
  WPObject* manager = Manager();
  HOBJECT handle = Create("WPProgram", "Editor", "EXENAME=E.EXE;NOMOVE=YES;OBJECTID=<MY_EDITOR>;");
  WPObject* program = Object(handle);
  int opened = Drop(manager, {program}, [&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Object Manager");
    EXPECT_EQ(Control<QLineEdit>(dialog, 4107)->text(), "WPProgram");
    EXPECT_TRUE(Control<QLineEdit>(dialog, 4107)->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(dialog, 4111)->text(), "<WP_DESKTOP>");
    EXPECT_EQ(Control<QLineEdit>(dialog, 4113)->text(), "<MY_EDITOR>");
    EXPECT_TRUE(Control<QLineEdit>(dialog, 4113)->isReadOnly());
    EXPECT_TRUE(Control<QCheckBox>(dialog, 4123)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, 4117)->isChecked());
    EXPECT_EQ(Control<QPlainTextEdit>(dialog, 4115)->toPlainText(),
              "EXENAME=E.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n");
    Screenshot(dialog, "object-manager-dialog");
    auto* title = Control<QLineEdit>(dialog, 4109);
    title->selectAll();
    title->insert("Better Editor");
    Control<QCheckBox>(dialog, 4123)->setChecked(false);
    Control<QPushButton>(dialog, 4101)->click();
  });
  EXPECT_EQ(opened, 1);
  EXPECT_STREQ(program->wpQueryTitle(), "Better Editor");
  EXPECT_STREQ(program->wpQueryObjectID(), "<MY_EDITOR>");
  EXPECT_EQ(program->wpQueryStyle() & OBJSTYLE_NOMOVE, 0u);
}

TEST_F(ManagerDialogTest, ThreeDropsOpenTheDialogThreeTimesInTurn) {
  WPObject* manager = Manager();
  std::vector<WPObject*> objects;
  for (const char* title : {"One", "Two", "Three"}) objects.push_back(Object(Create("WPProgram", title, "EXENAME=X;")));
  std::vector<std::string> titles;
  int opened = Drop(manager, objects, [&](QDialog* dialog) {
    titles.push_back(Control<QLineEdit>(dialog, 4109)->text().toStdString());
    Control<QPushButton>(dialog, 2)->click();
  });
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(ManagerDialogTest, DeleteAsksAndDeletes) {
  WPObject* manager = Manager();
  HOBJECT handle = Create("WPFolder", "Doomed", "");
  std::vector<os2::pm::BoxRecord> asked;
  os2::pm::SetBoxAnswerer([&](const os2::pm::BoxRecord& box) -> std::optional<ULONG> {
    asked.push_back(box);
    if (QDialog* question = OpenDialog("135")) Screenshot(question, "object-manager-delete-question");
    return 6;  // Yes
  });
  Drop(manager, {Object(handle)}, [](QDialog* dialog) { Control<QPushButton>(dialog, 4104)->click(); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].id, 135u);
  EXPECT_EQ(asked[0].caption, "Object Manager");
  EXPECT_FALSE(std::filesystem::exists(prefix.DriveDir('C') / "Desktop" / "Doomed"));
}

TEST_F(ManagerDialogTest, SaveEndsTheDialogEvenWhenTheFileDialogIsCancelled) {
  WPObject* manager = Manager();
  HOBJECT handle = Create("WPProgram", "Kept", "EXENAME=K.EXE;");
  bool fileDialogSeen = false;
  std::function<void()> cancelFileDialog = [&] {
    if (QDialog* files = OpenDialog(os2::pm::kFileDialogName)) {
      fileDialogSeen = true;
      auto* name = files->findChild<QLineEdit*>("258");
      if (name) {
        EXPECT_NE(name->text().toStdString().find("*.OMF"), std::string::npos);
      }
      Screenshot(files, "object-manager-save-as");
      files->reject();
      return;
    }
    QTimer::singleShot(10, cancelFileDialog);
  };
  int opened = Drop(manager, {Object(handle)}, [&](QDialog* dialog) {
    QTimer::singleShot(0, cancelFileDialog);
    Control<QPushButton>(dialog, 4102)->click();
  });
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(fileDialogSeen);
  EXPECT_EQ(OpenDialog("4100"), nullptr);
}

TEST(HelpLibraryTest, TheModulesHelpLibraryHasItsPanels) {
  std::ifstream in(WDOBJCLS_HELP);
  std::stringstream text;
  text << in.rdbuf();
  os2::pm::HelpLibrary library;
  os2::pm::HelpLibraryError error;
  ASSERT_TRUE(os2::pm::ParseHelpLibrary(text.str(), library, error)) << error.line << ": " << error.reason;
  for (USHORT panel : {4001, 4100, 4101, 4102, 4103, 4104, 4400, 4500}) {
    const os2::pm::HelpPanel* found = library.Find(panel);
    ASSERT_NE(found, nullptr) << panel;
    EXPECT_FALSE(found->lines.empty()) << panel;
  }
}

}  // namespace
}  // namespace wdobjcls::test
