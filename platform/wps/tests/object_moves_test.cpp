// Objects moved, copied and shadowed into other folders, directly and as
// drops on a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "pm/pmbase.h"
#include "test_running_profiles.h"
#include "wps/drag.h"
#include "wps/object_store.h"
#include "wps/object_table.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"
#include "wps/wpabstract.h"
#include "wps/wpfolder.h"

namespace os2::wps::test {
namespace {

namespace fs = std::filesystem;

bool Holds(const std::vector<HOBJECT>& list, HOBJECT object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

// A desktop at C:\Desktop with two folders, Box and Crate, on it.
class ObjectMovesTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kInstallObjectApp, "Desktop;WPDesktop;?:\\",
                                      "OBJECTID=<WP_DESKTOP>;"));
    ASSERT_TRUE(StartShell());
    desktop = Folder(WinQueryObject("<WP_DESKTOP>"));
    box = Folder(WinCreateObject("WPFolder", "Box", "OBJECTID=<BOX>;", "<WP_DESKTOP>", 0));
    crate = Folder(WinCreateObject("WPFolder", "Crate", "OBJECTID=<CRATE>;", "<WP_DESKTOP>", 0));
    ASSERT_NE(desktop, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(crate, nullptr);
  }

  WPFolder* Folder(HOBJECT handle) { return dynamic_cast<WPFolder*>(WakeObject(handle)); }
  WPObject* Program(const char* title, const char* setup, const char* location = "<WP_DESKTOP>") {
    HOBJECT handle = WinCreateObject("WPProgram", title, setup, location, 0);
    return handle ? WakeObject(handle) : nullptr;
  }
  // A read-only data file in `folder`, with an icon in its EAs.
  WPFileSystem* ReadOnlyFile(WPFolder* folder, const char* title) {
    HOBJECT handle = WinCreateObject("WPDataFile", title, "", folder->Path().c_str(), 0);
    auto* file = dynamic_cast<WPFileSystem*>(handle ? WakeObject(handle) : nullptr);
    if (!file) return nullptr;
    std::vector<std::byte> icon = {std::byte{'B'}, std::byte{'A'}, std::byte{1}};
    if (WriteIconEa(file->Path(), icon) != NO_ERROR || !file->wpSetAttr(FILE_READONLY)) return nullptr;
    return file;
  }
  HOBJECT ContainerAfterReload(HOBJECT object) {
    DropObjectCache();
    WPObject* woken = WakeObject(object);
    return woken ? woken->ContainerHandle() : 0;
  }
  fs::path Host(const char* relative) { return prefix.DriveDir('C') / relative; }

  WPFolder* desktop = nullptr;
  WPFolder* box = nullptr;
  WPFolder* crate = nullptr;
};

TEST_F(ObjectMovesTest, AnAbstractObjectMovesBetweenFolderContentLists) {
  WPObject* program = Program("Editor", "EXENAME=E.EXE;OBJECTID=<ED>;");
  ASSERT_NE(program, nullptr);
  HOBJECT handle = program->wpQueryHandle();
  ASSERT_TRUE(program->wpMoveObject(box));
  EXPECT_TRUE(Holds(ReadFolderContent(box->wpQueryHandle()), handle));
  EXPECT_FALSE(Holds(ReadFolderContent(desktop->wpQueryHandle()), handle));
  EXPECT_EQ(box->wpQueryContent(nullptr, QC_FIRST), program);
  EXPECT_EQ(ContainerAfterReload(handle), box->wpQueryHandle());
  EXPECT_EQ(WinQueryObject("<ED>"), handle);  // same object, same ID
}

