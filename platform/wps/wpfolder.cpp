#include "wpfolder.h"

#include <algorithm>
#include <cstring>

#include "dos/dos.h"
#include "dos/paths.h"
#include "drive_moves.h"
#include "handle_table.h"
#include "object_table.h"
#include "setup_string.h"

namespace dos = os2::dos;

namespace {

constexpr char kFolderKey[] = "WPFolder";
enum FolderKey : ULONG { kIconFont = 1, kTreeFont, kDetailsFont, kIconAttr, kTreeAttr, kDetailsAttr, kFlags };

constexpr ULONG kDefaultIconAttr = CV_ICON;
constexpr ULONG kDefaultTreeAttr = CV_TREE | CV_ICON | CA_TREELINE;
constexpr ULONG kDefaultDetailsAttr = CV_DETAIL;

std::string LastComponent(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return path;
  if (slash + 1 == path.size()) return path.substr(0, slash);  // "C:\" -> "C:"
  return path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || slash + 1 == path.size()) return {};
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

}  // namespace

// --- WPFileSystem -----------------------------------------------------------------------------

// The title goes to .LONGNAME when it is not the name, icon data to .ICON;
// the rest is .CLASSINFO.
APIRET WPFileSystem::WriteRecord(const Bytes& bytes) {
  if (path_.empty()) return NO_ERROR;
  ObjectRecord record;
  if (!os2::wps::DecodeObjectRecord(bytes, record)) return ERROR_INVALID_DATA;
  Bytes icon;
  if (auto it = record.values.find({kSaveKey, kIconDataKey}); it != record.values.end()) {
    icon = std::move(it->second);
    record.values.erase(it);
  }
  std::string title = wpQueryTitle();
  record.values.erase({kSaveKey, kTitleKey});
  std::string longName = title == LastComponent(path_) ? "" : title;
  if (APIRET rc = os2::wps::WriteFileSystemRecord(path_, os2::wps::EncodeObjectRecord(record), longName)) return rc;
  Bytes stored;
  os2::wps::ReadIconEa(path_, stored);
  return stored == icon ? NO_ERROR : os2::wps::WriteIconEa(path_, icon);
}

APIRET WPFileSystem::RemoveStorage() {
  dos::ResolvedPath where;
  if (APIRET rc = dos::ResolvePath(path_, where)) return rc;
  if (where.IsRoot()) return ERROR_ACCESS_DENIED;
  if (where.exists) {
    APIRET rc = where.isDirectory ? DosDeleteDir(path_) : DosDelete(path_);
    if (rc != NO_ERROR) return rc;
  }
  os2::wps::ForgetPath(path_);
  return NO_ERROR;
}

BOOL WPFileSystem::wpSetTitle(PCSZ title) {
  if (!title || !*title) return FALSE;
  std::string parent = ParentOf(path_);
  if (parent.empty()) return WPObject::wpSetTitle(title);  // a drive's root keeps its name
  std::string wanted = os2::wps::FreePathForTitle(title, parent, path_);
  if (wanted.empty()) return FALSE;
  if (!dos::NamesEqual(wanted, path_) || LastComponent(wanted) != LastComponent(path_))
    if (MoveTo(wanted) != NO_ERROR) return FALSE;
  return WPObject::wpSetTitle(title);
}

APIRET WPFileSystem::MoveTo(const std::string& newPath) {
  APIRET rc = DosMove(path_, newPath);
  if (rc == ERROR_NOT_SAME_DEVICE) rc = os2::wps::MoveAcrossDrives(path_, newPath);
  if (rc != NO_ERROR) return rc;
  os2::wps::MovePathHandle(path_, newPath);
  path_ = newPath;
  SetLastRecord({});  // the attributes moved with the object; write them anew
  return NO_ERROR;
}

BOOL WPFileSystem::wpQueryRealName(PSZ name, ULONG* size, BOOL fullyQualified) {
  if (!size) return FALSE;
  std::string text = fullyQualified ? path_ : LastComponent(path_);
  if (!name) {
    *size = static_cast<ULONG>(text.size() + 1);
    return TRUE;
  }
  if (*size < text.size() + 1) {
    *size = static_cast<ULONG>(text.size() + 1);
    return FALSE;
  }
  std::memcpy(name, text.c_str(), text.size() + 1);
  *size = static_cast<ULONG>(text.size() + 1);
  return TRUE;
}

ULONG WPFileSystem::wpQueryAttr() {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path_, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return 0;
  return status.attrFile;
}

BOOL WPFileSystem::wpSetAttr(ULONG attributes) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path_, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return FALSE;
  status.attrFile = (attributes & ~FILE_DIRECTORY) | (status.attrFile & FILE_DIRECTORY);
  return DosSetPathInfo(path_, FIL_STANDARD, &status, sizeof status, 0) == NO_ERROR;
}

// --- WPFolder ----------------------------------------------------------------------------------

