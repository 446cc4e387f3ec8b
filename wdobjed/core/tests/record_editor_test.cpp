// The editor's document: record commands, paging, titles, selector texts
// and opening and saving files.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "dos/provision.h"
#include "record_editor.h"
#include "test_prefix.h"
#include "test_records.h"

namespace wdobjed {
namespace {

using test::Record;

std::string Titles(const RecordEditor& editor) {
  std::string titles;
  for (const ListedRecord& listed : editor.List().records) titles += (listed.record.title.empty() ? "-" : listed.record.title) + ",";
  return titles + " at " + std::to_string(editor.CurrentIndex());
}

TEST(RecordEditor, RecordCommands) {
  RecordEditor editor;
  EXPECT_EQ(editor.Count(), 1u);
  EXPECT_FALSE(editor.Changed());

  // Cutting the only entry copies it and leaves it in place.
  editor.Current() = Record('U', "WPFolder", "A");
  editor.Cut();
  EXPECT_TRUE(editor.HasClipboard());
  EXPECT_EQ(Titles(editor), "A, at 0");
  EXPECT_FALSE(editor.Changed());

  editor.AddAfter();
  EXPECT_TRUE(editor.Changed());
  editor.Current().title = "B";
  editor.InsertBefore();
  editor.Current().title = "X";
  editor.Top();
  editor.InsertBefore();  // a new head
  editor.Current().title = "H";
  EXPECT_EQ(Titles(editor), "H,A,X,B, at 0");
  EXPECT_EQ(editor.PageText(), "Page 1 of 4 ");
  EXPECT_FALSE(editor.CanPageUp());

  editor.PageDown();
  editor.PageDown();
  editor.Cut();  // shows the previous entry
  EXPECT_EQ(Titles(editor), "H,A,B, at 1");
  editor.Top();
  editor.Cut();  // the head: shows the next one, which becomes the head
  EXPECT_EQ(Titles(editor), "A,B, at 0");
  EXPECT_EQ(editor.PageText(), "Page 1 of 2 ");

  // Paste, then Undo, gives the entry back as it was.
  editor.Bottom();
  EXPECT_FALSE(editor.CanPageDown());
  editor.Paste();
  EXPECT_EQ(editor.Current().title, "H");
  editor.Undo();
  EXPECT_EQ(editor.Current().title, "B");

  // Undo on an entry made with New empties it again.
  editor.AddAfter();
  editor.Current() = Record('D', "", "Typed");
  editor.Undo();
  EXPECT_EQ(editor.Current(), ObjectRecord{});

  editor.NewList();
  EXPECT_EQ(Titles(editor), "-, at 0");
  EXPECT_FALSE(editor.Changed());
  EXPECT_TRUE(editor.HasClipboard());  // the clipboard survives New
}

TEST(RecordEditor, PageTextOfTheMiddleEntry) {
  RecordEditor editor;
  editor.AddAfter();
  editor.AddAfter();
  editor.Select(1);
  EXPECT_EQ(editor.PageText(), "Page 2 of 3 ");
}

TEST(RecordEditor, WindowTitles) {
  EXPECT_EQ(EditorWindowTitle("Object Editor", ""), "Object Editor - Untitled");
  EXPECT_EQ(EditorWindowTitle("Object Editor", "C:\\A.OMF"), "Object Editor - C:\\A.OMF");
  const std::string longPath = "C:\\" + std::string(70, 'd') + "\\FILE.OMF";
  const std::string title = EditorWindowTitle("Object Editor", longPath);
  EXPECT_EQ(title.size(), 59u);
  EXPECT_EQ(title, longPath.substr(longPath.size() - 59));
}

TEST(RecordEditor, SelectorTexts) {
  struct Case {
    ObjectRecord record;
    const char* text;
  } cases[] = {
      {Record('F', "WPFolder", "Box", "", "", "<BOX>"), "Create Box (WPFolder) ID=<BOX>"},
      {Record('R', "WPProgram", "Ed"), "Replace Ed (WPProgram) ID=(null)"},
      {Record('u', ""), "Update (null) ((null)) ID=(null)"},
      {Record('E', "", "", "<X>", "", "<ID>"), "Modify <ID>"},
      {Record('D', "", "", "<X>"), "Delete (null)"},
      {Record('Q', "WPFolder", "Odd"), "UNKNOWN"},
      {ObjectRecord{}, "UNKNOWN"},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectorItemText(c.record), c.text);
}

class RecordEditorFileTest : public os2::test::PrefixTest {};

TEST_F(RecordEditorFileTest, TheSystemsResourceScriptIsNeverTheFileSaved) {
  ASSERT_EQ(os2::dos::ProvisionPrefix(prefix.dir()), 0u);
  ASSERT_EQ(DosSetCurrentDir("C:\\OS2\\HELP"), 0u);
  RecordEditor editor;
  ASSERT_EQ(editor.Open("c:\\os2\\ini.rc", FileType::DesktopResourceFile, RunSession{}), 0u);
  EXPECT_EQ(editor.CurrentFile(), "C:\\OS2\\HELP\\NEWDESK.RC");
  EXPECT_EQ(editor.Count(), 11u);
  const std::string before = prefix.ReadHostFile("drives/C/OS2/INI.RC");
  editor.MarkChanged();
  ASSERT_EQ(editor.Save(), 0u);
  EXPECT_FALSE(editor.Changed());
  EXPECT_EQ(prefix.ReadHostFile("drives/C/OS2/INI.RC"), before);
  EXPECT_NE(prefix.ReadHostFile("drives/C/OS2/HELP/NEWDESK.RC").find("STRINGTABLE REPLACEMODEOFF"), std::string::npos);

  // A file that cannot be opened changes nothing.
  EXPECT_EQ(editor.Open("C:\\MISSING.OMF", FileType::ObjectMakeFile, RunSession{}), 1u);
  EXPECT_EQ(editor.CurrentFile(), "C:\\OS2\\HELP\\NEWDESK.RC");
  EXPECT_EQ(editor.Count(), 11u);

  // Saved as an object make file, and read back in that type.
  ASSERT_EQ(editor.SaveAs("C:\\DESK.OMF", FileType::ObjectMakeFile), 0u);
  RecordEditor reread;
  ASSERT_EQ(reread.Open("C:\\DESK.OMF", FileType::ObjectMakeFile, RunSession{}), 0u);
  EXPECT_EQ(reread.List().Records(), editor.List().Records());
}

}  // namespace
}  // namespace wdobjed
