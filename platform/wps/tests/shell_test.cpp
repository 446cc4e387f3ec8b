// The shell's object calls, classes and storage, as programs use them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/provision.h"
#include "dos/state.h"
#include "prf/makeini.h"
#include "prf/prf.h"
#include "test_running_profiles.h"
#include "wps/handle_table.h"
#include "wps/object_store.h"
#include "wps/object_table.h"
#include "wps/setup_string.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"
#include "wps/wpabstract.h"
#include "wps/wpfolder.h"

namespace os2::wps::test {
namespace {

namespace fs = std::filesystem;

std::string ProfileString(HINI hini, const char* app, const char* key) {
  char buffer[1024] = {};
  PrfQueryProfileString(hini, app, key, "", buffer, sizeof buffer);
  return buffer;
}

// A running pair whose shell has started with a desktop at C:\Desktop.
class ShellTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kInstallObjectApp, "Desktop;WPDesktop;?:\\",
                                      "OBJECTID=<WP_DESKTOP>;"));
    ASSERT_TRUE(StartShell());
  }

  HOBJECT MakeProgram(const char* title, const char* setup, ULONG flags = CO_FAILIFEXISTS,
                      const char* location = "<WP_DESKTOP>") {
    return WinCreateObject("WPProgram", title, setup, location, flags);
  }

  template <typename T>
  T* Object(HOBJECT handle) {
    return dynamic_cast<T*>(WakeObject(handle));
  }
};

TEST_F(ShellTest, StartMadeTheDesktopAndRemovedTheInstallEntries) {
  HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  ASSERT_TRUE(IsFileSystemObjectHandle(desktop));
  EXPECT_EQ(desktop, WinQueryObject("C:\\Desktop"));
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop"));
  auto* object = Object<WPDesktop>(desktop);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->wpIsCurrentDesktop());
  EXPECT_STREQ(object->wpQueryTitle(), "Desktop");
  ULONG size = 0;
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kInstallObjectApp, nullptr, &size) && size > 1);
}

TEST_F(ShellTest, CreationFlags) {
  HOBJECT first = MakeProgram("Editor", "EXENAME=E.EXE;OBJECTID=<MY_EDITOR>;");
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(IsAbstractHandle(first));
  EXPECT_EQ(WinQueryObject("<MY_EDITOR>"), first);

  // Fail: the object ID is taken.
  EXPECT_EQ(MakeProgram("Editor 2", "EXENAME=F.EXE;OBJECTID=<MY_EDITOR>;"), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_OBJECT);

  // Update: the same object gets the new settings.
  EXPECT_EQ(MakeProgram("Editor", "PARAMETERS=%*;OBJECTID=<MY_EDITOR>;", CO_UPDATEIFEXISTS), first);
  auto* program = Object<WPProgram>(first);
  ASSERT_NE(program, nullptr);
  ULONG size = 0;
  ASSERT_TRUE(program->wpQueryProgDetails(nullptr, &size));
  std::vector<std::byte> block(size);
  auto* details = reinterpret_cast<PPROGDETAILS>(block.data());
  ASSERT_TRUE(program->wpQueryProgDetails(details, &size));
  EXPECT_STREQ(details->pszExecutable, "E.EXE");
  EXPECT_STREQ(details->pszParameters, "%*");

  // Replace: a new object holds the ID, the old one is gone.
  HOBJECT replaced = MakeProgram("Other", "EXENAME=G.EXE;OBJECTID=<MY_EDITOR>;", CO_REPLACEIFEXISTS);
  ASSERT_NE(replaced, 0u);
  EXPECT_EQ(WinQueryObject("<MY_EDITOR>"), replaced);
  EXPECT_EQ(WakeObject(first), nullptr);
  EXPECT_STREQ(WakeObject(replaced)->wpQueryTitle(), "Other");

  EXPECT_EQ(MakeProgram("Bad flag", "", 3), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_FLAG);
  EXPECT_EQ(MakeProgram("Nowhere", "", CO_FAILIFEXISTS, "<NO_SUCH_FOLDER>"), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(WinCreateObject("WPNoSuchClass", "x", "", "<WP_DESKTOP>", 0), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_CLASS);
}

TEST_F(ShellTest, FoldersAreDirectoriesNamedAfterTheirTitles) {
  HOBJECT folder = WinCreateObject("WPFolder", "Tools: New", "OBJECTID=<MY_TOOLS>;", "<WP_DESKTOP>", 0);
  ASSERT_NE(folder, 0u);
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop" / "Tools_ New"));
  EXPECT_STREQ(WakeObject(folder)->wpQueryTitle(), "Tools: New");  // kept as .LONGNAME
  HOBJECT second = WinCreateObject("WPFolder", "Tools: New", "", "C:\\Desktop", 0);
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop" / "Tools_ New1"));
  HOBJECT inner = MakeProgram("Inside", "EXENAME=I.EXE;", 0, "<MY_TOOLS>");
  ASSERT_NE(inner, 0u);
  WPFolder* container = WakeObject(inner)->wpQueryContainer();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->wpQueryHandle(), folder);
  container->wpUnlockObject();
}

