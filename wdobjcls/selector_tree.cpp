/*
 * Finds the desktop above an object and walks a folder tree depth first, handing each object to a
 * callback before its contents. Folders are populated as the walk reaches them. A false answer
 * from the callback ends the walk at every level.
 */
#include "selector_tree.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "setup_builder.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"

namespace wdobjcls {
namespace {

bool Populated(WPFolder* folder) {
  return (folder->wpQueryFldrFlags() & FOI_POPULATEDWITHALL) || PopulateWithAll(folder);
}

bool Descends(WPObject* object) {
  return IsOfClass(object, "WPFolder") && !IsOfClass(object, "WPDrives") && !IsOfClass(object, "WPNetwork");
}

bool WalkContents(WPFolder* folder, int depth, const SelectorVisit& visit) {
  // A folder that cannot be populated counts as empty; only the callback can stop the walk.
  if (!Populated(folder)) return true;
  for (WPObject* object = folder->wpQueryContent(nullptr, QC_FIRST); object;
       object = folder->wpQueryContent(object, QC_NEXT)) {
    if (!visit(object, depth)) return false;
    if (!Descends(object)) continue;
    if (auto* child = dynamic_cast<WPFolder*>(object); child && !WalkContents(child, depth + 1, visit)) return false;
  }
  return true;
}

}  // namespace

WPObject* FindOwningDesktop(WPObject* object) {
  WPObject* outermost = nullptr;
  WPObject* current = object;
  // Containers come back locked; each is unlocked once looked at.
  bool locked = false;
  while (current) {
    if (IsOfClass(current, "WPDesktop") && strcasecmp(current->somGetClassName(), "WPRootFolder") != 0)
      outermost = current;
    // Climbs before letting go of the current object. The starting object is the caller's, so
    // `locked` is false for it and it is not unlocked here.
    WPObject* next = current->wpQueryContainer();
    if (locked) current->wpUnlockObject();
    locked = next != nullptr;
    // An object that is its own container ends the climb; the lock just taken on it is released
    // first.
    if (next == current) {
      if (locked) next->wpUnlockObject();
      break;
    }
    current = next;
  }
  if (outermost) return outermost;
  HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  return desktop ? os2::wps::WakeObject(desktop) : nullptr;
}

bool WalkSelectorTree(WPFolder* folder, const SelectorVisit& visit) {
  if (!folder) return true;
  if (!visit(folder, 0)) return false;
  return WalkContents(folder, 1, visit);
}

}  // namespace wdobjcls
