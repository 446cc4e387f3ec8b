// The main window's two lists as item models, fed from the settings profile
// and the archive location, so they can be checked without a screen.
//  - ArchiveListModel (list 7506): one "Created <time stamp>" line per
//    control file of the archive location, newest first; each row keeps its
//    control file's name.
//  - OnlineListModel (list 7523): the on-line workplaces by name, in
//    ascending order.
#pragma once

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

#include "interaction.h"

namespace wddesk::windows {

class ArchiveListModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  // FillArchiveList: every R*.CTL (read-only, hidden and system ones too) of
  // the archive location; a search that fails leaves the list empty.
  void Fill();
  std::optional<ArchiveListEntry> Entry(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<ArchiveListEntry> entries_;
};

class OnlineListModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  // FillOnlineList: prunes entries whose files are gone, lists the rest;
  // with none left, enters the running workplace (named after its desktop
  // directory), which the next fill lists.
  void Fill();
  std::optional<std::string> Name(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<std::string> names_;
};

// The "Created" line of a control file last written at that date and time.
std::string ArchiveEntryText(const FDATE& date, const FTIME& time);

}  // namespace wddesk::windows