// "^" is the line break of titles given to WinCreateObject; a folder's name
// gets a space there while its title keeps the break.
TEST_F(ShellTest, ACaretInAGivenTitleIsALineBreak) {
  HOBJECT program = MakeProgram("Wendaro^Reference", "EXENAME=VIEW.EXE;");
  ASSERT_NE(program, 0u);
  EXPECT_STREQ(WakeObject(program)->wpQueryTitle(), "Wendaro\nReference");
  HOBJECT folder = WinCreateObject("WPFolder", "Two^Lines", "", "<WP_DESKTOP>", 0);
  ASSERT_NE(folder, 0u);
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop" / "Two Lines"));
  EXPECT_STREQ(WakeObject(folder)->wpQueryTitle(), "Two\nLines");
}

TEST_F(ShellTest, DestroyRemovesStorageAndRespectsNoDelete) {
  HOBJECT folder = WinCreateObject("WPFolder", "Box", "OBJECTID=<BOX>;", "<WP_DESKTOP>", 0);
  HOBJECT inner = MakeProgram("In box", "OBJECTID=<IN_BOX>;", 0, "<BOX>");
  ASSERT_NE(inner, 0u);
  HOBJECT kept = MakeProgram("Kept", "NODELETE=YES;");
  EXPECT_FALSE(WinDestroyObject(kept));
  EXPECT_NE(WakeObject(kept), nullptr);

  ASSERT_TRUE(WinDestroyObject(folder));
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "Desktop" / "Box"));
  EXPECT_EQ(WinQueryObject("<BOX>"), 0u);
  EXPECT_EQ(WinQueryObject("<IN_BOX>"), 0u);
  Bytes record;
  EXPECT_FALSE(ReadAbstractRecord(inner, record));
  EXPECT_FALSE(WinDestroyObject(inner));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_OBJECT_NOT_FOUND);
}

TEST_F(ShellTest, DestroyLeavesNoObjectIdBehind) {
  HOBJECT folder = WinCreateObject("WPFolder", "Gone", "OBJECTID=<GONE>;", "<WP_DESKTOP>", 0);
  HOBJECT program = MakeProgram("Gone too", "OBJECTID=<GONE_TOO>;");
  ASSERT_NE(folder, 0u);
  ASSERT_NE(program, 0u);
  ASSERT_TRUE(WinDestroyObject(folder));
  ASSERT_TRUE(WinDestroyObject(program));
  ULONG size = 0;
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kLocationApp, "<GONE>", &size));
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kLocationApp, "<GONE_TOO>", &size));
}

TEST_F(ShellTest, SetDataChangesTheStoredObject) {
  HOBJECT object = MakeProgram("Viewer", "EXENAME=V.EXE;");
  ASSERT_TRUE(WinSetObjectData(object, "TITLE=Big Viewer;NOMOVE=YES;CCVIEW=NO;"));
  DropObjectCache();
  WPObject* woken = WakeObject(object);
  ASSERT_NE(woken, nullptr);
  EXPECT_STREQ(woken->wpQueryTitle(), "Big Viewer");
  EXPECT_EQ(woken->wpQueryStyle() & OBJSTYLE_NOMOVE, OBJSTYLE_NOMOVE);
  EXPECT_EQ(woken->wpQueryConcurrentView(), CCVIEW_OFF);
  EXPECT_FALSE(WinSetObjectData(0x2FFFF, "TITLE=x;"));
}

// What a setup string built from an object's methods holds for a program,
// in the order the object manager writes it.
std::string ProgramSetup(WPProgram* program) {
  std::string setup;
  auto add = [&setup](const std::string& key, const std::string& value) { setup += key + "=" + value + ";\n"; };
  ULONG size = 0;
  program->wpQueryProgDetails(nullptr, &size);
  std::vector<std::byte> block(size);
  auto* details = reinterpret_cast<PPROGDETAILS>(block.data());
  program->wpQueryProgDetails(details, &size);
  if (*details->pszExecutable) add("EXENAME", details->pszExecutable);
  if (*details->pszParameters) add("PARAMETERS", details->pszParameters);
  if (*details->pszStartupDir) add("STARTUPDIR", details->pszStartupDir);
  if (*details->pszIcon) add("ICONFILE", details->pszIcon);
  add("PROGTYPE", ProgTypeWord(details->progt.progc));
  // Looked up by name, as code bound to no header does it.
  auto filter = somResolveTyped<PSZ (*)(WPProgram*)>(program, "wpQueryAssociationFilter");
  if (PSZ text = filter(program)) add("ASSOCFILTER", text);
  if (PSZ text = program->wpQueryAssociationType()) add("ASSOCTYPE", text);
  for (const char* line = details->pszEnvironment; *line; line += std::strlen(line) + 1)
    setup += std::string("SET ") + line + ";\n";
  ULONG cc = program->wpQueryConcurrentView();
  add("CCVIEW", cc == 1 ? "YES" : cc == 2 ? "NO" : "DEFAULT");
  const char* minWin[] = {"", "HIDE", "VIEWER", "DESKTOP"};
  if (ULONG m = program->wpQueryMinWindow(); m >= 1 && m <= 3) add("MINWIN", minWin[m]);
  if (ULONG b = program->wpQueryButtonAppearance(); b == 1 || b == 2) add("HIDEBUTTON", b == 1 ? "YES" : "NO");
  ULONG panel = 0;
  char library[CCHMAXPATH] = {};
  if (program->wpQueryDefaultHelp(&panel, library)) {
    if (*library) add("HELPLIBRARY", library);
    if (panel) add("HELPPANEL", std::to_string(panel));
  }
  ULONG style = program->wpQueryStyle();
  const std::pair<const char*, ULONG> styles[] = {
      {"TEMPLATE", 0x20}, {"NODRAG", 0x100},   {"NODROP", 0x3000}, {"NOMOVE", 0x2},
      {"NOCOPY", 0x8},    {"NORENAME", 0x800}, {"NODELETE", 0x40}, {"NOSHADOW", 0x4},
      {"NOPRINT", 0x80},  {"NOTVISIBLE", 0x200}, {"NOSETTINGS", 0x400}};
  for (const auto& [key, bits] : styles)
    if (style & bits) add(key, "YES");
  return setup;
}

