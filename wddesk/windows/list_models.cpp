/*
 * Feeds the main window's two lists. ArchiveListModel searches the archive location for control
 * files and turns their dates into lines, while OnlineListModel takes its names from the settings
 * profile. Both hold a snapshot that changes only in Fill, so the owner calls Fill again after
 * anything that alters the files or the profile. Rows index straight into the sorted vectors.
 */
#include "list_models.h"

#include <algorithm>

#include "engine/directory_listing.h"
#include "engine/path_names.h"
#include "engine/strings.h"
#include "dos/paths.h"
#include "common/national_formats.h"
#include "running_workplace.h"
#include "settings/settings_profile.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

constexpr ULONG kAnyControlFile = FILE_ARCHIVED | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;

std::string ControlFilePattern() {
  char location[kSettingsPathSize] = {};
  ReadArchiveLocation(sizeof location, location);
  std::string item = location;
  // Adds the separator only where it is missing: "C:\ARC" gives "C:\ARC\*.CTL", and "C:\" gives
  // "C:\*.CTL".
  if (item.empty() || item.back() != '\\') item += '\\';
  return item + "*.CTL";
}

// The running workplace as an on-line entry, named as a restore names it.
void EnterRunningWorkplace() {
  const RunningProfiles running = QueryRunningProfiles();
  const std::string desktop = QueryRunningDesktop();
  // An entry needs both a user profile and a desktop; if either is unknown, nothing is written.
  if (running.user.empty() || desktop.empty()) return;
  WriteOnlineWorkplace(SplitPath(desktop).fileName, OnlineWorkplace{running.user, running.system, desktop});
}

}  // namespace

std::string ArchiveEntryText(const FDATE& date, const FTIME& time) {
  DATETIME stamp{};
  // FDATE counts years from 1980, so 45 stands for 2025.
  stamp.year = static_cast<USHORT>(1980 + date.year);
  stamp.month = static_cast<UCHAR>(date.month);
  stamp.day = static_cast<UCHAR>(date.day);
  stamp.hours = static_cast<UCHAR>(time.hours);
  stamp.minutes = static_cast<UCHAR>(time.minutes);
  // FTIME keeps seconds in steps of two: 29 gives 58, and an odd second cannot be shown.
  stamp.seconds = static_cast<UCHAR>(time.twosecs * 2);
  return FormatWddeskString(kStrArchiveEntry, common::FormatTimestamp(stamp).c_str()).value_or("");
}

void ArchiveListModel::Fill() {
  // The reset encloses the whole refill, so attached views drop their indexes and selection and do
  // not read rows that are gone.
  beginResetModel();
  entries_.clear();
  DirectoryListing listing(ControlFilePattern(), kAnyControlFile);
  for (ListedEntry found; listing.Next(found);)
    entries_.push_back({ArchiveEntryText(found.entry->fdateLastWrite, found.entry->ftimeLastWrite),
                        std::string(found.name())});
  if (listing.Error() != NO_ERROR) entries_.clear();
  // Compares the displayed lines in descending order, so newest first depends on time stamps whose
  // text sorts like their time. Equal lines keep the order in which the search found them.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const ArchiveListEntry& a, const ArchiveListEntry& b) { return a.text > b.text; });
  endResetModel();
}

std::optional<ArchiveListEntry> ArchiveListModel::Entry(int row) const {
  // The test for a negative row comes before the cast, which would turn -1 into a huge index. The
  // main window passes -1 when nothing is selected.
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return std::nullopt;
  return entries_[static_cast<size_t>(row)];
}

int ArchiveListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ArchiveListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return FromLocal8(entries_[static_cast<size_t>(index.row())].text);
}

void OnlineListModel::Fill() {
  // Pruning comes first, so the names read below no longer include the entries it removes.
  PruneOnlineWorkplaces();
  beginResetModel();
  names_ = OnlineWorkplaceNames();
  // Compares upper-cased copies, so case does not affect the order, while the list shows the names
  // as they are stored.
  std::stable_sort(names_.begin(), names_.end(), [](const std::string& a, const std::string& b) {
    return os2::dos::UpperName(a) < os2::dos::UpperName(b);
  });
  endResetModel();
  if (names_.empty()) EnterRunningWorkplace();
}

std::optional<std::string> OnlineListModel::Name(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= names_.size()) return std::nullopt;
  return names_[static_cast<size_t>(row)];
}

int OnlineListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant OnlineListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return FromLocal8(names_[static_cast<size_t>(index.row())]);
}

}  // namespace wddesk::windows
