// The object manager dialog's work on real objects: what it shows, Update,
// Delete and its questions, DeleteObjectTree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "manager_fixture.h"
#include "wdobjcls/interaction.h"
#include "wdobjcls/object_actions.h"

namespace wdobjcls::test {
namespace {

namespace fs = std::filesystem;

// Records the boxes and answers them from a list.
class RecordingInteraction : public Interaction {
 public:
  // The box is recorded before it is answered, so shown also holds boxes a test did not plan for.
  // Answers are used up from the front; once the list is empty, SafeAnswer picks one that suits
  // the buttons.
  ULONG ShowMessage(const Message& message) override {
    shown.push_back(message);
    if (answers.empty()) return SafeAnswer(message.buttons);
    ULONG answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::optional<std::string> ChooseSaveFile(const SaveDialog&) override { return std::nullopt; }
  std::vector<ULONG> answers;
  std::vector<Message> shown;
};

// Routes the object manager's questions to boxes, so a test sets the answers first, acts, and then
// reads what was shown.
class ObjectActionsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SetInteraction(&boxes);
  }
  // The interaction is set by address and boxes is a member of the fixture, so the pointer is
  // withdrawn before the member is destroyed.
  void TearDown() override { SetInteraction(nullptr); }
  // Gives the edits of a dialog in which nothing was changed. Only styles and settings are copied
  // from the fields; title and objectId keep their defaults, and a test then overrides just the
  // field it is about.
  ManagerEdits Untouched(WPObject* object) {
    ManagerFields fields = FillManagerFields(object, nullptr);
    ManagerEdits edits;
    edits.checkedStyles = fields.style;
    edits.settings = fields.settings;
    return edits;
  }
  RecordingInteraction boxes;
};

// NOMOVE and the ID are set at creation but do not appear in the settings text, because they have
// fields of their own. PROGTYPE and CCVIEW do appear, with DEFAULT, although the setup never named
// them.
TEST_F(ObjectActionsTest, FieldsOfAProgramWithAnId) {
  HOBJECT program = Create("WPProgram", "Editor", "EXENAME=E.EXE;NOMOVE=YES;OBJECTID=<MY_EDITOR>;");
  ManagerFields fields = FillManagerFields(Object(program), nullptr);
  EXPECT_EQ(fields.className, "WPProgram");
  EXPECT_EQ(fields.title, "Editor");
  EXPECT_EQ(fields.location, "<WP_DESKTOP>");
  EXPECT_EQ(fields.objectId, "<MY_EDITOR>");
  EXPECT_TRUE(fields.objectIdReadOnly);
  EXPECT_EQ(fields.style & OBJSTYLE_NOMOVE, OBJSTYLE_NOMOVE);
  EXPECT_EQ(fields.settings, "EXENAME=E.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n");
}

TEST_F(ObjectActionsTest, UpdateRenamesAndKeepsTheId) {
  HOBJECT program = Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<MY_EDITOR>;");
  WPObject* object = Object(program);
  ManagerEdits edits = Untouched(object);
  edits.title = "Better Editor";
  // The object already has an ID, so its field is read-only and this value has to be ignored,
  // while the title in the same update still takes effect.
  edits.objectId = "<OTHER>";
  EXPECT_EQ(UpdateObject(object, edits), kResultUpdated);
  EXPECT_STREQ(object->wpQueryTitle(), "Better Editor");
  EXPECT_STREQ(object->wpQueryObjectID(), "<MY_EDITOR>");
  EXPECT_EQ(WinQueryObject("<OTHER>"), 0u);
}

TEST_F(ObjectActionsTest, AFolderTakesAnIdOnlyInBrackets) {
  HOBJECT handle = Create("WPFolder", "Box", "");
  WPObject* folder = Object(handle);
  ManagerFields fields = FillManagerFields(folder, nullptr);
  // Without an ID the field shows the folder's path instead, and it stays editable so that an ID
  // can be typed over it.
  EXPECT_EQ(fields.objectId, "C:\\Desktop\\Box");
  EXPECT_FALSE(fields.objectIdReadOnly);

  ManagerEdits edits = Untouched(folder);
  // A value without angle brackets must not become an ID; the path shown by default is such a
  // value, so an unchanged field does no harm.
  edits.objectId = "MYFOLDER";
  UpdateObject(folder, edits);
  EXPECT_EQ(folder->wpQueryObjectID(), nullptr);
  edits.objectId = "<MYFOLDER>";
  UpdateObject(folder, edits);
  EXPECT_STREQ(folder->wpQueryObjectID(), "<MYFOLDER>");
  EXPECT_EQ(WinQueryObject("<MYFOLDER>"), handle);
}

TEST_F(ObjectActionsTest, UpdateAppliesStylesAndJoinedSettings) {
  HOBJECT program = Create("WPProgram", "P", "EXENAME=OLD.EXE;NODROP=YES;NODROPON=YES;");
  WPObject* object = Object(program);
  object->wpSetStyle(object->wpQueryStyle() | OBJSTYLE_NOTDEFAULTICON);  // no check box shows it
  ManagerEdits edits = Untouched(object);
  // The styles are given as the complete set of checked boxes, so a missing bit means unchecked.
  // No Drop stands for two bits: the object starts with both NODROP and NODROPON, and both must be
  // cleared.
  edits.checkedStyles = OBJSTYLE_TEMPLATE;  // No Drop unchecked
  // Text as a multi-line entry field returns it, with CR LF after each setting. PROGTYPE is left
  // out on purpose and still comes back as DEFAULT below.
  edits.settings = "EXENAME=NEW.EXE;\r\nPARAMETERS=/X;\r\nCCVIEW=DEFAULT;\r\n";
  UpdateObject(object, edits);
  EXPECT_EQ(object->wpQueryStyle() & (OBJSTYLE_NODROP | OBJSTYLE_NODROPON), 0u);
  EXPECT_EQ(object->wpQueryStyle() & OBJSTYLE_TEMPLATE, OBJSTYLE_TEMPLATE);
  // A style without a check box cannot be missing by the user's choice, so the update has to carry
  // it over from the object.
  EXPECT_EQ(object->wpQueryStyle() & OBJSTYLE_NOTDEFAULTICON, OBJSTYLE_NOTDEFAULTICON);
  EXPECT_EQ(FillManagerFields(object, nullptr).settings,
            "EXENAME=NEW.EXE;\nPARAMETERS=/X;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n");
  // The line breaks have to go before the text is used as a setup string; otherwise they would end
  // up in front of the next keyword.
  EXPECT_EQ(JoinSettings("EXENAME=A;\r\nPARAMETERS=B;\r\nCCVIEW=DEFAULT;\r\n"),
            "EXENAME=A;PARAMETERS=B;CCVIEW=DEFAULT;");
}

TEST_F(ObjectActionsTest, UntouchedUpdateLeavesTheTitle) {
  HOBJECT program = Create("WPProgram", "Same", "EXENAME=S.EXE;NOCOPY=YES;");
  WPObject* object = Object(program);
  // State is taken before the update so that a full round trip, fields to edits to object to
  // fields, can be shown to change nothing.
  std::string before = FillManagerFields(object, nullptr).settings;
  ULONG style = object->wpQueryStyle();
  UpdateObject(object, Untouched(object));
  EXPECT_STREQ(object->wpQueryTitle(), "Same");
  EXPECT_EQ(object->wpQueryStyle(), style);
  EXPECT_EQ(FillManagerFields(object, nullptr).settings, before);
}

TEST_F(ObjectActionsTest, DeleteAsksAndNoKeepsTheObject) {
  HOBJECT program = Create("WPProgram", "Keep me", "EXENAME=K.EXE;");
  boxes.answers = {kAnswerNo};
  // A No gives kResultNotDone, and the object must still wake afterwards.
  EXPECT_EQ(DeleteManagedObject(Object(program)), kResultNotDone);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Box 134 is the question for an object without contents; a folder gets 135, which warns about
  // the contents as well.
  EXPECT_EQ(boxes.shown[0].id, 134u);
  EXPECT_EQ(boxes.shown[0].text, "You are about to delete\n\rKeep me\n\rAre you sure? ");
  EXPECT_EQ(boxes.shown[0].caption, "Object Manager");
  EXPECT_TRUE(boxes.shown[0].defaultSecond);
  EXPECT_NE(os2::wps::WakeObject(program), nullptr);
}

TEST_F(ObjectActionsTest, DeletingAFolderRemovesReadOnlyFilesAndNoDeleteObjects) {
  HOBJECT folder = Create("WPFolder", "Doomed", "");
  // Two obstacles are set up at different depths: a child with NODELETE directly in the folder,
  // and a read-only file one level further down.
  ASSERT_NE(Create("WPProgram", "Stubborn", "EXENAME=S.EXE;NODELETE=YES;", "C:\\Desktop\\Doomed"), 0u);
  ASSERT_NE(Create("WPFolder", "Inner", "", "C:\\Desktop\\Doomed"), 0u);
  prefix.WriteHostFile("drives/C/Desktop/Doomed/Inner/READ.ME", "text");
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\Desktop\\Doomed\\Inner\\READ.ME", FIL_STANDARD, &status, sizeof status), 0u);
  // The flag is added to the status just read, so writing the whole structure back leaves the
  // file's dates as they were.
  status.attrFile |= FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\Desktop\\Doomed\\Inner\\READ.ME", FIL_STANDARD, &status, sizeof status, 0), 0u);

  // One Yes covers the whole tree. Any further box would be answered by SafeAnswer and would show
  // up in the count below.
  boxes.answers = {kAnswerYes};
  EXPECT_EQ(DeleteManagedObject(Object(folder)), kResultDeleted);
  EXPECT_EQ(boxes.shown[0].id, 135u);
  EXPECT_NE(boxes.shown[0].text.find("along with its entire contents"), std::string::npos);
  EXPECT_EQ(boxes.shown.size(), 1u);  // nothing refused
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "Desktop" / "Doomed"));
  // The object must be gone from the shell's view too, not just the directory from the disk.
  EXPECT_EQ(WinQueryObject("C:\\Desktop\\Doomed"), 0u);
}