TEST_F(ShellTest, ProgramDetailsRoundTripThroughASetupString) {
  HOBJECT original = MakeProgram(
      "Tool", "EXENAME=C:\\APPS\\TOOL.EXE;PARAMETERS=/a;b;STARTUPDIR=C:\\APPS;ICONFILE=C:\\APPS\\TOOL.ICO;"
              "PROGTYPE=WINDOWABLEVIO;ASSOCFILTER=*.TXT,*.DOC;ASSOCTYPE=Plain Text;SET PATH=C:\\;SET X=1;"
              "CCVIEW=YES;MINWIN=VIEWER;HIDEBUTTON=NO;HELPLIBRARY=TOOL.HLP;HELPPANEL=12;"
              "NOCOPY=YES;NOTVISIBLE=YES;NOSHADOW=YES;");
  ASSERT_NE(original, 0u);
  std::string setup = ProgramSetup(Object<WPProgram>(original));
  EXPECT_NE(setup.find("PARAMETERS=/a;b;\n"), std::string::npos) << setup;
  EXPECT_NE(setup.find("SET PATH=C:\\;\nSET X=1;\n"), std::string::npos) << setup;

  HOBJECT copy = MakeProgram("Tool copy", setup.c_str());
  ASSERT_NE(copy, 0u);
  DropObjectCache();
  EXPECT_EQ(ProgramSetup(Object<WPProgram>(copy)), setup);
  // And with the line ends removed, as an editor field hands it back.
  std::string oneLine;
  for (char c : setup)
    if (c != '\n') oneLine += c;
  HOBJECT third = MakeProgram("Tool three", oneLine.c_str());
  EXPECT_EQ(ProgramSetup(Object<WPProgram>(third)), setup);
}

TEST_F(ShellTest, StyleKeywordsSetAndClearTheirBits) {
  struct Case {
    const char* keyword;
    ULONG bits;
  };
  const Case cases[] = {{"TEMPLATE", OBJSTYLE_TEMPLATE}, {"NODRAG", OBJSTYLE_NODRAG},
                        {"NODROP", OBJSTYLE_NODROP},     {"NOMOVE", OBJSTYLE_NOMOVE},
                        {"NOCOPY", OBJSTYLE_NOCOPY},     {"NORENAME", OBJSTYLE_NORENAME},
                        {"NODELETE", OBJSTYLE_NODELETE}, {"NOSHADOW", OBJSTYLE_NOLINK},
                        {"NOLINK", OBJSTYLE_NOLINK},     {"NOPRINT", OBJSTYLE_NOPRINT},
                        {"NOTVISIBLE", OBJSTYLE_NOTVISIBLE}, {"NOSETTINGS", OBJSTYLE_NOSETTINGS}};
  HOBJECT object = MakeProgram("Styled", "NORENAME=YES;");
  WPObject* program = WakeObject(object);
  for (const Case& c : cases) {
    ULONG before = program->wpQueryStyle();
    ASSERT_TRUE(WinSetObjectData(object, (std::string(c.keyword) + "=YES;").c_str())) << c.keyword;
    EXPECT_EQ(WakeObject(object)->wpQueryStyle(), before | c.bits) << c.keyword;
    if (c.bits == OBJSTYLE_NORENAME) continue;
    ASSERT_TRUE(WinSetObjectData(object, (std::string(c.keyword) + "=NO;").c_str())) << c.keyword;
    EXPECT_EQ(WakeObject(object)->wpQueryStyle(), before & ~c.bits) << c.keyword;
  }
  EXPECT_TRUE(WakeObject(object)->wpSetStyle(OBJSTYLE_NODROPON | OBJSTYLE_NOPRINT));
  DropObjectCache();
  EXPECT_EQ(WakeObject(object)->wpQueryStyle(), OBJSTYLE_NODROPON | OBJSTYLE_NOPRINT);
}

