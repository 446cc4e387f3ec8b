// The editor's main window (frame class "ObjectEditor", menu 1000): the
// record page of the current entry, the File, Edit and Help menus, the List
// Selector and the runs of the list.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "pm/pmwin.h"
#include "product_information.h"
#include "record_editor.h"
#include "run_dialogs.h"
#include "run_session.h"

class QAction;
class QTreeWidget;

namespace wdobjed::windows {

class RecordPage;

// The suite's product information dialog with the editor's product and
// version texts (strings 429 and 430): the start-up logo and item 9600.
void ShowProductInformation(QWidget* owner, common::ProductForm form);

class EditorWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit EditorWindow(RunSession& session);
  ~EditorWindow() override;

  RecordEditor& Editor() { return editor_; }
  // Opens a file named on the command line (an object make file); false
  // when it cannot be read (the window starts with a new list).
  bool OpenAtStart(const std::string& path);
  // Runs a menu command or page button by its id.
  void Command(int id);
  ActionLogWindow* ActionLog() const { return runWindows_.Log(); }
  HWND HelpInstance() const { return help_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void CreateHelp();
  void ShowCurrent();
  void StorePage();
  void UpdateTitle();
  // "~New" with the save question; false when the user cancelled.
  bool NewList();
  bool AskToSaveChanges();
  void OpenFile(FileType type);
  bool SaveFile();
  bool SaveAs(FileType type);
  void PrintList();
  void RunList();
  void ShowSelector();
  void CloseSelector();
  void ShowHelp(ULONG request, ULONG panel = 0);
  ULONG Message(const char* text, ULONG style, bool error);

  RunSession& session_;
  RecordEditor editor_;
  RecordPage* page_ = nullptr;
  EditorRunWindows runWindows_;
  QPointer<QWidget> selector_;
  QAction* runAction_ = nullptr;
  QAction* pasteAction_ = nullptr;
  std::vector<QAction*> helpActions_;
  HWND help_ = NULLHANDLE;
  bool closing_ = false;
};

}  // namespace wdobjed::windows