TEST_F(ObjectActionsTest, TheActiveDesktopIsNeverDeleted) {
  HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  // Two Yes answers are supplied so that the refusal cannot come from running out of answers: the
  // first confirms the question, the second goes to box 136, which offers only Cancel and stops
  // the deletion whatever it returns.
  boxes.answers = {kAnswerYes, kAnswerYes};
  EXPECT_EQ(DeleteManagedObject(Object(desktop)), kResultNotDone);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].id, 136u);
  EXPECT_EQ(boxes.shown[1].buttons, Buttons::Cancel);
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "Desktop"));
}

TEST_F(ObjectActionsTest, AnInactiveDesktopIsAskedTwice) {
  HOBJECT other = Create("WPDesktop", "Old Desktop", "");
  ASSERT_NE(other, 0u);
  // For a desktop that is not the active one the second box, 137, is a real question, and No to it
  // keeps the object although the first was Yes.
  boxes.answers = {kAnswerYes, kAnswerNo};
  EXPECT_EQ(DeleteManagedObject(Object(other)), kResultNotDone);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].id, 137u);
  EXPECT_NE(os2::wps::WakeObject(other), nullptr);

  // The recorder keeps adding to shown, so it is emptied to count the boxes of the second attempt
  // alone.
  boxes.shown.clear();
  boxes.answers = {kAnswerYes, kAnswerYes};
  EXPECT_EQ(DeleteManagedObject(Object(other)), kResultDeleted);
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "Desktop" / "Old Desktop"));
}