TEST_F(ObjectMovesTest, AFolderMovesWithItsFilesAttributesAndAbstractContent) {
  WPFileSystem* file = ReadOnlyFile(box, "notes.txt");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(Program("Inside", "EXENAME=I.EXE;", "<BOX>"), nullptr);
  HOBJECT boxHandle = box->wpQueryHandle();

  ASSERT_TRUE(box->wpMoveObject(crate));
  EXPECT_FALSE(fs::exists(Host("Desktop/Box")));
  EXPECT_TRUE(fs::exists(Host("Desktop/Crate/Box/notes.txt")));
  EXPECT_EQ(WinQueryObject("<BOX>"), boxHandle);
  EXPECT_EQ(WinQueryObject("C:\\Desktop\\Crate\\Box"), boxHandle);
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\Desktop\\Crate\\Box\\notes.txt", FIL_STANDARD, &status, sizeof status), NO_ERROR);
  EXPECT_TRUE(status.attrFile & FILE_READONLY);
  std::vector<std::byte> icon;
  ASSERT_EQ(ReadIconEa("C:\\Desktop\\Crate\\Box\\notes.txt", icon), NO_ERROR);
  EXPECT_EQ(icon.size(), 3u);

  EXPECT_EQ(ContainerAfterReload(boxHandle), crate->wpQueryHandle());
  auto* moved = Folder(boxHandle);
  ASSERT_TRUE(moved->wpPopulate(0, nullptr, FALSE));
  std::vector<std::string> titles;
  for (WPObject* o = moved->wpQueryContent(nullptr, QC_FIRST); o; o = moved->wpQueryContent(o, QC_NEXT))
    titles.push_back(o->wpQueryTitle());
  EXPECT_EQ(titles, (std::vector<std::string>{"notes.txt", "Inside"}));
}

TEST_F(ObjectMovesTest, AMovedFileKeepsItsTitleWhenTheNameIsTaken) {
  ASSERT_NE(WinCreateObject("WPFolder", "Box", "", "<CRATE>", 0), 0u);
  ASSERT_TRUE(box->wpMoveObject(crate));
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Crate/Box1")));
  DropObjectCache();
  EXPECT_STREQ(WakeObject(WinQueryObject("<BOX>"))->wpQueryTitle(), "Box");
}

// Another drive: the tree is copied, then the source deleted; handles and
// IDs follow as on one drive, and so does the way back (a drop).
TEST_F(ObjectMovesTest, AFolderMovesToAnotherDriveAndBack) {
  prefix.AddDrive('D');
  ASSERT_EQ(DosCreateDir("D:\\FAR"), NO_ERROR);
  WPFolder* far = Folder(WinQueryObject("D:\\FAR"));
  ASSERT_NE(far, nullptr);
  ASSERT_NE(ReadOnlyFile(box, "notes.txt"), nullptr);
  ASSERT_NE(Folder(WinCreateObject("WPFolder", "Inner", "", "<BOX>", 0)), nullptr);
  ASSERT_NE(Program("Inside", "EXENAME=I.EXE;", "<BOX>"), nullptr);
  const HOBJECT boxHandle = box->wpQueryHandle();

  struct Leg {
    WPFolder* to;
    bool dropped;
    const char* path;
    fs::path gone, there;
  } legs[] = {{far, false, "D:\\FAR\\Box", Host("Desktop/Box"), prefix.DriveDir('D') / "FAR/Box"},
              {crate, true, "C:\\Desktop\\Crate\\Box", prefix.DriveDir('D') / "FAR/Box", Host("Desktop/Crate/Box")}};
  for (const Leg& leg : legs) {
    if (leg.dropped) {
      ObjectDrag drag({box}, DO_DEFAULT);
      ASSERT_EQ(leg.to->wpDragOver(0, drag.Info()) & 0xFFFF, DOR_DROP);
      ASSERT_EQ(leg.to->wpDrop(0, drag.Info(), DrgQueryDragitemPtr(drag.Info(), 0)), RC_DROP_DROPCOMPLETE);
    } else {
      ASSERT_TRUE(box->wpMoveObject(leg.to)) << leg.path;
    }
    EXPECT_FALSE(fs::exists(leg.gone)) << leg.path;
    EXPECT_TRUE(fs::is_directory(leg.there / "Inner")) << leg.path;
    EXPECT_EQ(WinQueryObject("<BOX>"), boxHandle) << leg.path;
    EXPECT_EQ(WinQueryObject(leg.path), boxHandle) << leg.path;
    std::string notes = std::string(leg.path) + "\\notes.txt";
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(notes, FIL_STANDARD, &status, sizeof status), NO_ERROR) << leg.path;
    EXPECT_TRUE(status.attrFile & FILE_READONLY) << leg.path;
    std::vector<std::byte> icon;
    ASSERT_EQ(ReadIconEa(notes, icon), NO_ERROR) << leg.path;
    EXPECT_EQ(icon.size(), 3u) << leg.path;
    EXPECT_EQ(ContainerAfterReload(boxHandle), leg.to->wpQueryHandle()) << leg.path;
    auto* moved = Folder(boxHandle);
    ASSERT_TRUE(moved->wpPopulate(0, nullptr, FALSE));
    std::vector<std::string> titles;
    for (WPObject* o = moved->wpQueryContent(nullptr, QC_FIRST); o; o = moved->wpQueryContent(o, QC_NEXT))
      titles.push_back(o->wpQueryTitle());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Inner", "Inside", "notes.txt"})) << leg.path;
    box = moved;
    crate = Folder(WinQueryObject("<CRATE>"));
    far = Folder(WinQueryObject("D:\\FAR"));
    legs[1].to = crate;
  }
}

