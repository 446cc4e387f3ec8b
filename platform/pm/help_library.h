// Help libraries: the project's own text format of numbered panels, read by
// the help manager (pmwin.h). A library is a text file (".HLP"), UTF-8 or
// ASCII, lines ended by LF or CR LF:
//
//   # a comment line (only before the first panel, or anywhere at column 0)
//   .panel 7500 1 Main window
//   .index Main window
//   .index Workplaces
//   .keys
//   The main window shows where the running workplace lives.
//   Choose [7512 Backup] to back it up.
//
// - ".panel ID LEVEL Title" starts a panel: ID 1..65535, unique; LEVEL 0
//   keeps it out of the contents, 1..6 is its depth there (in file order);
//   the title runs to the end of the line and must not be empty.
// - ".index Term" (in a panel) lists the panel under Term in the index; a
//   term may name several panels.
// - ".keys" (in a panel) makes it the keys help panel (at most one).
// - Any other line is text of the current panel. An empty line ends a
//   paragraph. "[ID text]" is a link to panel ID showing "text"; "[[" is a
//   literal "[". A line that starts with "." but is no directive above is an
//   error, so a misspelt directive never shows up as text.
// Text before the first panel is an error; so is a link to a panel the
// library does not have.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace os2::pm {

struct HelpPanel {
  USHORT id = 0;
  int level = 0;
  std::string title;
  std::vector<std::string> indexTerms;
  std::vector<std::string> lines;  // the text as written (links unexpanded)
};

struct HelpLibrary {
  std::vector<HelpPanel> panels;  // in file order
  USHORT keysPanel = 0;           // 0: none

  const HelpPanel* Find(USHORT id) const;
};

struct HelpLibraryError {
  int line = 0;  // 1-based
  std::string reason;
};

// Parses a library; on failure `error` names the first bad line.
bool ParseHelpLibrary(std::string_view text, HelpLibrary& library, HelpLibraryError& error);

// One piece of a text line: plain text, or a link to a panel.
struct HelpTextPiece {
  std::string text;
  USHORT link = 0;  // 0: plain
};
// Splits a line into its plain and link pieces ("[[" becomes "[").
// std::nullopt for a malformed link ("[" without a number, a blank and "]").
std::optional<std::vector<HelpTextPiece>> SplitHelpLine(std::string_view line);

// Where a library of that name is found: a full OS/2 path as given (when it
// exists); else the name in the current directory, then in each directory of
// the emulated HELP variable; else the host folder dist/ beside the folder
// of the running executable. Answers the OS/2 path of the file, or for one
// in dist/ its host path (which starts with "/"); empty when none is found.
std::string FindHelpLibrary(std::string_view name);
// Reads and parses a library found by FindHelpLibrary. 0, or
// HMERR_OPEN_LIB_FILE (not found or unreadable) or HMERR_INVALID_LIB_FILE
// (`error` says where).
ULONG LoadHelpLibrary(std::string_view name, HelpLibrary& library, HelpLibraryError& error);

}  // namespace os2::pm
