/*
 * Moves the two directories between an object manager and its settings page. Opening the page
 * copies them into its fixed buffers; an edit that changes a path goes to the manager at once and,
 * unless empty, to the suite profile. Both functions do nothing without a page that has its
 * object.
 */
#include "paths_page.h"

#include <strings.h>

#include "common/suite_profile.h"
#include "manager_calls.h"

namespace wdobjcls {

void OpenPathsPage(PathsPageData* page) {
  if (!page || !page->object) return;
  std::string icon = ManagerIconPath(page->object, CCHMAXPATH);
  std::string save = ManagerSavePath(page->object, CCHMAXPATH);
  icon.copy(page->iconDirectory, CCHMAXPATH - 1);
  page->iconDirectory[icon.size()] = '\0';
  save.copy(page->saveDirectory, CCHMAXPATH - 1);
  page->saveDirectory[save.size()] = '\0';
}

void PathsFieldChanged(PathsPageData* page, ULONG field, const std::string& typed) {
  if (!page || !page->object) return;
  std::string text = typed.substr(0, 264 - 1);
  bool icon = field == kIconDirectoryField;
  if (!icon && field != kSaveDirectoryField) return;
  std::string current = icon ? ManagerIconPath(page->object, CCHMAXPATH) : ManagerSavePath(page->object, CCHMAXPATH);
  // A change of case alone is not stored.
  if (strcasecmp(current.c_str(), text.c_str()) == 0) return;
  if (icon) {
    ManagerSetIconPath(page->object, text.c_str());
    // Clearing the field empties this manager's path but keeps the profile's last one.
    if (!text.empty()) common::WriteIconPath(text.c_str());
  } else {
    ManagerSetSavePath(page->object, text.c_str());
    if (!text.empty()) common::WriteSavePath(text.c_str());
  }
}

}  // namespace wdobjcls