// A move the other drive cannot take leaves no partial copy there and the
// source, its handle and its place as they were.
TEST_F(ObjectMovesTest, AFailedMoveToAnotherDriveLeavesTheSourceWhole) {
  prefix.AddDrive('D');
  ASSERT_EQ(DosCreateDir("D:\\FAR"), NO_ERROR);
  ASSERT_NE(ReadOnlyFile(box, "notes.txt"), nullptr);
  prefix.WriteHostFile(fs::relative(Host("Desktop/Box/big.dat"), prefix.dir()), std::string(256 * 1024, 'x'));
  const HOBJECT boxHandle = box->wpQueryHandle();
  const HOBJECT farHandle = WinQueryObject("D:\\FAR");
  struct Case {
    const char* fault;
    std::function<void(dos::DriveConfig&)> set;
    bool holdOpen = false;  // a file of the source stays open: the source could not be deleted
  } cases[] = {{"full", [](dos::DriveConfig& d) { d.capacity = 64 * 1024; }},
               {"write-protected", [](dos::DriveConfig& d) { d.writeProtected = true; }},
               {"a file held open", [](dos::DriveConfig&) {}, true}};
  for (const Case& c : cases) {
    HFILE held = 0;
    ULONG action = 0;
    if (c.holdOpen)
      ASSERT_EQ(DosOpen("C:\\Desktop\\Box\\big.dat", &held, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE),
                NO_ERROR);
    prefix.Configure([&](dos::SystemConfig& config) {
      dos::DriveConfig fresh;
      fresh.hostDir = config.drives['D'].hostDir;
      c.set(fresh);
      config.drives['D'] = fresh;
    });
    DropObjectCache();
    WPFolder* source = Folder(boxHandle);
    WPFolder* far = Folder(farHandle);
    ASSERT_NE(source, nullptr) << c.fault;
    ASSERT_NE(far, nullptr) << c.fault;
    EXPECT_FALSE(source->wpMoveObject(far)) << c.fault;
    EXPECT_FALSE(fs::exists(prefix.DriveDir('D') / "FAR/Box")) << c.fault;
    EXPECT_TRUE(fs::exists(Host("Desktop/Box/notes.txt"))) << c.fault;
    EXPECT_EQ(fs::file_size(Host("Desktop/Box/big.dat")), 256u * 1024) << c.fault;
    EXPECT_EQ(WinQueryObject("C:\\Desktop\\Box"), boxHandle) << c.fault;
    EXPECT_EQ(ContainerAfterReload(boxHandle), desktop->wpQueryHandle()) << c.fault;
    if (held) DosClose(held);
  }
}