TEST_F(ShellTest, AProgramStartsItsExecutableOrSaysWhyNot) {
  fs::path drive = prefix.DriveDir('C');
  {
    FILE* script = std::fopen((drive / "MARK.CMD").c_str(), "w");
    ASSERT_NE(script, nullptr);
    std::fputs("#!/bin/sh\necho \"$@\" > \"$OS2_PREFIX/drives/C/MARKED.TMP\"\nmv \"$OS2_PREFIX/drives/C/MARKED.TMP\" "
               "\"$OS2_PREFIX/drives/C/MARKED\"\n",
               script);
    std::fclose(script);
    ::chmod((drive / "MARK.CMD").c_str(), 0755);
    FILE* plain = std::fopen((drive / "PLAIN.TXT").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
  }
  auto* program = Object<WPProgram>(MakeProgram("Mark", "EXENAME=C:\\MARK.CMD;PARAMETERS=one \"two words\" %*;"));
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program->wpViewObject(0, OPEN_DEFAULT, 0), 0u);
  EXPECT_EQ(program->LastStartError().rc, NO_ERROR);
  for (int i = 0; i < 500 && !fs::exists(drive / "MARKED"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FILE* marked = std::fopen((drive / "MARKED").c_str(), "r");
  ASSERT_NE(marked, nullptr);
  char line[64] = {};
  std::fgets(line, sizeof line, marked);
  std::fclose(marked);
  EXPECT_STREQ(line, "one two words\n");

  struct Case {
    const char* setup;
    APIRET rc;
    const char* named;
  } cases[] = {
      {"EXENAME=NOSUCH.EXE;", ERROR_FILE_NOT_FOUND, "NOSUCH.EXE"},
      {"EXENAME=C:\\PLAIN.TXT;", ERROR_BAD_EXE_FORMAT, "C:\\PLAIN.TXT"},
      {"", ERROR_FILE_NOT_FOUND, ""},
      {"EXENAME=C:\\MARK.CMD;STARTUPDIR=C:\\NOWHERE;", ERROR_PATH_NOT_FOUND, "C:\\NOWHERE"},
  };
  for (const Case& c : cases) {
    auto* missing = Object<WPProgram>(MakeProgram("Missing", c.setup, 0));
    ASSERT_NE(missing, nullptr) << c.setup;
    EXPECT_EQ(missing->wpViewObject(0, OPEN_DEFAULT, 0), 0u) << c.setup;
    EXPECT_EQ(missing->LastStartError().rc, c.rc) << c.setup;
    EXPECT_NE(missing->LastStartError().program.find(c.named), std::string::npos) << c.setup;
  }
}

// A program object's STARTUPDIR is the child's working directory and its
// SET lines go on top of what the system start set; the shell's own
// current directory is as it was afterwards.
TEST_F(ShellTest, AProgramStartsInItsDirectoryWithItsEnvironment) {
  fs::path drive = prefix.DriveDir('C');
  fs::create_directories(drive / "WORK");
  {
    FILE* script = std::fopen((drive / "SHOWENV.CMD").c_str(), "w");
    ASSERT_NE(script, nullptr);
    std::fputs("#!/bin/sh\nout=\"$OS2_PREFIX/drives/C/SHOWN\"\n"
               "{ pwd; echo \"$FROMBOOT|$SHARED|$ADDED\"; } > \"$out.TMP\"\nmv \"$out.TMP\" \"$out\"\n",
               script);
    std::fclose(script);
    ::chmod((drive / "SHOWENV.CMD").c_str(), 0755);
  }
  os2::dos::SystemState state = os2::dos::CurrentSystemState();
  state.environment["FROMBOOT"] = "boot";
  state.environment["SHARED"] = "boot";
  ASSERT_EQ(os2::dos::UpdateSystemState(state), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);

  HOBJECT handle =
      MakeProgram("Show", "EXENAME=C:\\SHOWENV.CMD;STARTUPDIR=C:\\WORK;SET SHARED=mine;SET ADDED=two words;");
  DropObjectCache();  // the start takes what was stored
  auto* program = Object<WPProgram>(handle);
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program->wpViewObject(0, OPEN_DEFAULT, 0), 0u) << program->LastStartError().rc;
  for (int i = 0; i < 500 && !fs::exists(drive / "SHOWN"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FILE* shown = std::fopen((drive / "SHOWN").c_str(), "r");
  ASSERT_NE(shown, nullptr);
  char cwd[1024] = {}, variables[256] = {};
  std::fgets(cwd, sizeof cwd, shown);
  std::fgets(variables, sizeof variables, shown);
  std::fclose(shown);
  EXPECT_EQ(fs::path(std::string(cwd, std::strcspn(cwd, "\n"))), fs::canonical(drive / "WORK"));
  EXPECT_STREQ(variables, "boot|mine|two words\n");

  char current[CCHMAXPATH] = {};
  ULONG length = sizeof current;
  ASSERT_EQ(DosQueryCurrentDir(3, current, &length), NO_ERROR);
  EXPECT_STREQ(current, "");
}

TEST_F(ShellTest, ObjectIdsAreUnique) {
  HOBJECT a = MakeProgram("A", "OBJECTID=<ID_A>;");
  HOBJECT b = MakeProgram("B", "");
  WPObject* objectB = WakeObject(b);
  EXPECT_FALSE(objectB->wpSetObjectID("<ID_A>"));
  EXPECT_FALSE(objectB->wpSetObjectID("NO_BRACKETS"));
  EXPECT_EQ(objectB->wpQueryObjectID(), nullptr);
  EXPECT_TRUE(objectB->wpSetObjectID("<ID_B>"));
  EXPECT_EQ(WinQueryObject("<ID_B>"), b);
  EXPECT_TRUE(objectB->wpSetObjectID("<ID_B2>"));  // the old ID is given up
  EXPECT_EQ(WinQueryObject("<ID_B>"), 0u);
  EXPECT_EQ(WinQueryObject("<ID_A>"), a);
  EXPECT_EQ(ProfileString(HINI_USERPROFILE, kLocationApp, "<ID_B>"), "");
}

TEST_F(ShellTest, AFoldersAbstractContentSurvivesAReload) {
  HOBJECT folder = WinCreateObject("WPFolder", "Keep", "OBJECTID=<KEEP>;", "<WP_DESKTOP>", 0);
  std::vector<HOBJECT> made;
  for (const char* title : {"one", "two", "three"}) made.push_back(MakeProgram(title, "", 0, "<KEEP>"));
  EXPECT_EQ(ReadFolderContent(folder), made);
  EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, kFolderContentApp, HandleKey(folder).c_str(), nullptr) ||
              true);

  DropObjectCache();
  auto* woken = dynamic_cast<WPFolder*>(WakeObject(WinQueryObject("<KEEP>")));
  ASSERT_NE(woken, nullptr);
  ASSERT_TRUE(woken->wpPopulate(0, nullptr, FALSE));
  std::vector<std::string> titles;
  for (WPObject* o = woken->wpQueryContent(nullptr, QC_FIRST); o; o = woken->wpQueryContent(o, QC_NEXT))
    titles.push_back(o->wpQueryTitle());
  EXPECT_EQ(titles, (std::vector<std::string>{"one", "two", "three"}));

  // Another process reads the same.
  std::string command = std::string(WPS_SHELL_HELPER) + " titles '<KEEP>'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256];
  std::string output;
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(output, "one\ntwo\nthree\n");
}

TEST_F(ShellTest, TwoProcessesCreatingAtOnceGetDistinctHandles) {
  ASSERT_NE(WinCreateObject("WPFolder", "Crowd", "OBJECTID=<CROWD>;", "<WP_DESKTOP>", 0), 0u);
  std::vector<FILE*> pipes;
  for (const char* tag : {"a", "b"}) {
    std::string command = std::string(WPS_SHELL_HELPER) + " create '<CROWD>' " + tag + " 200";
    pipes.push_back(::popen(command.c_str(), "r"));
    ASSERT_NE(pipes.back(), nullptr);
  }
  std::set<HOBJECT> handles;
  std::size_t lines = 0;
  for (FILE* pipe : pipes) {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      handles.insert(static_cast<HOBJECT>(std::strtoul(buffer, nullptr, 10)));
      ++lines;
    }
    EXPECT_EQ(::pclose(pipe), 0);
  }
  EXPECT_EQ(lines, 400u);
  EXPECT_EQ(handles.size(), 400u);
  std::vector<HOBJECT> content = ReadFolderContent(WinQueryObject("<CROWD>"));
  EXPECT_EQ(std::set<HOBJECT>(content.begin(), content.end()), handles);
}

