/*
 * Carries out what the object manager dialog offers, with the questions and warnings sent to
 * CurrentInteraction so that a window or a console can answer them. FillManagerFields reads an
 * object into plain values, and UpdateObject writes the edited values back in a fixed order.
 * DeleteManagedObject asks first and then hands over to DeleteObjectTree, which calls itself
 * through DeleteFolderContents for each folder it meets.
 */
#include "object_actions.h"

#include <cstdio>
#include <cstring>

#include "interaction.h"
#include "manager_strings.h"
#include "setup_builder.h"
#include "wps/wpfolder.h"

namespace wdobjcls {

const std::vector<StyleCheck>& StyleChecks() {
  static const std::vector<StyleCheck> checks = {
      {4117, "Template", "TEMPLATE", OBJSTYLE_TEMPLATE},
      {4124, "No Drag", "NODRAG", OBJSTYLE_NODRAG},
      {4125, "No Drop", "NODROP", OBJSTYLE_NODROP | OBJSTYLE_NODROPON},
      {4123, "No Move", "NOMOVE", OBJSTYLE_NOMOVE},
      {4118, "No Copy", "NOCOPY", OBJSTYLE_NOCOPY},
      {4119, "No Delete", "NODELETE", OBJSTYLE_NODELETE},
      {4120, "No Rename", "NORENAME", OBJSTYLE_NORENAME},
      {4121, "No Print", "NOPRINT", OBJSTYLE_NOPRINT},
      {4122, "No Shadow", "NOSHADOW", OBJSTYLE_NOLINK},
      {4127, "Not Visible", "NOTVISIBLE", OBJSTYLE_NOTVISIBLE},
      {4126, "No Settings", "NOSETTINGS", OBJSTYLE_NOSETTINGS},
  };
  return checks;
}

namespace {

// Only the angle brackets are checked: "<A>" passes, a path such as "C:\A" does not, and "<>"
// passes too.
bool IsObjectIdText(const std::string& text) {
  return text.size() >= 2 && text.front() == '<' && text.back() == '>';
}

// printf into a fixed text, as the dialog's buffers cut it.
std::string FormatCut(std::size_t size, const std::string& format, const char* argument) {
  // A size of 256 keeps at most 255 characters plus the NUL; the resize then drops the NUL and the
  // unused tail, so later joins and compares see the text alone.
  std::string text(size, '\0');
  std::snprintf(text.data(), size, format.c_str(), argument);
  text.resize(std::strlen(text.c_str()));
  return text;
}

ULONG AskWarning(ULONG id, std::string text, Buttons buttons) {
  Message box;
  box.id = id;
  box.text = std::move(text);
  box.caption = ManagerString(kStrClassTitle);
  box.buttons = buttons;
  box.icon = BoxIcon::Warning;
  // Makes No the default button of a Yes/No question, so a hasty Enter deletes nothing.
  box.defaultSecond = buttons == Buttons::YesNo;
  box.systemModal = true;
  return CurrentInteraction().ShowMessage(box);
}

void ReportNotDeleted(WPObject* object) {
  Message box;
  PSZ title = object->wpQueryTitle();
  box.text = FormatCut(256, "Object: %s could not be deleted !", title ? title : "");
  box.caption = "destroy object";
  box.buttons = Buttons::Cancel;
  box.icon = BoxIcon::Warning;
  box.systemModal = true;
  CurrentInteraction().ShowMessage(box);
}

void DeleteFolderContents(WPFolder* folder) {
  if (!PopulateWithAll(folder)) return;
  WPObject* child = folder->wpQueryContent(nullptr, QC_FIRST);
  while (child) {
    // The next child is fetched before this one is deleted, because wpQueryContent needs a living
    // object to continue from.
    WPObject* next = folder->wpQueryContent(child, QC_NEXT);
    DeleteObjectTree(child);
    child = next;
  }
}

}  // namespace

ManagerFields FillManagerFields(WPObject* object, WPObject* manager) {
  ManagerFields fields;
  fields.className = object->somGetClassName();
  PSZ title = object->wpQueryTitle();
  fields.title = std::string(title ? title : "").substr(0, 512);
  fields.objectId = QueryObjectIdOrPath(object).substr(0, 512);
  fields.objectIdReadOnly = IsObjectIdText(fields.objectId);
  fields.location = QueryObjectLocation(object);
  fields.style = object->wpQueryStyle();
  fields.settings = ObjectSetupText(object, manager, FALSE);
  return fields;
}

std::string JoinSettings(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

ULONG UpdateObject(WPObject* object, const ManagerEdits& edits) {
  if (edits.title && !edits.title->empty()) object->wpSetTitle(edits.title->c_str());
  // An ID is set only on an object that has none; an existing one is never replaced here.
  PSZ currentId = object->wpQueryObjectID();
  if ((!currentId || !*currentId) && edits.objectId) {
    // The cut comes before the bracket test, so an ID longer than 259 characters loses its ">" and
    // is ignored. A folder path shown in the ID field fails the same test.
    std::string id = edits.objectId->substr(0, 259);
    if (IsObjectIdText(id)) object->wpSetup(("OBJECTID=" + id + ";\n").c_str());
  }
  // Starts from the current style, so bits without a check box survive. An entry counts as checked
  // when one of its bits is set: either No Drop bit turns both on, and neither turns both off.
  ULONG style = object->wpQueryStyle();
  for (const StyleCheck& check : StyleChecks())
    style = (edits.checkedStyles & check.bits) ? style | check.bits : style & ~check.bits;
  object->wpSetStyle(style);
  // Applied after the styles, so a style setting typed into the text has the last word over the
  // check boxes. "A=1;" and "B=2;" on two lines arrive as "A=1;B=2;".
  object->wpSetup(JoinSettings(edits.settings).c_str());
  return kResultUpdated;
}

ULONG DeleteManagedObject(WPObject* object) {
  PSZ rawTitle = object->wpQueryTitle();
  std::string title = rawTitle ? rawTitle : "";
  bool folder = IsOfClass(object, "WPFolder");
  bool desktop = IsOfClass(object, "WPDesktop");
  ULONG questionId = folder ? kStrDeleteFolder : kStrDeleteObject;
  std::string question = FormatCut(512, ManagerString(questionId), title.c_str());
  // Any answer but Yes leaves the object untouched. A desktop, being a folder as well, gets the
  // folder question here before its own checks below.
  if (AskWarning(questionId, question, Buttons::YesNo) != kAnswerYes) return kResultNotDone;
  if (desktop) {
    auto* asDesktop = dynamic_cast<WPDesktop*>(object);
    // The desktop in use is refused outright with a Cancel-only warning; another desktop needs a
    // second Yes.
    if (asDesktop && asDesktop->wpIsCurrentDesktop()) {
      AskWarning(kStrActiveDesktop, ManagerString(kStrActiveDesktop), Buttons::Cancel);
      return kResultNotDone;
    }
    if (AskWarning(kStrInactiveDesktop, ManagerString(kStrInactiveDesktop), Buttons::YesNo) != kAnswerYes)
      return kResultNotDone;
  }
  DeleteObjectTree(object);
  return kResultDeleted;
}

// Contents go before the folder itself. The read-only attribute and the no-delete style are
// cleared first, since either could make wpFree refuse. A refusal is reported and the walk goes on
// with the next object.
void DeleteObjectTree(WPObject* object) {
  if (!object) return;
  if (IsOfClass(object, "WPFileSystem"))
    if (auto* file = dynamic_cast<WPFileSystem*>(object)) file->wpSetAttr(file->wpQueryAttr() & ~FILE_READONLY);
  if (IsOfClass(object, "WPFolder"))
    if (auto* folder = dynamic_cast<WPFolder*>(object)) DeleteFolderContents(folder);
  object->wpSetStyle(object->wpQueryStyle() & ~OBJSTYLE_NODELETE);
  if (!object->wpFree()) ReportNotDeleted(object);
}

}  // namespace wdobjcls