TEST_F(ObjectMovesTest, MovesAndCopiesTheStylesOrThePlaceForbid) {
  WPObject* fixed = Program("Fixed", "NOMOVE=YES;NOCOPY=YES;NOLINK=YES;");
  ASSERT_NE(fixed, nullptr);
  EXPECT_FALSE(fixed->wpMoveObject(box));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_OBJECT);
  EXPECT_EQ(fixed->wpCopyObject(box, FALSE), nullptr);
  EXPECT_EQ(fixed->wpCreateShadowObject(box, FALSE), nullptr);
  EXPECT_TRUE(ReadFolderContent(box->wpQueryHandle()).empty());
  EXPECT_TRUE(Holds(ReadFolderContent(desktop->wpQueryHandle()), fixed->wpQueryHandle()));

  // A folder never goes into itself or below itself.
  auto* inner = Folder(WinCreateObject("WPFolder", "Inner", "", "<BOX>", 0));
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(box->wpMoveObject(box));
  EXPECT_FALSE(box->wpMoveObject(inner));
  EXPECT_EQ(box->wpCopyObject(inner, FALSE), nullptr);
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Box/Inner")));
  EXPECT_FALSE(fs::exists(Host("Desktop/Box/Inner/Box")));
  // A sibling whose name starts with the same letters is no child.
  auto* boxes = Folder(WinCreateObject("WPFolder", "Boxes", "", "<WP_DESKTOP>", 0));
  ASSERT_NE(boxes, nullptr);
  EXPECT_TRUE(box->wpMoveObject(boxes));
}

TEST_F(ObjectMovesTest, AnAbstractCopyIsANewObjectWithTheSameSettings) {
  WPObject* program = Program("Editor", "EXENAME=E.EXE;PARAMETERS=%*;OBJECTID=<ED>;");
  ASSERT_NE(program, nullptr);
  WPObject* copy = program->wpCopyObject(box, TRUE);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->wpIsLocked());
  HOBJECT handle = copy->wpQueryHandle();
  EXPECT_NE(handle, program->wpQueryHandle());
  EXPECT_EQ(WinQueryObject("<ED>"), program->wpQueryHandle());
  EXPECT_TRUE(Holds(ReadFolderContent(box->wpQueryHandle()), handle));
  EXPECT_TRUE(Holds(ReadFolderContent(desktop->wpQueryHandle()), program->wpQueryHandle()));

  EXPECT_EQ(ContainerAfterReload(handle), box->wpQueryHandle());
  auto* woken = dynamic_cast<WPProgram*>(WakeObject(handle));
  ASSERT_NE(woken, nullptr);
  EXPECT_STREQ(woken->wpQueryTitle(), "Editor");
  EXPECT_EQ(woken->wpQueryObjectID(), nullptr);
  ULONG size = 0;
  ASSERT_TRUE(woken->wpQueryProgDetails(nullptr, &size));
  std::vector<std::byte> block(size);
  auto* details = reinterpret_cast<PPROGDETAILS>(block.data());
  ASSERT_TRUE(woken->wpQueryProgDetails(details, &size));
  EXPECT_STREQ(details->pszExecutable, "E.EXE");
  EXPECT_STREQ(details->pszParameters, "%*");
}

TEST_F(ObjectMovesTest, AFolderCopyTakesItsFilesAndAbstractContentBelowIt) {
  ASSERT_NE(ReadOnlyFile(box, "notes.txt"), nullptr);
  auto* inner = Folder(WinCreateObject("WPFolder", "Inner", "", "<BOX>", 0));
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(Program("Deep", "EXENAME=D.EXE;", inner->Path().c_str()), nullptr);

  WPObject* copy = box->wpCopyObject(crate, FALSE);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->wpQueryObjectID(), nullptr);
  EXPECT_EQ(WinQueryObject("<BOX>"), box->wpQueryHandle());
  EXPECT_TRUE(fs::exists(Host("Desktop/Box/notes.txt")));
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\Desktop\\Crate\\Box\\notes.txt", FIL_STANDARD, &status, sizeof status), NO_ERROR);
  EXPECT_TRUE(status.attrFile & FILE_READONLY);

  auto* innerCopy = Folder(WinQueryObject("C:\\Desktop\\Crate\\Box\\Inner"));
  ASSERT_NE(innerCopy, nullptr);
  std::vector<HOBJECT> deep = ReadFolderContent(innerCopy->wpQueryHandle());
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_STREQ(WakeObject(deep[0])->wpQueryTitle(), "Deep");
  EXPECT_EQ(ReadFolderContent(inner->wpQueryHandle()).size(), 1u);  // the original keeps its own
}

