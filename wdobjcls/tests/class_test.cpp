// The class as the shell loads it: built from the registered module,
// its defaults, setup keywords, saved state, menus, pages, drops and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/suite_profile.h"
#include "dos/dos.h"
#include "dos/resources.h"
#include "pm/image/icon_reader.h"
#include "pm/pmbase.h"
#include "manager_fixture.h"
#include "wdobjcls/ksobjman.h"
#include "wdobjcls/manager_calls.h"
#include "wps/drag.h"

namespace wdobjcls::test {
namespace {

// Checks the class identity, its metaclass and the defaults the shell asks the class for, starting
// from a live object.
TEST_F(ManagerTest, ShellLoadsTheClassFromItsModule) {
  WPObject* manager = Manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_STREQ(manager->somGetClassName(), "KSObjMan");
  SOMClass* cls = manager->somGetClass();
  EXPECT_STREQ(cls->somGetParent()->somGetName(), "WPAbstract");
  EXPECT_STREQ(cls->somGetClass()->somGetName(), "M_KSObjMan");
  long major = 0, minor = 0;
  cls->somGetVersionNumbers(&major, &minor);
  // Version 1.2 folded into one number: 1 * 10 + 2 = 12.
  EXPECT_EQ(major * 10 + minor, 12);
  EXPECT_EQ(SOMClassMgrObject->somLocateClassFile("KSObjMan", 1, 2), kModulePath);

  // The new methods follow the inherited ones in release order.
  const auto& methods = cls->somGetMethods();
  // Stops the test here if there are too few methods; the unsigned size() - 7 below would
  // otherwise wrap.
  ASSERT_GE(methods.size(), 7u);
  const char* expected[] = {"QueryIconPath", "QuerySavePath", "QuerySelTreePos", "SetIconPath",
                            "SetSavePath",   "SetSelTreePos", "AddPathsPage"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(methods[methods.size() - 7 + i]->name, expected[i]);

  auto* meta = dynamic_cast<M_WPObject*>(manager->somGetClass());
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->wpclsQueryTitle(), "Object Manager");
  EXPECT_EQ(meta->wpclsQueryDefaultView(), kSelectorView);
  ULONG panel = 0;
  char library[CCHMAXPATH] = "";
  EXPECT_TRUE(meta->wpclsQueryDefaultHelp(&panel, library));
  EXPECT_EQ(panel, 4001u);
  EXPECT_STREQ(library, "wdobjcls.hlp");
}

// The class is created through the module's exported entry, with the versions a caller would ask
// for.
TEST_F(ManagerTest, BadVersionsBuildNoClass) {
  ASSERT_NE(Manager(), nullptr);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(kModulePath, &module), 0u);
  void* address = nullptr;
  ASSERT_EQ(DosQueryProcAddr(module, 0, "KSObjManNewClass", &address), 0u);
  auto newClass = reinterpret_cast<SOMClass* (*)(long, long)>(address);
  // Another major version is refused, as is minor 3, newer than the class's 2. 0, 0 asks for no
  // check, and 1, 2 matches exactly.
  EXPECT_EQ(newClass(2, 0), nullptr);
  EXPECT_EQ(somLastError(), SOMERROR_BadVersion);
  EXPECT_EQ(newClass(1, 3), nullptr);
  EXPECT_NE(newClass(0, 0), nullptr);
  EXPECT_NE(newClass(1, 2), nullptr);
}

TEST_F(ManagerTest, TheModulesStringsLoadByItsHandle) {
  ASSERT_NE(Manager(), nullptr);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(kModulePath, &module), 0u);
  char text[200] = "unchanged";
  // An unknown ID answers 0 and leaves the buffer as it was.
  EXPECT_EQ(WinLoadString(0, module, 9999, sizeof text, text), 0);
  EXPECT_STREQ(text, "unchanged");
  // The length answered leaves out the closing NUL: the text has 79 characters.
  EXPECT_EQ(WinLoadString(0, module, 142, sizeof text, text), 79);
  EXPECT_STREQ(text, "The file exists.  Do you want to append to it? Answer NO to overwrite the file.");
  char small[6];
  // Six bytes hold five characters and the NUL, so "Object Manager" is cut to "Objec".
  EXPECT_EQ(WinLoadString(0, module, 128, sizeof small, small), 5);
  EXPECT_STREQ(small, "Objec");
  const void* menu = nullptr;
  EXPECT_EQ(DosGetResource(module, RT_MENU, 25863, &menu), 0u);
  EXPECT_NE(std::string(static_cast<const char*>(menu)).find("Se~lector"), std::string::npos);
  EXPECT_EQ(DosGetResource(module, RT_DIALOG, 1, &menu), 1814u);