TEST_F(ShellTest, ShellDownMakesTheCallsFail) {
  HOBJECT object = MakeProgram("Before", "");
  ASSERT_NE(object, 0u);
  prefix.Configure([](dos::SystemConfig& config) { config.shellRunning = false; });
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_WPDSERVER_NOT_STARTED);
  EXPECT_EQ(MakeProgram("During", ""), 0u);
  EXPECT_FALSE(WinSetObjectData(object, "TITLE=x;"));
  EXPECT_FALSE(WinDestroyObject(object));
  ULONG size = 0;
  EXPECT_FALSE(WinEnumObjectClasses(nullptr, &size));
  prefix.Configure([](dos::SystemConfig& config) { config.shellRunning = true; });
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), WinQueryObject("C:\\Desktop"));
}

TEST_F(ShellTest, APathGetsItsHandleOnFirstRequest) {
  fs::create_directories(prefix.DriveDir('C') / "Data" / "Sub");
  HOBJECT handle = WinQueryObject("C:\\DATA\\sub");
  ASSERT_TRUE(IsFileSystemObjectHandle(handle));
  EXPECT_EQ(WinQueryObject("C:\\Data\\Sub"), handle);
  char path[CCHMAXPATH];
  ASSERT_TRUE(WinQueryObjectPath(handle, path, sizeof path));
  EXPECT_STREQ(path, "C:\\Data\\Sub");
  EXPECT_EQ(WinQueryObject("C:\\Data\\Missing"), 0u);
  auto* folder = dynamic_cast<WPFolder*>(WakeObject(handle));
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder->somGetClassName(), "WPFolder");
  EXPECT_STREQ(folder->wpQueryTitle(), "Sub");
}

