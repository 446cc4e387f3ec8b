/*
 * Maps a window and one of its controls or commands to a help panel, using constant tables.
 * HelpPanelFor finds the window's row first and then searches that row's subtable. Both ids are
 * needed because buttons 1 and 2 occur in each dialog's subtable: button 1 leads to panel 7600 in
 * window 7600, but to 7000 in window 7000.
 */
#include "help_table.h"

#include <iterator>

namespace wddesk::windows {

namespace {

// The main window's commands: each its own panel, but for Reset (the reset
// dialog's), Remove Archive (Delete's) and product information (its box's).
constexpr HelpSubtableEntry kMainWindow[] = {
    {7529, 7529}, {7512, 7512}, {7511, 7511}, {7522, 7000}, {7530, 7530}, {7527, 7527}, {7528, 7528},
    {7509, 7509}, {7525, 7509}, {7524, 7524}, {7518, 7518}, {7519, 7519}, {7521, 7521}, {102, 102},
    {7515, 7515}, {7501, 7501}, {7516, 7516}, {7520, 7520}, {7526, 7526}, {103, 103},   {114, 114},
    {7507, 7507}, {113, 113},   {111, 111},   {7514, 1100},
};
// Every other dialog: its controls and the buttons 1 and 2 lead to the
// dialog's own panel.
constexpr HelpSubtableEntry kDirectory[] = {{7901, 7900}, {7902, 7900}, {7903, 7900}, {7904, 7900}, {1, 7900}, {2, 7900}};
constexpr HelpSubtableEntry kProgress[] = {{7701, 7700}, {7703, 7700}, {7704, 7700}, {7705, 7700}, {7706, 7700}, {1, 7700}, {2, 7700}};
constexpr HelpSubtableEntry kProduct[] = {{1103, 1100}, {1, 1100}, {2, 1100}};
constexpr HelpSubtableEntry kAdditionalFiles[] = {{7601, 7600}, {7602, 7600}, {7603, 7600}, {7604, 7600}, {7605, 7600}, {1, 7600}, {2, 7600}};
constexpr HelpSubtableEntry kFileSpecification[] = {{7807, 7800}, {7805, 7800}, {7806, 7800}, {1, 7800}, {2, 7800}};
constexpr HelpSubtableEntry kPreferences[] = {{8102, 8100}, {8103, 8100}, {8104, 8100}, {8105, 8100}, {8106, 8100},
                                              {8107, 8100}, {8108, 8100}, {8109, 8100}, {8101, 8100}, {1, 8100}, {2, 8100}};
constexpr HelpSubtableEntry kReset[] = {{7001, 7000}, {7002, 7000}, {7003, 7000}, {7004, 7000}, {7005, 7000}, {7006, 7000}, {1, 7000}, {2, 7000}};
// Unlike the other dialogs, window 8200 has no panel of its own number: its controls lead to 7530,
// the panel of the main window's command 7530. Its row in kTable names 7530 as the extended panel
// too.
constexpr HelpSubtableEntry kName[] = {{8201, 7530}, {8203, 7530}, {1, 7530}, {2, 7530}};
constexpr HelpSubtableEntry kCreate[] = {{8302, 8300}, {8303, 8300}, {8304, 8300}, {1, 8300}, {2, 8300}};

// Each row holds the window id, its extended panel and a span over one of the arrays above. The
// spans own nothing and rely on those arrays having static storage. A new dialog needs both a
// subtable and a row here.
constexpr HelpTableEntry kTable[] = {
    {7500, 7500, kMainWindow},        {7900, 7900, kDirectory}, {7700, 7700, kProgress},
    {1100, 1100, kProduct},           {7600, 7600, kAdditionalFiles},
    {7800, 7800, kFileSpecification}, {8100, 8100, kPreferences},
    {7000, 7000, kReset},             {8200, 7530, kName},      {8300, 8300, kCreate},
};

}  // namespace

// The span refers to static data, so it stays valid for the whole run.
std::span<const HelpTableEntry> WddeskHelpTable() { return kTable; }

// For window 7500, control 7522 has an entry and gives 7000; control 7502 has none and gives the
// extended panel 7500. A window id such as 9999 gives nothing.
std::optional<ULONG> HelpPanelFor(ULONG windowId, ULONG controlId) {
  for (const HelpTableEntry& window : kTable) {
    if (window.windowId != windowId) continue;
    for (const HelpSubtableEntry& entry : window.subtable)
      if (entry.controlId == controlId) return entry.panel;
    // Reached when the subtable has no entry for the control. The search ends with the first row
    // of a window, so a second row for the same id would have no effect.
    return window.extendedPanel;
  }
  return std::nullopt;
}

}  // namespace wddesk::windows