void WPFolder::wpInitData() {
  WPFileSystem::wpInitData();
  iconView_ = {"", kDefaultIconAttr};
  treeView_ = {"", kDefaultTreeAttr};
  detailsView_ = {"", kDefaultDetailsAttr};
  flags_ = 0;
  content_.clear();
}

BOOL WPFolder::wpSaveState() {
  wpSaveString(kFolderKey, kIconFont, iconView_.font.c_str());
  wpSaveString(kFolderKey, kTreeFont, treeView_.font.c_str());
  wpSaveString(kFolderKey, kDetailsFont, detailsView_.font.c_str());
  wpSaveLong(kFolderKey, kIconAttr, iconView_.attributes);
  wpSaveLong(kFolderKey, kTreeAttr, treeView_.attributes);
  wpSaveLong(kFolderKey, kDetailsAttr, detailsView_.attributes);
  wpSaveLong(kFolderKey, kFlags, flags_ & FOI_WORKAREA);
  return WPFileSystem::wpSaveState();
}

BOOL WPFolder::wpRestoreState(ULONG reserved) {
  iconView_.font = RestoredText(kFolderKey, kIconFont);
  treeView_.font = RestoredText(kFolderKey, kTreeFont);
  detailsView_.font = RestoredText(kFolderKey, kDetailsFont);
  wpRestoreLong(kFolderKey, kIconAttr, &iconView_.attributes);
  wpRestoreLong(kFolderKey, kTreeAttr, &treeView_.attributes);
  wpRestoreLong(kFolderKey, kDetailsAttr, &detailsView_.attributes);
  ULONG flags = 0;
  wpRestoreLong(kFolderKey, kFlags, &flags);
  flags_ = (flags_ & ~FOI_WORKAREA) | (flags & FOI_WORKAREA);
  return WPFileSystem::wpRestoreState(reserved);
}

BOOL WPFolder::wpSetup(PCSZ setupString) {
  if (!setupString) return WPFileSystem::wpSetup(setupString);
  for (const os2::wps::SetupSetting& setting : os2::wps::ParseSetupString(setupString)) {
    const std::string& key = setting.key;
    if (key == "ICONFONT") iconView_.font = setting.value;
    else if (key == "TREEFONT") treeView_.font = setting.value;
    else if (key == "DETAILSFONT") detailsView_.font = setting.value;
    else if (key == "WORKAREA") {
      if (std::optional<bool> on = os2::wps::YesNo(setting.value))
        flags_ = *on ? flags_ | FOI_WORKAREA : flags_ & ~FOI_WORKAREA;
    } else if (key == "ICONVIEW") {
      if (auto attributes = os2::wps::IconViewAttributes(setting.value)) iconView_.attributes = *attributes;
    } else if (key == "TREEVIEW") {
      if (auto attributes = os2::wps::TreeViewAttributes(setting.value)) treeView_.attributes = *attributes;
    } else if (key == "DETAILSVIEW") {
      if (auto attributes = os2::wps::DetailsViewAttributes(setting.value)) detailsView_.attributes = *attributes;
    }
  }
  return WPFileSystem::wpSetup(setupString);
}

APIRET WPFolder::RemoveStorage() {
  os2::wps::WriteFolderContent(wpQueryHandle(), {});
  return WPFileSystem::RemoveStorage();
}

BOOL WPFolder::wpFree() {
  if (wpQueryStyle() & OBJSTYLE_NODELETE) return WPFileSystem::wpFree();  // refuses
  wpPopulate(0, Path().c_str(), FALSE);
  std::vector<HOBJECT> content = content_;
  for (HOBJECT handle : content)
    if (WPObject* object = os2::wps::WakeObject(handle)) object->wpFree();
  return WPFileSystem::wpFree();
}

// The directory's visible entries, sorted by name (case ignored).
static std::vector<std::string> DirectoryEntries(const std::string& path, BOOL foldersOnly) {
  std::vector<std::string> names;
  std::string pattern = path + (path.back() == '\\' ? "*" : "\\*");
  HDIR dir = HDIR_CREATE;
  std::vector<std::byte> buffer(16384);
  ULONG count = 64;
  ULONG attributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
  APIRET rc = DosFindFirst(pattern, &dir, attributes, buffer.data(), static_cast<ULONG>(buffer.size()), &count,
                           FIL_STANDARD);
  while (rc == NO_ERROR) {
    std::size_t at = 0;
    for (ULONG i = 0; i < count; ++i) {
      auto* entry = reinterpret_cast<FILEFINDBUF3*>(buffer.data() + at);
      std::string name(entry->achName, entry->cchName);
      bool isDirectory = entry->attrFile & FILE_DIRECTORY;
      if (name != "." && name != ".." && (!foldersOnly || isDirectory)) names.push_back(name);
      if (!entry->oNextEntryOffset) break;
      at += entry->oNextEntryOffset;
    }
    count = 64;
    rc = DosFindNext(dir, buffer.data(), static_cast<ULONG>(buffer.size()), &count);
  }
  DosFindClose(dir);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return dos::UpperName(a) < dos::UpperName(b); });
  return names;
}