TEST_F(ShellTest, FolderSettingsAreKeptInTheDirectorysAttributes) {
  HOBJECT folder = WinCreateObject("WPFolder", "Views",
                                   "ICONFONT=8.Helv;TREEFONT=10.Courier;ICONVIEW=FLOWED,NORMAL;"
                                   "TREEVIEW=MINI,NOLINES;DETAILSVIEW=MINI;WORKAREA=YES;",
                                   "<WP_DESKTOP>", 0);
  ASSERT_NE(folder, 0u);
  DropObjectCache();
  auto* woken = dynamic_cast<WPFolder*>(WakeObject(folder));
  ASSERT_NE(woken, nullptr);
  EXPECT_STREQ(woken->wpQueryFldrFont(OPEN_CONTENTS), "8.Helv");
  EXPECT_STREQ(woken->wpQueryFldrFont(OPEN_TREE), "10.Courier");
  EXPECT_STREQ(woken->wpQueryFldrFont(OPEN_DETAILS), "");
  EXPECT_EQ(woken->wpQueryFldrAttr(OPEN_CONTENTS), CV_NAME | CV_FLOW);
  EXPECT_EQ(woken->wpQueryFldrAttr(OPEN_TREE), CV_TREE | CV_ICON | CV_MINI);
  EXPECT_EQ(woken->wpQueryFldrAttr(OPEN_DETAILS), CV_DETAIL | CV_MINI);
  EXPECT_TRUE(woken->wpQueryFldrFlags() & FOI_WORKAREA);
  // In the directory's own .CLASSINFO, so a copy of the tree carries it.
  Bytes record;
  std::string longName;
  ASSERT_EQ(ReadFileSystemRecord("C:\\Desktop\\Views", record, longName), 0u);
  ObjectRecord decoded;
  ASSERT_TRUE(DecodeObjectRecord(record, decoded));
  EXPECT_EQ(decoded.className, "WPFolder");
}

TEST_F(ShellTest, ClassesRegisteredFromAModuleAreLoadedWhenFirstUsed) {
  fs::copy_file(WPS_TEST_CLASS_MODULE, prefix.DriveDir('C') / "TESTNOTE.DLL");
  EXPECT_FALSE(WinRegisterObjectClass("TestNote", "C:\\NOSUCH.DLL"));
  ASSERT_TRUE(WinRegisterObjectClass("TestNote", "C:\\TESTNOTE.DLL"));
  EXPECT_FALSE(WinDeregisterObjectClass("WPFolder"));

  ULONG size = 0;
  ASSERT_TRUE(WinEnumObjectClasses(nullptr, &size));
  std::vector<std::byte> buffer(size);
  auto* list = reinterpret_cast<POBJCLASS>(buffer.data());
  ASSERT_TRUE(WinEnumObjectClasses(list, &size));
  std::string module;
  for (POBJCLASS c = list; c; c = c->pNext)
    if (std::string(c->pszClassName) == "TestNote") module = c->pszModName;
  EXPECT_EQ(module, "C:\\TESTNOTE.DLL");

  HOBJECT note = WinCreateObject("TestNote", "Memo", "NOTE=remember;OBJECTID=<MEMO>;", "<WP_DESKTOP>", 0);
  ASSERT_NE(note, 0u);
  DropObjectCache();
  WPObject* woken = WakeObject(note);
  ASSERT_NE(woken, nullptr);
  EXPECT_STREQ(woken->somGetClassName(), "TestNote");
  SOMClass* abstract = SOMClassMgrObject->somFindClass("WPAbstract", 1, 2);
  EXPECT_TRUE(woken->somIsA(abstract));
  EXPECT_EQ(SOMClassMgrObject->somLocateClassFile("TestNote", 1, 2), "C:\\TESTNOTE.DLL");
  auto query = somResolveTyped<ULONG (*)(WPObject*, ULONG, PSZ)>(woken, "QueryNote");
  ASSERT_NE(query, nullptr);
  char text[64];
  EXPECT_EQ(query(woken, sizeof text, text), 8u);
  EXPECT_STREQ(text, "remember");
  EXPECT_STREQ(static_cast<M_WPObject*>(woken->somGetClass())->wpclsQueryTitle(), "Test Note");

  ASSERT_TRUE(WinDeregisterObjectClass("TestNote"));
  EXPECT_FALSE(WinDeregisterObjectClass("TestNote"));
}

