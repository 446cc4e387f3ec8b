/*
 * Forwards requests to the window functions, handing the main window over as owner for message
 * boxes, the progress window and the reset, create and name dialogs, or null while none is open.
 * MakeWindows opens the window session before it makes the object. RunMainWindow then builds the
 * main window, runs the message loop and closes the window again, and the list queries reach that
 * window through main_. Progress has its own order: open, run, destroy.
 */
#include "window_interaction.h"

#include <QApplication>

#include "engine/strings.h"
#include "main_window.h"
#include "pm/session.h"
#include "pm_calls.h"
#include "product_information.h"
#include "progress_window.h"
#include "settings_dialogs.h"
#include "window_helpers.h"
#include "window_texts.h"

namespace wddesk::windows {

WindowInteraction::WindowInteraction() = default;
// The progress window was given the main window as its owner, so it goes first; the other order
// would leave it with a dead owner.
WindowInteraction::~WindowInteraction() {
  progress_.reset();
  CloseMainWindow();
}

QWidget* WindowInteraction::Owner() const { return main_.get(); }

ULONG WindowInteraction::MessageBox(std::optional<std::string_view> caption, std::string_view text, ULONG id,
                                    ULONG, ULONG style) {
  return MessageBoxFor(Owner(), caption, text, id, style);
}

void WindowInteraction::Alarm(LONG kind) { windows::Alarm(kind); }

ProgressQueue* WindowInteraction::OpenProgressWindow() {
  progress_ = std::make_unique<ProgressWindow>(Owner());
  progress_->show();
  return &progress_->Queue();
}

// The queue argument is not used: the window that runs is the one held in progress_, and without
// an earlier OpenProgressWindow nothing happens.
void WindowInteraction::RunProgressWindow(ProgressQueue&) {
  if (progress_) RunDialog(*progress_);
}

void WindowInteraction::DestroyProgressWindow() { progress_.reset(); }

BOOL WindowInteraction::RunResetDialog(RunState& state) { return windows::RunResetDialog(Owner(), state) == kDialogOk; }

BOOL WindowInteraction::RunCreateDialog(RunState& state) {
  return windows::RunCreateDialog(Owner(), state) == kDialogOk;
}

std::optional<std::string> WindowInteraction::AskWorkplaceName(std::string_view defaultName) {
  return RunWorkplaceNameDialog(Owner(), NameDialogUse::NewWorkplace, defaultName);
}

void WindowInteraction::ShowProductInformation(std::string_view versionLine) {
  common::ShowProductInformation(nullptr, WddeskProductText(versionLine), common::ProductForm::StartUp);
}

std::optional<ArchiveListEntry> WindowInteraction::SelectedArchiveEntry() {
  return main_ ? main_->SelectedArchiveEntry() : std::nullopt;
}

std::optional<std::string> WindowInteraction::SelectedOnlineWorkplace() {
  return main_ ? main_->SelectedOnlineWorkplace() : std::nullopt;
}

void WindowInteraction::RefreshOnlineList() {
  if (main_) main_->FillOnlineList();
}

MainWindow& WindowInteraction::OpenMainWindow(HAB hab) {
  // The constructor runs before main_ is assigned, so a call back into this object from there
  // still sees the old main_, null on the first opening.
  main_ = std::make_unique<MainWindow>(hab, *this);
  CentreWindow(main_.get());
  CreateHelp(main_.get());
  return *main_;
}

// Runs again from the destructor after RunMainWindow has closed the window, so it must cope with
// having no window left.
void WindowInteraction::CloseMainWindow() {
  main_.reset();
  DestroyHelp();
}

BOOL WindowInteraction::RunMainWindow(HAB hab) {
  OpenMainWindow(hab);
  os2::pm::RunMessageLoop();
  CloseMainWindow();
  return TRUE;
}

std::unique_ptr<Interaction> MakeWindows(HAB) {
  if (!OpenWindowSession()) return nullptr;
  return std::make_unique<WindowInteraction>();
}

}  // namespace wddesk::windows