BOOL WPFolder::wpPopulate(ULONG, PCSZ, BOOL foldersOnly) {
  dos::ResolvedPath where;
  if (dos::ResolvePath(Path(), where) != NO_ERROR || !where.exists || !where.isDirectory) return FALSE;
  std::vector<std::string> paths;
  std::string base = Path().back() == '\\' ? Path() : Path() + "\\";
  for (const std::string& name : DirectoryEntries(Path(), foldersOnly)) paths.push_back(base + name);
  std::vector<USHORT> handles;
  if (!paths.empty() && os2::wps::QueryPathHandles(paths, handles) != NO_ERROR) return FALSE;
  content_.clear();
  for (USHORT handle : handles) content_.push_back(os2::wps::FileSystemObjectHandle(handle));
  if (!foldersOnly)
    for (HOBJECT abstract : os2::wps::ReadFolderContent(wpQueryHandle())) content_.push_back(abstract);
  for (HOBJECT handle : content_) os2::wps::WakeObject(handle);
  flags_ |= foldersOnly ? FOI_POPULATEDWITHFOLDERS : FOI_POPULATEDWITHALL | FOI_POPULATEDWITHFOLDERS;
  return TRUE;
}

WPObject* WPFolder::wpQueryContent(WPObject* object, ULONG option) {
  auto next = content_.begin();
  if (option == QC_NEXT) {
    if (!object) return nullptr;
    next = std::find(content_.begin(), content_.end(), object->wpQueryHandle());
    if (next == content_.end()) return nullptr;
    ++next;
  } else if (option == QC_LAST) {
    for (auto it = content_.rbegin(); it != content_.rend(); ++it)
      if (WPObject* found = os2::wps::WakeObject(*it)) return found;
    return nullptr;
  }
  for (; next != content_.end(); ++next)
    if (WPObject* found = os2::wps::WakeObject(*next)) return found;
  return nullptr;
}

BOOL WPFolder::wpAddToContent(WPObject* object) {
  if (!object) return FALSE;
  if (std::find(content_.begin(), content_.end(), object->wpQueryHandle()) == content_.end())
    content_.push_back(object->wpQueryHandle());
  return TRUE;
}

BOOL WPFolder::wpDeleteFromContent(WPObject* object) {
  if (!object) return FALSE;
  auto it = std::find(content_.begin(), content_.end(), object->wpQueryHandle());
  if (it == content_.end()) return FALSE;
  content_.erase(it);
  return TRUE;
}

WPFolder::ViewSettings* WPFolder::View(ULONG view) {
  switch (view) {
    case OPEN_CONTENTS: return &iconView_;
    case OPEN_TREE: return &treeView_;
    case OPEN_DETAILS: return &detailsView_;
    default: return nullptr;
  }
}

PSZ WPFolder::wpQueryFldrFont(ULONG view) {
  ViewSettings* settings = View(view);
  return settings ? settings->font.data() : nullptr;
}

BOOL WPFolder::wpSetFldrFont(PCSZ font, ULONG view) {
  ViewSettings* settings = View(view);
  if (!settings) return FALSE;
  settings->font = font ? font : "";
  return wpSaveImmediate();
}

ULONG WPFolder::wpQueryFldrAttr(ULONG view) {
  ViewSettings* settings = View(view);
  return settings ? settings->attributes : 0;
}

BOOL WPFolder::wpSetFldrAttr(ULONG attributes, ULONG view) {
  ViewSettings* settings = View(view);
  if (!settings) return FALSE;
  settings->attributes = attributes;
  return wpSaveImmediate();
}

ULONG WPFolder::wpQueryFldrFlags() { return flags_; }

BOOL WPFolder::wpSetFldrFlags(ULONG flags) {
  flags_ = flags;
  return wpSaveImmediate();
}

// --- Desktop, drives -----------------------------------------------------------------------------

BOOL WPDesktop::wpIsCurrentDesktop() {
  return wpQueryHandle() && os2::wps::ObjectOfId("<WP_DESKTOP>") == wpQueryHandle();
}

WPObject* M_WPDesktop::wpclsQueryActiveDesktop() {
  HOBJECT desktop = os2::wps::ObjectOfId("<WP_DESKTOP>");
  return desktop ? os2::wps::WakeObject(desktop) : nullptr;
}

BOOL WPDrives::wpPopulate(ULONG reserved, PCSZ path, BOOL foldersOnly) {
  if (!WPFolder::wpPopulate(reserved, path, foldersOnly)) return FALSE;
  auto system = dos::CurrentSystem();
  if (!system) return TRUE;
  for (const auto& [letter, drive] : system->drives) {
    if (drive.notReady) continue;
    USHORT handle = 0;
    if (os2::wps::QueryPathHandle(std::string(1, letter) + ":\\", handle) != NO_ERROR) continue;
    HOBJECT root = os2::wps::FileSystemObjectHandle(handle);
    if (std::find(content_.begin(), content_.end(), root) == content_.end()) content_.push_back(root);
  }
  return TRUE;
}