TEST_F(ObjectMovesTest, AShadowLinksTheOriginalAndAShadowOfItToo) {
  WPObject* program = Program("Editor", "EXENAME=E.EXE;");
  ASSERT_NE(program, nullptr);
  auto* shadow = dynamic_cast<WPShadow*>(program->wpCreateShadowObject(box, FALSE));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->wpQueryShadowedObject(FALSE), program);
  EXPECT_STREQ(shadow->wpQueryTitle(), "Editor");
  auto* second = dynamic_cast<WPShadow*>(shadow->wpCreateShadowObject(crate, FALSE));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ShadowedHandle(), program->wpQueryHandle());

  HOBJECT handle = shadow->wpQueryHandle();
  EXPECT_EQ(ContainerAfterReload(handle), box->wpQueryHandle());
  EXPECT_EQ(dynamic_cast<WPShadow*>(WakeObject(handle))->ShadowedHandle(), program->wpQueryHandle());
  // A folder can have a shadow too: nothing on disk changes.
  EXPECT_NE(box->wpCreateShadowObject(crate, FALSE), nullptr);
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Box")));
}

TEST_F(ObjectMovesTest, ADropOnAFolderMovesCopiesOrShadowsAsTheOperationSays) {
  struct Case {
    USHORT operation;
    const char* setup;
    USHORT answer;
    const char* className;  // what lands in Box; null: nothing
    bool originalStays;
  } cases[] = {
      {DO_DEFAULT, "", DOR_DROP, "WPProgram", false},
      {DO_MOVE, "", DOR_DROP, "WPProgram", false},
      {DO_COPY, "", DOR_DROP, "WPProgram", true},
      {DO_LINK, "", DOR_DROP, "WPShadow", true},
      {DO_MOVE, "NOMOVE=YES;", DOR_NODROP, nullptr, true},
      {DO_COPY, "NOCOPY=YES;", DOR_NODROP, nullptr, true},
      {DO_LINK, "NOSHADOW=YES;", DOR_NODROP, nullptr, true},
      {DO_COPY, "NOMOVE=YES;", DOR_DROP, "WPProgram", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << " " << c.setup);
    WPObject* program = Program("Dropped", c.setup);
    ASSERT_NE(program, nullptr);
    HOBJECT handle = program->wpQueryHandle();
    ObjectDrag drag({program}, c.operation);
    MRESULT answer = box->wpDragOver(0, drag.Info());
    EXPECT_EQ(answer & 0xFFFF, c.answer);
    if ((answer & 0xFFFF) == DOR_DROP)
      EXPECT_EQ(box->wpDrop(0, drag.Info(), DrgQueryDragitemPtr(drag.Info(), 0)), RC_DROP_DROPCOMPLETE);
    std::vector<HOBJECT> inBox = ReadFolderContent(box->wpQueryHandle());
    if (c.className) {
      ASSERT_EQ(inBox.size(), 1u);
      EXPECT_STREQ(WakeObject(inBox[0])->somGetClassName(), c.className);
    } else {
      EXPECT_TRUE(inBox.empty());
    }
    EXPECT_EQ(Holds(ReadFolderContent(desktop->wpQueryHandle()), handle), c.originalStays);
    for (HOBJECT object : inBox) WinDestroyObject(object);
    if (c.originalStays) WinDestroyObject(handle);
  }
}

TEST_F(ObjectMovesTest, AFolderRefusesItselfForeignItemsAndDropsWhenMarkedSo) {
  ObjectDrag self({box});
  EXPECT_EQ(box->wpDragOver(0, self.Info()) & 0xFFFF, DOR_NODROP);
  ObjectDrag into({box});
  EXPECT_EQ(crate->wpDragOver(0, into.Info()) & 0xFFFF, DOR_DROP);
  ObjectDrag foreign({box});
  foreign.AddForeignItem("<DRM_OS2FILE,DRF_TEXT>");
  EXPECT_EQ(crate->wpDragOver(0, foreign.Info()) & 0xFFFF, DOR_NEVERDROP);
  ASSERT_TRUE(WinSetObjectData(crate->wpQueryHandle(), "NODROPON=YES;"));
  auto* closed = Folder(crate->wpQueryHandle());
  ObjectDrag refused({box});
  EXPECT_EQ(closed->wpDragOver(0, refused.Info()) & 0xFFFF, DOR_NEVERDROP);
  EXPECT_EQ(closed->wpDrop(0, refused.Info(), nullptr), RC_DROP_ERROR);
}

}  // namespace
}  // namespace os2::wps::test
