// WDDESK's main window (dialog 7500): where the running workplace lives, the
// archive sets of the archive location (list 7506) and the on-line
// workplaces (list 7523), every command in the menus Workplace, Options and
// Help and on the icon buttons, and a status line (7513) that explains the
// command or control under the pointer. Controls keep their dialog-unit
// places; closing the window ends the program.
#pragma once

#include <QMainWindow>

#include <optional>
#include <string>

#include "dos/os2def.h"
#include "interaction.h"
#include "list_models.h"

class QLabel;
class QListView;

namespace wddesk::windows {

// A text value of the settings profile (ReadArchiveLocation, ReadLogFileSpec).
std::string StoredText(ULONG (*read)(ULONG, char*));

class MainWindow final : public QMainWindow {
 public:
  MainWindow(HAB hab, Interaction& ui);
  ~MainWindow() override;

  // RefreshMainWindow: the running profiles and desktop, archive location,
  // log file, then both lists.
  void Refresh();
  void FillArchiveList();
  void FillOnlineList();

  std::optional<ArchiveListEntry> SelectedArchiveEntry() const;
  std::optional<std::string> SelectedOnlineWorkplace() const;
  // Runs one command of the menus or buttons.
  void Command(ULONG id);
  // ShowCommandHelp: the status line text for a command or control id.
  void ShowCommandHelp(ULONG id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenus();
  void BuildControls(QWidget* dialog);
  QListView* AddList(QWidget* dialog, ULONG id, QAbstractItemModel* model);
  void SetField(ULONG id, const std::string& text);
  void DeleteSelection();
  void Rename();
  void CreateSwitchIcon();
  void ChooseArchiveLocation();
  void ChooseLogFile();
  void DisableLog();
  void ReadResponse();
  void WriteResponse();
  void Help(ULONG id);

  HAB hab_;
  Interaction& ui_;
  ArchiveListModel archives_;
  OnlineListModel online_;
  QListView* archiveList_ = nullptr;
  QListView* onlineList_ = nullptr;
  QLabel* status_ = nullptr;
  ULONG shownStatusId_ = 0;
  ULONG lastControlId_ = 0;
};

}  // namespace wddesk::windows