  // The class icon is an OS/2 colour icon: see-through round a drawn picture.
  const void* pointer = nullptr;
  ULONG size = 0;
  ASSERT_EQ(DosGetResource(module, RT_POINTER, 300, &pointer), 0u);
  ASSERT_EQ(DosQueryResourceSize(module, RT_POINTER, 300, &size), 0u);
  auto icon = os2::pm::ReadOs2Icon({static_cast<const std::byte*>(pointer), size});
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32);
  // The pixels run row by row, 32 to a row, with alpha in the top byte. Pixel 0 is the corner
  // outside the drawing; 13 * 32 + 13 is the middle of the lens, which must be opaque.
  EXPECT_EQ(icon->argb[0] >> 24, 0u);
  EXPECT_EQ(icon->argb[13 * 32 + 13] >> 24, 0xFFu);
}

// The order matters: the first manager is read before any path is set, the second's setup string
// changes the profile, and the third shows that a new manager picks the change up.
TEST_F(ManagerTest, NewManagerTakesTheProfileDefaultsOrTheBootRoot) {
  WPObject* first = Manager();
  EXPECT_EQ(ManagerIconPath(first), "C:\\");
  EXPECT_EQ(ManagerSavePath(first), "C:\\");

  ASSERT_NE(Manager("OBJECTID=<SECOND>;ICONPATH=D:\\ICONS;SAVEPATH=D:\\OMF;"), nullptr);
  WPObject* second = Object(WinQueryObject("<SECOND>"));
  EXPECT_EQ(ManagerIconPath(second), "D:\\ICONS");
  EXPECT_EQ(ManagerSavePath(second), "D:\\OMF");
  EXPECT_EQ(SuiteUserString("IconPath"), "D:\\ICONS");
  EXPECT_EQ(SuiteUserString("SavePath"), "D:\\OMF");

  // Created without a path of its own, so the directory can only come from the profile value
  // checked above.
  WPObject* third = Object(Create("KSObjMan", "Third", "OBJECTID=<THIRD>;"));
  EXPECT_EQ(ManagerIconPath(third), "D:\\ICONS");

  // An empty value empties the instance but keeps the default.
  ASSERT_TRUE(WinSetObjectData(WinQueryObject("<THIRD>"), "ICONPATH=;"));
  EXPECT_EQ(ManagerIconPath(third), "");
  EXPECT_EQ(SuiteUserString("IconPath"), "D:\\ICONS");
}

TEST_F(ManagerTest, DirectoriesAreCutTo259AndSurviveARestart) {
  WPObject* manager = Manager();
  // 3 characters of "C:\" and 297 letters make 300, which is 41 more than are kept.
  std::string longPath = "C:\\" + std::string(297, 'A');
  ASSERT_EQ(longPath.size(), 300u);
  EXPECT_EQ(ManagerSetIconPath(manager, longPath.c_str()), 259u);
  // Reads with room for 600, so that the cut seen is the one made when storing, not one made by
  // the query.
  EXPECT_EQ(ManagerIconPath(manager, 600), longPath.substr(0, 259));
  ManagerSetSavePath(manager, "E:\\SAVED");
  SWP position;
  position.x = 10;
  position.cy = 300;
  ManagerSetSelTreePos(manager, &position);

  // Dropping the cache stands in for a restart: the next lookup must build the object again from
  // its stored state. After this the old pointer is only compared, not used.
  os2::wps::DropObjectCache();
  WPObject* woken = Object(WinQueryObject("<OBJMAN>"));
  ASSERT_NE(woken, nullptr);
  ASSERT_NE(woken, manager);
  EXPECT_EQ(ManagerIconPath(woken, 600), longPath.substr(0, 259));
  EXPECT_EQ(ManagerSavePath(woken), "E:\\SAVED");
  SWP restored = ManagerSelTreePos(woken);
  EXPECT_EQ(restored.x, 10);
  EXPECT_EQ(restored.cy, 300);
}

// Pins the keys and the layout of the saved state, which managers stored earlier depend on.
TEST_F(ManagerTest, StateIsStoredUnderItsKeys) {
  WPObject* manager = Manager();
  ManagerSetIconPath(manager, "D:\\ICONS");
  os2::wps::ObjectRecord record;
  // No save is asked for here, so setting the path must itself have written the record.
  ASSERT_TRUE(os2::wps::DecodeObjectRecord(manager->LastRecord(), record));
  EXPECT_EQ(record.className, "KSObjMan");
  // at() throws for a missing key, which fails the test. The bytes are read as a C string, so the
  // stored value has to include its NUL.
  auto text = [&](ULONG key) {
    const auto& bytes = record.values.at({"KSObjMan", key});
    return std::string(reinterpret_cast<const char*>(bytes.data()));
  };
  EXPECT_EQ(text(25863), "D:\\ICONS");
  EXPECT_EQ(text(25864), "C:\\");
  // An OS/2 SWP is nine fields of 4 bytes, 36 in all.
  EXPECT_EQ(record.values.at({"KSObjMan", 25865}).size(), 36u);
}

