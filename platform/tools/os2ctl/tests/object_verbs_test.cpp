// os2ctl's class and object verbs on a system made by init.
#include <gtest/gtest.h>

#include "os2ctl_fixture.h"

namespace os2ctl_test {
namespace {

class ObjectVerbsTest : public Os2ctlTest {
 protected:
  void SetUp() override { ASSERT_EQ(Run({"init"}).exitCode, 0); }
  std::string Handle(const Result& created) { return created.out.substr(0, created.out.find('\n')); }
};

TEST_F(ObjectVerbsTest, CreateSetupAndDestroyByIdPathOrHandle) {
  Result created = Run({"create", "WPProgram", "Editor", "<WP_DESKTOP>", "EXENAME=E.EXE;OBJECTID=<ED>;"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.out.rfind("0x2", 0), 0u) << created.out;
  EXPECT_TRUE(Contains(Run({"objects"}).out, "WPProgram \"Editor\" <ED> " + Handle(created)));

  EXPECT_EQ(Run({"create", "WPProgram", "Editor", "<WP_DESKTOP>", "OBJECTID=<ED>;"}).exitCode, 1);
  EXPECT_EQ(Run({"create", "WPProgram", "Editor", "<WP_DESKTOP>", "EXENAME=F.EXE;OBJECTID=<ED>;", "update"}).exitCode, 0);
  EXPECT_EQ(Run({"create", "WPProgram", "X", "<WP_DESKTOP>", "", "7"}).exitCode, 2);
  EXPECT_EQ(Run({"create", "NoSuchClass", "X", "<WP_DESKTOP>"}).exitCode, 1);

  EXPECT_EQ(Run({"setup", Handle(created), "OBJECTID=<ED>;TITLE=Renamed;"}).exitCode, 0);
  EXPECT_TRUE(Contains(Run({"objects"}).out, "\"Renamed\" <ED>"));
  ASSERT_EQ(Run({"create", "WPProgram", "Two^Lines", "<WP_DESKTOP>"}).exitCode, 0);
  EXPECT_TRUE(Contains(Run({"objects"}).out, "WPProgram \"Two^Lines\" - "));

  Result folder = Run({"create", "WPFolder", "Box", "<WP_DESKTOP>"});
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_EQ(Run({"destroy", "C:\\Desktop\\Box"}).exitCode, 0);
  EXPECT_FALSE(Contains(Run({"objects"}).out, "\"Box\""));
  EXPECT_EQ(Run({"destroy", "<ED>"}).exitCode, 0);
  Result again = Run({"destroy", "<ED>"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(Contains(again.err, "<ED>")) << again.err;
  EXPECT_EQ(Run({"setup", "0xZZ", "TITLE=X;"}).exitCode, 1);
}

TEST_F(ObjectVerbsTest, ClassesRegisterListAndGo) {
  fs::copy_file(TEST_CLASS_MODULE, prefix.DriveDir('C') / "TESTNOTE.DLL");
  EXPECT_EQ(Run({"class", "register", "TestNote", "C:\\NOSUCH.DLL"}).exitCode, 1);
  ASSERT_EQ(Run({"class", "register", "TestNote", "C:\\TESTNOTE.DLL"}).exitCode, 0);
  Result list = Run({"class", "list"});
  EXPECT_TRUE(Contains(list.out, "TestNote C:\\TESTNOTE.DLL\n")) << list.out;
  EXPECT_TRUE(Contains(list.out, "WPProgram PMWP\n"));
  ASSERT_EQ(Run({"create", "TestNote", "Memo", "<WP_DESKTOP>", "NOTE=hello;OBJECTID=<MEMO>;"}).exitCode, 0);
  EXPECT_TRUE(Contains(Run({"objects"}).out, "TestNote \"Memo\" <MEMO>"));
  EXPECT_EQ(Run({"class", "deregister", "TestNote"}).exitCode, 0);
  EXPECT_EQ(Run({"class", "deregister", "TestNote"}).exitCode, 1);
  EXPECT_FALSE(Contains(Run({"class", "list"}).out, "TestNote"));
  EXPECT_EQ(Run({"class"}).exitCode, 2);
}

}  // namespace
}  // namespace os2ctl_test
