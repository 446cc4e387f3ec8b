// What the object manager dialog does, without its window: the fields it
// shows, Update, Delete (with its questions) and DeleteObjectTree. The
// dialog and objman both drive these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wps/wpobject.h"

namespace wdobjcls {

// Dialog results.
inline constexpr ULONG kResultUpdated = 1;
inline constexpr ULONG kResultNotDone = 2;
inline constexpr ULONG kResultDeleted = 4104;

// The style check boxes: control id, text, style bits; in the order Update
// applies them.
struct StyleCheck {
  ULONG id;
  const char* text;
  const char* keyword;
  ULONG bits;
};
const std::vector<StyleCheck>& StyleChecks();

struct ManagerFields {
  std::string className;
  std::string title;
  std::string location;
  std::string objectId;  // the ID, or a folder's path, or empty
  bool objectIdReadOnly = false;
  ULONG style = 0;
  std::string settings;  // setup string without styles and object ID, one setting a line
};
ManagerFields FillManagerFields(WPObject* object, WPObject* manager);

// What the user changed: a field left untouched is none.
struct ManagerEdits {
  std::optional<std::string> title;
  std::optional<std::string> objectId;
  ULONG checkedStyles = 0;  // the bits of the checked boxes (No Drop: both)
  std::string settings;     // the whole Settings text
};
// Update: title, object ID, styles, settings, in that order; answers 1.
ULONG UpdateObject(WPObject* object, const ManagerEdits& edits);

// Delete...: asks, warns for desktops, deletes; 4104 when deleted, else 2.
ULONG DeleteManagedObject(WPObject* object);
// The object and everything in it, deepest first; read-only files and the
// no-delete style do not stop it. Objects that refuse are told one by one.
void DeleteObjectTree(WPObject* object);

// The settings text as wpSetup gets it: every CR and LF removed.
std::string JoinSettings(std::string text);

}  // namespace wdobjcls