TEST_F(ManagerTest, MenuPagesAndHelp) {
  WPObject* manager = Manager();
  EXPECT_TRUE(manager->wpModifyPopupMenu(77, 0, 0));
  ASSERT_EQ(manager->MenuInsertions().size(), 1u);
  EXPECT_EQ(manager->MenuInsertions()[0].menuId, 25863u);
  EXPECT_EQ(manager->MenuInsertions()[0].subMenuId, 1u);
  EXPECT_NE(manager->MenuInsertions()[0].module, 0u);

  EXPECT_TRUE(manager->wpAddSettingsPages(5));
  // Has to be an ASSERT, as back() on an empty list is undefined.
  ASSERT_FALSE(manager->SettingsPages().empty());
  const auto& page = manager->SettingsPages().back();
  EXPECT_EQ(page.info.dlgid, 4400);
  EXPECT_EQ(page.name, "Paths");
  EXPECT_EQ(page.info.idDefaultHelpPanel, 4400);
  EXPECT_EQ(page.info.usPageStyleFlags & BKA_MAJOR, BKA_MAJOR);
  // The page gets its manager through the creation parameters, the same PathsPageData that the
  // page's functions work on.
  auto* data = static_cast<PathsPageData*>(page.info.pCreateParams);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<WPObject*>(data->object), manager);

  EXPECT_TRUE(manager->wpMenuItemHelpSelected(25864));
  EXPECT_EQ(manager->LastHelpRequest().panel, 4001u);
  EXPECT_EQ(manager->LastHelpRequest().library, "wdobjcls.hlp");
  // An item the class does not know is declined, while the Selector item is taken.
  EXPECT_FALSE(manager->wpMenuItemSelected(0, 9999));
  EXPECT_TRUE(manager->wpMenuItemSelected(0, 25864));
}

// Global because the hook is a plain function pointer and cannot carry state; the test resets both
// before it uses them.
int drops = 0;
std::vector<std::string> dropped;
// Takes the place of the dialog and notes which object it was opened for.
ULONG CountDrop(const ManagerDialogParams& params) {
  ++drops;
  dropped.push_back(params.target->wpQueryTitle());
  return 2;
}

TEST_F(ManagerTest, DragOverAcceptsOnlyShellObjects) {
  WPObject* manager = Manager();
  WPObject* a = Object(Create("WPProgram", "A", "EXENAME=A.EXE;"));
  WPObject* b = Object(Create("WPProgram", "B", "EXENAME=B.EXE;"));
  {
    os2::wps::ObjectDrag drag({a, b});
    MRESULT answer = manager->wpDragOver(0, drag.Info());
    // The answer packs two values: the drop indicator in the low word and the default operation in
    // the high word.
    EXPECT_EQ(answer & 0xFFFF, DOR_DROP);
    EXPECT_EQ(answer >> 16, DO_UNKNOWN);
  }
  os2::wps::ObjectDrag mixed({a});
  // One item that is not a shell object is enough to refuse the whole drag, even beside a valid
  // one.
  mixed.AddForeignItem("<DRM_OS2FILE,DRF_TEXT>");
  EXPECT_EQ(manager->wpDragOver(0, mixed.Info()) & 0xFFFF, DOR_NEVERDROP);
}

TEST_F(ManagerTest, EachDroppedObjectOpensTheDialogInTurn) {
  WPObject* manager = Manager();
  std::vector<WPObject*> objects;
  for (const char* title : {"One", "Two", "Three"}) objects.push_back(Object(Create("WPProgram", title, "EXENAME=X;")));
  drops = 0;
  dropped.clear();
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(kModulePath, &module), 0u);
  // The hook setter is fetched from the loaded module by name, so that it changes the hooks of the
  // very copy that handles the drops.
  void* address = nullptr;
  ASSERT_EQ(DosQueryProcAddr(module, 0, kViewHooksEntry, &address), 0u);
  auto setHooks = reinterpret_cast<SetViewHooks>(address);
  setHooks(&CountDrop, nullptr);
  os2::wps::ObjectDrag drag(objects);
  // One wpDrop for each item, in drag order; the titles collected must come back in that order.
  for (ULONG i = 0; i < DrgQueryDragitemCount(drag.Info()); ++i)
    manager->wpDrop(0, drag.Info(), DrgQueryDragitemPtr(drag.Info(), i));
  // The hooks live in the module, so they are taken out again before other tests run.
  setHooks(nullptr, nullptr);
  EXPECT_EQ(drops, 3);
  EXPECT_EQ(dropped, (std::vector<std::string>{"One", "Two", "Three"}));
}

std::string traced;
// SOM hands its output over one character at a time; the answer is the number written.
int Capture(char c) {
  traced += c;
  return 1;
}

TEST_F(ManagerTest, MethodsTraceWhenAsked) {
  WPObject* manager = Manager();
  traced.clear();
  somSetOutChar(&Capture);
  // The trace level is global to the process, so it is saved and put back straight after the one
  // traced call, which keeps other output out of the text.
  long level = SOM_TraceLevel;
  SOM_TraceLevel = 1;
  ManagerIconPath(manager);
  SOM_TraceLevel = level;
  somSetOutChar(nullptr);
  EXPECT_NE(traced.find("\tIn KSObjMan:OM_QueryIconPath \n"), std::string::npos) << traced;
  EXPECT_EQ(traced.front(), '"');
}

}  // namespace
}  // namespace wdobjcls::test
