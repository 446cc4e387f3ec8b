// WDDESK's help table (resource 8000): for each window, the subtable that
// maps its controls and commands to panels, and its extended help panel.
// The help library WDDESK.HLP holds every panel named here.
#pragma once

#include <optional>
#include <span>

#include "dos/os2def.h"

namespace wddesk::windows {

inline constexpr ULONG kHelpTableId = 8000;

struct HelpSubtableEntry {
  ULONG controlId;
  ULONG panel;
};

struct HelpTableEntry {
  ULONG windowId;
  ULONG extendedPanel;
  std::span<const HelpSubtableEntry> subtable;
};

std::span<const HelpTableEntry> WddeskHelpTable();

// The panel for a control of a window: its subtable entry, else the
// window's extended panel; none for a window the table does not name.
std::optional<ULONG> HelpPanelFor(ULONG windowId, ULONG controlId);

}  // namespace wddesk::windows