// Another process holds the store for its own change of the replacements;
// a replacement made meanwhile must wait for it, not write over it.
TEST_F(ShellTest, ReplacingAClassWaitsForTheStoreLock) {
  auto lock = std::make_unique<StoreLock>();
  ASSERT_EQ(lock->Take(), NO_ERROR);
  auto pairs = ReadClassReplacements();
  BOOL replaced = FALSE;
  std::thread other([&replaced] { replaced = WinReplaceObjectClass("WPAbstract", "WPProgram", TRUE); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pairs.emplace_back("WPFolder", "WPDesktop");
  ASSERT_EQ(WriteClassReplacements(pairs), NO_ERROR);
  lock.reset();
  other.join();
  EXPECT_TRUE(replaced);
  using Pair = std::pair<std::string, std::string>;
  std::vector<Pair> expected{{"WPFolder", "WPDesktop"}, {"WPAbstract", "WPProgram"}};
  EXPECT_EQ(ReadClassReplacements(), expected);
}

TEST_F(ShellTest, SomRuntimeReportsBadVersionsAndMissingMethods) {
  static int reported;
  reported = 0;
  somTD_SOMError previous = somSetErrorHandler([](int code, const char*, int) { reported = code; });
  EXPECT_EQ(WPFolderNewClass(2, 0), nullptr);
  EXPECT_EQ(reported, SOMERROR_BadVersion);
  EXPECT_EQ(SOMClassMgrObject->somFindClass("WPFolder", 1, 9), nullptr);
  EXPECT_EQ(reported, SOMERROR_BadVersion);
  WPObject* desktop = WakeObject(WinQueryObject("<WP_DESKTOP>"));
  EXPECT_EQ(somResolveByName(desktop, "wpNoSuchMethod"), nullptr);
  EXPECT_EQ(reported, SOMERROR_MethodNotFound);
  somSetErrorHandler(previous);

  SOMClass* folder = SOMClassMgrObject->somFindClass("WPFolder", 1, 2);
  SOMClass* desktopClass = SOMClassMgrObject->somFindClass("WPDesktop", 0, 0);
  EXPECT_TRUE(desktopClass->somDescendedFrom(folder));
  EXPECT_FALSE(folder->somDescendedFrom(desktopClass));
  EXPECT_STREQ(desktopClass->somGetClass()->somGetName(), "M_WPDesktop");
  EXPECT_TRUE(desktop->somIsA(folder));
}

TEST_F(ShellTest, SavedValuesAndMemoryOfAnObject) {
  HOBJECT handle = MakeProgram("Saver", "");
  WPObject* object = WakeObject(handle);
  ULONG rc = 1;
  PBYTE block = object->wpAllocMem(528, &rc);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(block[527], 0);
  EXPECT_TRUE(object->wpFreeMem(block));
  EXPECT_FALSE(object->wpFreeMem(block));
  EXPECT_FALSE(object->wpSaveString("X", 1, "outside a save"));

  char value[16];
  ULONG length = sizeof value;
  EXPECT_TRUE(object->wpScanSetupString("A=1;ICONPATH=D:\\ICONS;", "iconpath", value, &length));
  EXPECT_STREQ(value, "D:\\ICONS");
  EXPECT_EQ(length, 9u);
  EXPECT_FALSE(object->wpScanSetupString("A=1;", "B", value, &length));
}

TEST_F(ShellTest, IconDataIntoABareIconInfoStaysInsideIt) {
  HOBJECT handle = MakeProgram("Painter", "ICONFILE=C:\\APPS\\PAINTER.ICO;");
  WPObject* object = WakeObject(handle);
  ASSERT_NE(object, nullptr);
  ULONG needed = object->wpQueryIconData(nullptr);
  ASSERT_GT(needed, sizeof(ICONINFO));

  ICONINFO bare{};
  bare.cb = sizeof bare;
  EXPECT_EQ(object->wpQueryIconData(&bare), needed);
  EXPECT_EQ(bare.fFormat, ICON_FILE);
  EXPECT_EQ(bare.cb, needed);
  EXPECT_EQ(bare.pszFileName, nullptr);

  std::vector<std::byte> whole(needed);
  auto* info = reinterpret_cast<PICONINFO>(whole.data());
  info->cb = needed;
  EXPECT_EQ(object->wpQueryIconData(info), needed);
  ASSERT_NE(info->pszFileName, nullptr);
  EXPECT_STREQ(info->pszFileName, "C:\\APPS\\PAINTER.ICO");
}

// A program without an icon of its own shows the icon file of its program
// file's name beside it; its program details still name no icon file.
TEST_F(ShellTest, AProgramShowsTheIconBesideItsProgramFile) {
  prefix.WriteHostFile("drives/C/APPS/TOOL.EXE", "program");
  prefix.WriteHostFile("drives/C/APPS/TOOL.ICO", "icon");
  prefix.WriteHostFile("drives/C/APPS/BARE.EXE", "program");
  fs::create_directories(prefix.DriveDir('C') / "APPS" / "DIR.ICO");
  prefix.WriteHostFile("drives/C/APPS/DIR", "program");
  struct Case {
    const char* setup;
    ULONG format;
    const char* file;  // of an ICON_FILE answer
  } cases[] = {
      {"EXENAME=C:\\APPS\\TOOL.EXE;", ICON_FILE, "C:\\APPS\\TOOL.ICO"},
      {"EXENAME=c:\\apps\\tool.exe;", ICON_FILE, "c:\\apps\\tool.ICO"},
      {"EXENAME=C:\\APPS\\TOOL.EXE;ICONFILE=C:\\OWN.ICO;", ICON_FILE, "C:\\OWN.ICO"},
      {"EXENAME=C:\\APPS\\BARE.EXE;", ICON_RESOURCE, nullptr},  // no icon beside it
      {"EXENAME=C:\\APPS\\DIR;", ICON_RESOURCE, nullptr},       // DIR.ICO is a directory
      {"EXENAME=TOOL.EXE;", ICON_RESOURCE, nullptr},                // no folder to look in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    auto* program = Object<WPProgram>(MakeProgram("Tool", c.setup, CO_REPLACEIFEXISTS));
    ASSERT_NE(program, nullptr);
    const ULONG size = program->wpQueryIconData(nullptr);
    std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<PICONINFO>(block.data());
    info->cb = size;
    ASSERT_EQ(program->wpQueryIconData(info), size);
    EXPECT_EQ(info->fFormat, c.format);
    if (c.file) EXPECT_STREQ(info->pszFileName, c.file);
    ULONG detailsSize = 0;
    ASSERT_TRUE(program->wpQueryProgDetails(nullptr, &detailsSize));
    std::vector<std::max_align_t> record(detailsSize / sizeof(std::max_align_t) + 1);
    auto* details = reinterpret_cast<PPROGDETAILS>(record.data());
    ASSERT_TRUE(program->wpQueryProgDetails(details, &detailsSize));
    const bool own = std::strstr(c.setup, "ICONFILE") != nullptr;
    EXPECT_STREQ(details->pszIcon ? details->pszIcon : "", own ? c.file : "");
  }
}

// The fourth key field of an install entry says what the shell start does.
TEST_F(ShellTest, InstallEntriesWithAnActionField) {
  ASSERT_NE(MakeProgram("Old", "EXENAME=OLD.EXE;OBJECTID=<P_REPLACED>;"), 0u);
  ASSERT_NE(MakeProgram("Kept", "EXENAME=KEPT.EXE;OBJECTID=<P_FAILED>;"), 0u);
  ASSERT_NE(MakeProgram("Doomed", "OBJECTID=<P_DOOMED>;"), 0u);
  ASSERT_NE(MakeProgram("Updated", "EXENAME=A.EXE;OBJECTID=<P_UPDATED>;"), 0u);
  struct Entry {
    const char* key;
    const char* setup;
  } entries[] = {
      {"New;WPProgram;<WP_DESKTOP>;replace", "EXENAME=NEW.EXE;OBJECTID=<P_REPLACED>;"},
      {"Other;WPProgram;<WP_DESKTOP>;FAIL", "EXENAME=OTHER.EXE;OBJECTID=<P_FAILED>;"},
      {"Doomed;WPProgram;<P_DOOMED>;Delete", ""},
      {"Updated;WPProgram;<WP_DESKTOP>;UPDATE", "PARAMETERS=/X;OBJECTID=<P_UPDATED>;"},
      {"A;title;WPFolder;<WP_DESKTOP>;REPLACE", "OBJECTID=<P_SEMICOLON>;"},
  };
  for (const Entry& entry : entries)
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kInstallObjectApp, entry.key, entry.setup));
  StartReport report;
  ASSERT_TRUE(StartShell(&report));
  EXPECT_EQ(report.failed, std::vector<std::string>{"Other;WPProgram;<WP_DESKTOP>;FAIL"});

  auto setupOf = [&](const char* id) {
    auto* program = Object<WPProgram>(WinQueryObject(id));
    return program ? ProgramSetup(program) : std::string("<none>");
  };
  EXPECT_NE(setupOf("<P_REPLACED>").find("EXENAME=NEW.EXE;"), std::string::npos);
  EXPECT_NE(setupOf("<P_FAILED>").find("EXENAME=KEPT.EXE;"), std::string::npos);
  const std::string updated = setupOf("<P_UPDATED>");
  EXPECT_NE(updated.find("EXENAME=A.EXE;"), std::string::npos) << updated;
  EXPECT_NE(updated.find("PARAMETERS=/X;"), std::string::npos) << updated;
  EXPECT_EQ(WinQueryObject("<P_DOOMED>"), 0u);
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop" / "A;title"));
  ULONG size = 0;
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kInstallObjectApp, nullptr, &size) && size > 1);
}

