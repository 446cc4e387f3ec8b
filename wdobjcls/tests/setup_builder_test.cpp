// Setup strings rebuilt from live objects, compared whole: the order and
// the form of every setting matter, since they are written into object
// make files and applied again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "manager_fixture.h"
#include "wdobjcls/manager_calls.h"
#include "wdobjcls/setup_builder.h"

namespace wdobjcls::test {
namespace {

// Builds the setup text of live objects and compares it whole, so order and line form count as
// much as the values. Setup goes through ObjectSetupText, while some tests call QueryObjectSetup
// for its size and buffer protocol. The short form is what the dialog shows; the full form adds
// the styles, the ID and exported icon data. Full mode can also change things: it gives an ID to
// an object that has none and writes icon files, so the order of calls within a test matters.
class SetupBuilderTest : public ManagerTest {
 protected:
  std::string Setup(HOBJECT handle, bool full, WPObject* manager = nullptr) {
    return ObjectSetupText(Object(handle), manager, full ? TRUE : FALSE);
  }
};

TEST_F(SetupBuilderTest, ProgramWithEveryField) {
  HOBJECT program = Create("WPProgram", "Editor",
                           "EXENAME=C:\\OS2\\E.EXE;PARAMETERS=%*;STARTUPDIR=C:\\WORK;PROGTYPE=PM;"
                           "ASSOCFILTER=*.TXT,*.DOC;ASSOCTYPE=Plain Text;SET PATH=C:\\;SET X=1;"
                           "CCVIEW=YES;MINWIN=VIEWER;HIDEBUTTON=NO;HELPLIBRARY=E.HLP;HELPPANEL=12;"
                           "NOMOVE=YES;NODROPON=YES;OBJECTID=<MY_EDITOR>;");
  ASSERT_NE(program, 0u);
  // View and help settings follow the program's own part, whatever their place in the setup string
  // that created the object.
  const std::string viewsAndHelp = "CCVIEW=YES;\nMINWIN=VIEWER;\nHIDEBUTTON=NO;\nHELPLIBRARY=E.HLP;\nHELPPANEL=12;\n";
  const std::string programPart =
      "EXENAME=C:\\OS2\\E.EXE;\nPARAMETERS=%*;\nSTARTUPDIR=C:\\WORK;\nPROGTYPE=PM;\n"
      "ASSOCFILTER=*.TXT,*.DOC;\nASSOCTYPE=Plain Text;\nSET PATH=C:\\;\nSET X=1;\n";
  EXPECT_EQ(Setup(program, false), programPart + viewsAndHelp);
  // NODROPON=YES comes back as NODROP=YES: the text has one word for dropping, matching the single
  // check box in the dialog. Styles and ID come last, and only in full mode.
  EXPECT_EQ(Setup(program, true), programPart + viewsAndHelp + "NODROP=YES;\nNOMOVE=YES;\nOBJECTID=<MY_EDITOR>;\n");
}

TEST_F(SetupBuilderTest, SessionTypesAndIconFiles) {
  // The third case expects ICONFILE twice, once in front of everything and once after EXENAME
  // among the program settings. Both places belong to the expected form.
  struct Case {
    const char* setup;
    const char* expected;
  } cases[] = {
      {"EXENAME=A.EXE;", "EXENAME=A.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n"},
      {"EXENAME=A.EXE;PROGTYPE=WINDOWABLEVIO;", "EXENAME=A.EXE;\nPROGTYPE=WINDOWABLEVIO;\nCCVIEW=DEFAULT;\n"},
      {"EXENAME=A.EXE;ICONFILE=C:\\A.ICO;",
       "ICONFILE=C:\\A.ICO;\nEXENAME=A.EXE;\nICONFILE=C:\\A.ICO;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Titles P0, P1 and P2 keep the programs apart on the same desktop.
    std::string title = "P" + std::to_string(n++);
    HOBJECT program = Create("WPProgram", title.c_str(), c.setup);
    ASSERT_NE(program, 0u) << c.setup;
    EXPECT_EQ(Setup(program, false), c.expected) << c.setup;
  }
  // A session type without a word still gives PROGTYPE, empty.
  auto* program = Object<WPProgram>(Create("WPProgram", "Odd", "EXENAME=A.EXE;"));
  ASSERT_NE(program, nullptr);
  PROGDETAILS details;
  details.progt.progc = 42;
  details.pszExecutable = const_cast<PSZ>("A.EXE");
  ASSERT_TRUE(program->wpSetProgDetails(&details));
  EXPECT_EQ(ObjectSetupText(program, nullptr, FALSE), "EXENAME=A.EXE;\nPROGTYPE=;\nCCVIEW=DEFAULT;\n");
}

TEST_F(SetupBuilderTest, AShadowHasNoIconAndNoProgramSettings) {
  HOBJECT program = Create("WPProgram", "Editor", "EXENAME=E.EXE;ICONFILE=C:\\E.ICO;OBJECTID=<ED>;");
  HOBJECT shadow = Create("WPShadow", "Editor", "SHADOWID=<ED>;OBJECTID=<ED_SHADOW>;");
  ASSERT_NE(program, 0u);
  ASSERT_NE(shadow, 0u);
  // The shadow's target has a program file and an icon file, yet neither may appear here, because
  // the text describes the shadow and not the object it points to.
  EXPECT_EQ(Setup(shadow, false), "CCVIEW=DEFAULT;\n");
  EXPECT_EQ(Setup(shadow, true), "CCVIEW=DEFAULT;\nOBJECTID=<ED_SHADOW>;\n");
}

TEST_F(SetupBuilderTest, FolderViewRows) {
  // Attributes of the icon view and the tree view, and what they yield.
  struct Case {
    // CV_ICON gives NONGRID with or without CV_FLOW, while CV_NAME and CV_TEXT give FLOWED or
    // NONFLOWED according to it. The size is MINI with CV_MINI, or when CV_TEXT joins CV_NAME, and
    // INVISIBLE for CV_TEXT without CV_NAME. CV_FLOW by itself names no view, so ICONVIEW is left
    // out.
    ULONG iconView, treeView, detailsView;
    // TREEVIEW needs CV_TREE and one of CV_ICON, CV_NAME or CV_TEXT; either half alone yields no
    // line. LINES comes from CA_TREELINE, but also from CV_TEXT beside CV_ICON, which gives
    // MINI,LINES without that flag. DETAILSVIEW appears in every row.
    const char* views;
  } cases[] = {
      {CV_ICON | CV_MINI, 0, 0, "ICONVIEW=NONGRID,MINI;\nDETAILSVIEW=NORMAL;\n"},
      {CV_ICON | CV_FLOW, 0, 0, "ICONVIEW=NONGRID,NORMAL;\nDETAILSVIEW=NORMAL;\n"},
      {CV_NAME | CV_TEXT | CV_FLOW, 0, 0, "ICONVIEW=FLOWED,MINI;\nDETAILSVIEW=NORMAL;\n"},
      {CV_NAME | CV_FLOW, 0, 0, "ICONVIEW=FLOWED,NORMAL;\nDETAILSVIEW=NORMAL;\n"},
      {CV_NAME | CV_MINI, 0, 0, "ICONVIEW=NONFLOWED,MINI;\nDETAILSVIEW=NORMAL;\n"},
      {CV_NAME, 0, 0, "ICONVIEW=NONFLOWED,NORMAL;\nDETAILSVIEW=NORMAL;\n"},
      {CV_TEXT | CV_FLOW, 0, 0, "ICONVIEW=FLOWED,INVISIBLE;\nDETAILSVIEW=NORMAL;\n"},
      {CV_TEXT, 0, 0, "ICONVIEW=NONFLOWED,INVISIBLE;\nDETAILSVIEW=NORMAL;\n"},
      {CV_FLOW, 0, CV_MINI, "DETAILSVIEW=MINI;\n"},
      {0, CV_TREE | CV_ICON | CV_TEXT, 0, "TREEVIEW=MINI,LINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE | CV_NAME | CA_TREELINE, 0, "TREEVIEW=NORMAL,LINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE | CV_ICON | CV_MINI, 0, "TREEVIEW=MINI,NOLINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE | CV_ICON, 0, "TREEVIEW=NORMAL,NOLINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE | CV_TEXT | CA_TREELINE, 0, "TREEVIEW=INVISIBLE,LINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE | CV_TEXT, 0, "TREEVIEW=INVISIBLE,NOLINES;\nDETAILSVIEW=NORMAL;\n"},
      {0, CV_ICON | CA_TREELINE, 0, "DETAILSVIEW=NORMAL;\n"},
      {0, CV_TREE, 0, "DETAILSVIEW=NORMAL;\n"},
  };
  HOBJECT handle = Create("WPFolder", "Folder", "OBJECTID=<FOLDER>;");
  auto* folder = Object<WPFolder>(handle);
  ASSERT_NE(folder, nullptr);
  // The font settings are written even when empty, and they stand before the views.
  const std::string fonts = "ICONFONT=;\nTREEFONT=;\nDETAILSFONT=;\n";
  for (const Case& c : cases) {
    // One folder serves all rows, so all three views are set each time, zeros included; otherwise
    // a value from the previous row would show in this text.
    folder->wpSetFldrAttr(c.iconView, OPEN_CONTENTS);
    folder->wpSetFldrAttr(c.treeView, OPEN_TREE);
    folder->wpSetFldrAttr(c.detailsView, OPEN_DETAILS);
    EXPECT_EQ(Setup(handle, false), fonts + c.views + "CCVIEW=DEFAULT;\n")
        << std::hex << c.iconView << " " << c.treeView;
  }
}

TEST_F(SetupBuilderTest, FolderFontsAndWorkArea) {
  HOBJECT handle = Create("WPFolder", "Work", "ICONFONT=8.Helv;WORKAREA=YES;ICONVIEW=NONFLOWED,NORMAL;");
  ASSERT_NE(handle, 0u);
  std::string setup = Setup(handle, false);
  // The comparison stops before CCVIEW to cover just the folder's part. WORKAREA stands between
  // fonts and views, and TREEVIEW shows what a new folder has, since the setup did not name it.
  EXPECT_EQ(setup.substr(0, setup.find("CCVIEW")),
            "ICONFONT=8.Helv;\nTREEFONT=;\nDETAILSFONT=;\nWORKAREA=YES;\nICONVIEW=NONFLOWED,NORMAL;\n"
            "TREEVIEW=NORMAL,LINES;\nDETAILSVIEW=NORMAL;\n");
}

TEST_F(SetupBuilderTest, TheObjectManagerNamesItsIconModuleAndHelp) {
  WPObject* manager = Manager();
  // The module in ICONRESOURCE is the path the class was registered with, kModulePath, so the two
  // must change together.
  EXPECT_EQ(ObjectSetupText(manager, nullptr, FALSE),
            "ICONRESOURCE=300,C:\\KSY\\DLL\\WDOBJCLS.DLL;\nCCVIEW=DEFAULT;\nHELPLIBRARY=wdobjcls.hlp;\nHELPPANEL=4001;\n");
  // The shell's own classes have no module: no ICONRESOURCE.
  HOBJECT folder = Create("WPFolder", "Plain", "");
  EXPECT_EQ(Setup(folder, false).find("ICONRESOURCE"), std::string::npos);
}

TEST_F(SetupBuilderTest, IconDataIsExportedIntoTheManagersIconDirectory) {
  std::filesystem::create_directories(prefix.DriveDir('C') / "ICONS");
  HOBJECT program = Create("WPProgram", "Painted", "EXENAME=P.EXE;OBJECTID=<PAINTED>;");
  WPObject* object = Object(program);
  const char bytes[] = "BA-not-really-an-icon";
  ICONINFO info;
  info.fFormat = ICON_DATA;
  // The size counts the terminator, so 22 bytes are stored for 21 characters. The comparison with
  // the exported file uses the same size, which shows that the data is copied by length and not as
  // a string.
  info.cbIconData = sizeof bytes;
  info.pIconData = const_cast<char*>(bytes);
  ASSERT_TRUE(object->wpSetIconData(&info));
  char name[16];
  std::snprintf(name, sizeof name, "%08X.ICO", static_cast<unsigned>(program));

  // The directory is tried with and without a closing backslash; both must give the same path with
  // a single separator. The loop value also serves as the title, which keeps the two managers
  // apart.
  for (const char* directory : {"C:\\ICONS", "C:\\ICONS\\"}) {
    WPObject* manager = Object(Create("KSObjMan", directory, (std::string("ICONPATH=") + directory + ";").c_str()));
    ASSERT_NE(manager, nullptr);
    // Removing the file first proves that the next call wrote it. It is no error if the file is
    // not there.
    std::filesystem::remove(prefix.DriveDir('C') / "ICONS" / name);
    std::string setup = ObjectSetupText(object, manager, TRUE);
    // Cuts out the first line, since the icon setting has to lead the text.
    EXPECT_EQ(setup.substr(0, setup.find('\n') + 1), std::string("ICONFILE=C:\\ICONS\\") + name + ";\n") << directory;
    EXPECT_EQ(Host(std::filesystem::path("drives/C/ICONS") / name), std::string(bytes, sizeof bytes));
    // Not in full mode (the dialog): no icon setting and no file.
    std::filesystem::remove(prefix.DriveDir('C') / "ICONS" / name);
    EXPECT_EQ(ObjectSetupText(object, manager, FALSE).find("ICONFILE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(prefix.DriveDir('C') / "ICONS" / name));
  }
}

TEST_F(SetupBuilderTest, FullModeGivesAnIdOnceAndKeepsIt) {
  HOBJECT program = Create("WPProgram", "No ID", "EXENAME=N.EXE;");
  WPObject* object = Object(program);
  ASSERT_EQ(object->wpQueryObjectID(), nullptr);
  // Asking for the size in full mode already assigns the ID. It has to, because the ID is part of
  // the text being measured; assigned only on the second call, it would not fit the buffer.
  ULONG size = QueryObjectSetup(object, nullptr, 0, nullptr, TRUE);
  PSZ id = object->wpQueryObjectID();
  ASSERT_NE(id, nullptr);
  std::string given = id;
  // A generated ID starts with the class name, and the lookup below shows that it leads back to
  // this object.
  EXPECT_EQ(given.rfind("<WPProgram", 0), 0u);
  EXPECT_EQ(WinQueryObject(given.c_str()), program);
  std::string buffer(size, '\0');
  ULONG length = QueryObjectSetup(object, nullptr, size, buffer.data(), TRUE);
  EXPECT_EQ(object->wpQueryObjectID(), given);
  // The size query adds four bytes to the text length, while the filling call returns the length
  // alone.
  EXPECT_EQ(length + 4, size);
  EXPECT_NE(buffer.find("OBJECTID=" + given + ";\n"), std::string::npos);
}

TEST_F(SetupBuilderTest, TheTwoCallProtocol) {
  HOBJECT program = Create("WPProgram", "Short", "EXENAME=S.EXE;");
  WPObject* object = Object(program);
  const std::string whole = "EXENAME=S.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n";
  // A null buffer asks for the size to allocate: the length of the text plus four.
  EXPECT_EQ(QueryObjectSetup(object, nullptr, 0, nullptr, FALSE), whole.size() + 4);
  char small[10];
  // A buffer that is too small still gets the full length as the result, so the caller can see
  // that text was cut. Of its 10 bytes, 9 hold text and the last one the terminator.
  EXPECT_EQ(QueryObjectSetup(object, nullptr, sizeof small, small, FALSE), whole.size());
  EXPECT_EQ(std::string(small), whole.substr(0, 9));
}

TEST_F(SetupBuilderTest, OverlongSettingsAreLeftOutWhole) {
  // Too long for a single setting, so PARAMETERS must be missing altogether rather than be
  // shortened.
  std::string parameters(600, 'p');
  std::string setup = "EXENAME=L.EXE;PARAMETERS=" + parameters + ";";
  // Each of these takes about 310 characters with its line end, some 12,400 for all 40. That is
  // more than the 8192 checked below, so the first ones fit and the last cannot.
  for (int i = 0; i < 40; ++i) setup += "SET V" + std::to_string(i) + "=" + std::string(300, 'v') + ";";
  HOBJECT program = Create("WPProgram", "Long", setup.c_str());
  ASSERT_NE(program, 0u);
  std::string built = Setup(program, false);
  EXPECT_LT(built.size(), 8192u);
  EXPECT_EQ(built.find("PARAMETERS="), std::string::npos);
  EXPECT_NE(built.find("SET V0="), std::string::npos);
  EXPECT_EQ(built.find("SET V39="), std::string::npos);
  EXPECT_NE(built.find("CCVIEW=DEFAULT;\n"), std::string::npos);  // later short settings still fit
  // Every setting that is there is whole.
  for (std::size_t start = 0, end; (end = built.find(";\n", start)) != std::string::npos; start = end + 2)
    EXPECT_NE(built.substr(start, end - start).find('='), std::string::npos);
}

TEST_F(SetupBuilderTest, IdAndLocationHelpers) {
  HOBJECT folder = Create("WPFolder", "Box", "");
  HOBJECT inside = Create("WPProgram", "In Box", "EXENAME=I.EXE;", "C:\\Desktop\\Box");
  ASSERT_NE(inside, 0u);
  // Without an ID a folder is named by its path. The program inside has neither, being an abstract
  // object without a file, and so gives an empty string.
  EXPECT_EQ(QueryObjectIdOrPath(Object(folder)), "C:\\Desktop\\Box");
  EXPECT_EQ(QueryObjectLocation(Object(inside)), "C:\\Desktop\\Box");
  EXPECT_EQ(QueryObjectIdOrPath(Object(inside)), "");
  // A location is the container's ID where it has one, otherwise its path, as for the program
  // inside Box.
  EXPECT_EQ(QueryObjectLocation(Object(folder)), "<WP_DESKTOP>");
  // The helpers must not leave a lock behind on the folder they looked up.
  EXPECT_FALSE(Object(folder)->wpIsLocked());
}

}  // namespace
}  // namespace wdobjcls::test
