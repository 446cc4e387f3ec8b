// The modal dialogs through which the user sets WDDESK's lasting settings
// and gives an operation its inputs. Each answers 1 (OK, Reset, Create) or
// 2 (Cancel). Dialogs of lasting settings write the settings profile when
// the user presses OK; the reset and create dialogs leave their values in
// the run state's pending values, the name dialog answers the typed name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm_calls.h"

class QWidget;

namespace wddesk {
struct RunState;
}

namespace wddesk::windows {

inline constexpr ULONG kDialogOk = 1;
inline constexpr ULONG kDialogCancel = 2;

// Preferences (8100).
ULONG RunPreferencesDialog(QWidget* owner);
// Additional files in the backup set (7600).
ULONG RunAdditionalFilesDialog(QWidget* owner);
// File specification (7800): the request's title and OK text for Browse, its
// file name shown and taken back (on Cancel too).
ULONG RunFileSpecificationDialog(QWidget* owner, FileDialogRequest& request);

// Directory selection (7900): a block like the file dialog's: title,
// starting and chosen directory, result (1 OK, 2 Cancel). The chosen drive
// and directory stay the process's current ones.
struct DirectoryRequest {
  std::string title;
  std::string fullFile;
  ULONG result = kDialogCancel;
};
ULONG RunDirectoryDialog(QWidget* owner, DirectoryRequest& request);

// Workplace name (8200). Renaming shows the current name; after a restore
// or a new workplace the dialog is centred and shows the default name.
enum class NameDialogUse { Rename, NewWorkplace };
std::optional<std::string> RunWorkplaceNameDialog(QWidget* owner, NameDialogUse use, std::string_view shown);

// Workplace reset (7000) and create workplace (8300).
ULONG RunResetDialog(QWidget* owner, RunState& state);
ULONG RunCreateDialog(QWidget* owner, RunState& state);

}  // namespace wddesk::windows