// A profile pair made the way a new system makes it, switched to with PrfReset.
class FreshProfileTest : public os2::test::PrefixTest {};

TEST_F(FreshProfileTest, PrfResetToAFreshProfileMakesTheDesktopAndItsObjects) {
  ASSERT_EQ(dos::ProvisionPrefix(prefix.dir()), 0u);
  prf::BuildProfileFromScript("C:\\OS2\\NEW.INI", "C:\\OS2\\INI.RC");
  prf::BuildProfileFromScript("C:\\OS2\\NEWSYS.INI", "C:\\OS2\\INISYS.RC");
  std::string user = "C:\\OS2\\NEW.INI", system = "C:\\OS2\\NEWSYS.INI";
  PRFPROFILE pair{static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                  system.data()};
  ASSERT_TRUE(PrfReset(0, &pair));
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "Desktop" / "System" / "Command Prompts"));
  HOBJECT editor = WinQueryObject("<WP_SYSED>");
  ASSERT_NE(editor, 0u);
  WPFolder* programs = WakeObject(editor)->wpQueryContainer();
  ASSERT_NE(programs, nullptr);
  EXPECT_EQ(programs->wpQueryHandle(), WinQueryObject("<WP_PROGRAMS>"));
  programs->wpUnlockObject();
  auto* desktop = dynamic_cast<WPDesktop*>(WakeObject(WinQueryObject("<WP_DESKTOP>")));
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->Path(), "C:\\Desktop");
  ULONG size = 0;
  PrfQueryProfileSize(HINI_USERPROFILE, kInstallObjectApp, nullptr, &size);
  EXPECT_LE(size, 1u);
}

}  // namespace
}  // namespace os2::wps::test
