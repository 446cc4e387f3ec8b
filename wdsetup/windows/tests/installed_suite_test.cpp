// The suite after an installation from the build's distribution folder
// and a system start, as a user meets it: the objects of its folder show
// the installed icons in the desktop view, and the help libraries and books
// are found where CONFIG.SYS's HELP path now points, every panel opening in
// the help window with text of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTextBrowser>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "dos/provision.h"
#include "pm/desktop/object_icons.h"
#include "pm/help_library.h"
#include "pm/image/icon_reader.h"
#include "pm/pmwin.h"
#include "pm/windows.h"
#include "testsupport/test_prefix.h"
#include "testsupport/test_processes.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"
#include "wps/wpobject.h"

namespace wdsetup::windows {
namespace {

namespace fs = std::filesystem;

int RunProgram(std::vector<std::string> words, const fs::path& output) {
  return os2::test::WaitForProcess(os2::test::SpawnProcess(std::move(words), output));
}

std::string HostText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

QWidget* HelpWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "help" && window->isVisible()) return window;
  return nullptr;
}

class InstalledSuiteTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    const fs::path out = prefix.dir() / "run.out";
    ASSERT_EQ(RunProgram({OS2CTL_PROGRAM, "drive", "A", WDSETUP_DIST}, out), 0) << HostText(out);
    ASSERT_EQ(RunProgram({WDSETUP_PROGRAM, "/S=A:\\", "/T=C:\\KSY", "/NOPROMPT"}, out), 0) << HostText(out);
    ASSERT_EQ(RunProgram({OS2CTL_PROGRAM, "boot"}, out), 0) << HostText(out);
    prefix.Configure([](os2::dos::SystemConfig&) {});  // this process takes up what the start left
  }
};

// The picture of an icon file as the desktop view draws it.
QImage IconFilePicture(const fs::path& file) {
  const std::string bytes = HostText(file);
  std::optional<os2::pm::IconPicture> icon = os2::pm::ReadOs2Icon(std::as_bytes(std::span(bytes)));
  if (!icon) return {};
  return QImage(reinterpret_cast<const uchar*>(icon->argb.data()), icon->width, icon->height, icon->width * 4,
                QImage::Format_ARGB32)
      .copy();
}

// The programs show the icon beside their program file; icons a user or
// WDDESK gives objects (ICONFILE=) show the other files of the suite.
TEST_F(InstalledSuiteTest, TheFoldersObjectsShowTheInstalledIcons) {
  const fs::path bin = prefix.DriveDir('C') / "KSY" / "BIN";
  const fs::path out = prefix.dir() / "run.out";
  struct Case {
    const char* object;
    const char* icon;
    const char* made;  // the title of an object a user makes with that ICONFILE; null: installed
  } cases[] = {{"<WDU_WENDARO>", "WDDESK.ICO", nullptr},      {"<WDU_OBJECTEDITOR>", "WDOBJED.ICO", nullptr},
               {"<TEST_BACKUP>", "WPBACKUP.ICO", "Back up"},  {"<TEST_RESTORE>", "WPRESTOR.ICO", "Restore"},
               {"<TEST_RESET>", "WPRESET.ICO", "Reset"},       {"<TEST_SWITCH>", "DESKTOP.ICO", "Switch"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    if (c.made)
      ASSERT_EQ(RunProgram({OS2CTL_PROGRAM, "create", "WPProgram", c.made, "<WDU_MAIN>",
                            std::string("EXENAME=C:\\KSY\\BIN\\WDDESK.EXE;ICONFILE=C:\\KSY\\BIN\\") + c.icon +
                                ";OBJECTID=" + c.object + ";"},
                           out),
                0)
          << HostText(out);
    WPObject* object = os2::wps::WakeObject(WinQueryObject(c.object));
    ASSERT_NE(object, nullptr);
    const QImage expected = IconFilePicture(bin / c.icon);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(os2::pm::ObjectIcon(object).toImage().convertToFormat(QImage::Format_ARGB32), expected);
  }
  // The desktop view of the folder, to look at.
  fs::create_directories(WDSETUP_SCREENSHOTS);
  const std::string shot = std::string(WDSETUP_SCREENSHOTS) + "/wdsetup_installed_folder.png";
  ASSERT_EQ(RunProgram({OS2CTL_PROGRAM, "shell", "<WDU_MAIN>", "--screenshot", shot}, out), 0) << HostText(out);
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(InstalledSuiteTest, EveryPanelOfTheInstalledLibrariesAndBooksOpens) {
  QWidget main;
  main.setObjectName("100");
  main.show();
  for (const char* name : {"WDDESK.HLP", "WDOBJCLS.HLP", "WDOBJED.HLP", "WDDESK.INF", "WPSGUIDE.INF"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(os2::pm::FindHelpLibrary(name), std::string("C:\\KSY\\HELP\\") + name);
    os2::pm::HelpLibrary library;
    os2::pm::HelpLibraryError error;
    ASSERT_EQ(os2::pm::LoadHelpLibrary(name, library, error), 0u) << error.line << " " << error.reason;

    HELPINIT init;
    init.pszHelpWindowTitle = name;
    init.pszHelpLibraryName = name;
    const HWND help = WinCreateHelpInstance(1, &init);
    ASSERT_NE(help, NULLHANDLE);
    ASSERT_EQ(init.ulReturnCode, 0u);
    ASSERT_TRUE(WinAssociateHelpInstance(help, os2::pm::WinHandleOf(&main)));
    for (const os2::pm::HelpPanel& panel : library.panels) {
      SCOPED_TRACE(panel.title);
      ASSERT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(panel.id), MPFROMSHORT(HM_RESOURCEID)), 0u);
      EXPECT_EQ(os2::pm::QueryHelpWindow(help).panel, panel.id);
      ASSERT_NE(HelpWindow(), nullptr);
      auto* shown = HelpWindow()->findChild<QTextBrowser*>("panel");
      ASSERT_NE(shown, nullptr);
      // Real text: a sentence or more besides the title.
      QString text = shown->toPlainText();
      text.remove(QString::fromStdString(panel.title));
      EXPECT_GE(text.simplified().split(' ', Qt::SkipEmptyParts).size(), 6) << text.toStdString();
    }
    if (std::string(name) == "WPSGUIDE.INF") {
      fs::create_directories(WDSETUP_SCREENSHOTS);
      HelpWindow()->grab().save(QString(WDSETUP_SCREENSHOTS) + "/wdsetup_installed_wpsguide.png");
    }
    WinDestroyHelpInstance(help);
  }
}

}  // namespace
}  // namespace wdsetup::windows
