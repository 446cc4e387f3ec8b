// The help window of a help instance (object name "help"): its contents
// (a tree of the panels by level), its index (the terms in alphabetical
// order) and the panel shown, with its links. Its lists are item models
// fed from the library. Inside os2pm only.
#pragma once

#include <QDialog>
#include <QStandardItemModel>
#include <functional>

#include "pm/help_library.h"
#include "pm/windows.h"

class QListView;
class QTabWidget;
class QTextBrowser;
class QTreeView;

namespace os2::pm::internal {

// A dialog, so that the end of the run closes it with the others.
class HelpWindow final : public QDialog {
 public:
  // `open` is called with the panel the user chose from a list or a link.
  HelpWindow(const HelpLibrary& library, std::function<void(USHORT panel)> open);
  void ShowContents();
  void ShowIndex();
  void ShowPanel(const HelpPanel& panel, bool showId);
  void ShowUsingHelp();
  HelpView View() const { return isVisible() ? view_ : HelpView::Hidden; }
  USHORT Panel() const { return view_ == HelpView::Panel ? panel_ : 0; }

 private:
  void FillContents(const HelpLibrary& library);
  void FillIndex(const HelpLibrary& library);
  void Present(int tab, HelpView view);

  std::function<void(USHORT)> open_;
  QTabWidget* tabs_;
  QTreeView* contents_;
  QListView* index_;
  QTextBrowser* panelView_;
  QStandardItemModel contentsModel_;
  QStandardItemModel indexModel_;
  HelpView view_ = HelpView::Hidden;
  USHORT panel_ = 0;
};

}  // namespace os2::pm::internal