TEST_F(ObjectActionsTest, AnObjectThatRefusesIsToldAndTheRestGoes) {
  prefix.AddDrive('D');
  HOBJECT folder = Create("WPFolder", "Mixed", "", "D:\\");
  ASSERT_NE(folder, 0u);
  ASSERT_NE(Create("WPProgram", "Goes", "EXENAME=G.EXE;", "D:\\Mixed"), 0u);
  prefix.WriteHostFile("drives/D/Mixed/STAYS.TXT", "x");
  WPObject* object = Object(folder);
  // The folder is filled while the drive can still be written, so its contents are already known
  // when the protection goes on.
  ASSERT_TRUE(dynamic_cast<WPFolder*>(object)->wpPopulate(0, "D:\\Mixed", FALSE));
  prefix.Configure([](os2::dos::SystemConfig& config) {
    config.drives['D'].writeProtected = true;
  });
  // Called directly, without DeleteManagedObject, so there is no opening question and the boxes
  // counted are refusals only.
  DeleteObjectTree(object);
  // The file is reported first and then the folder that still holds it. The program Goes raises no
  // box, so one refusal does not end the walk through the other contents.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Object: STAYS.TXT could not be deleted !");
  EXPECT_EQ(boxes.shown[0].caption, "destroy object");
  EXPECT_EQ(boxes.shown[1].text, "Object: Mixed could not be deleted !");
  EXPECT_TRUE(fs::exists(prefix.DriveDir('D') / "Mixed" / "STAYS.TXT"));
}

}  // namespace
}  // namespace wdobjcls::test
