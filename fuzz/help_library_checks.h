// What every help library the help window is given must hold, checked by
// the fuzz targets that make one: the panel ids in `ids` are its own, its
// keys panel is one of them, every text line splits and every link lands.
#pragma once

#include <cstdlib>
#include <set>

#include "pm/help_library.h"

namespace fuzz {

inline void CheckKeysPanelAndLinks(const os2::pm::HelpLibrary& library, const std::set<USHORT>& ids) {
  if (library.keysPanel != 0 && !ids.count(library.keysPanel)) std::abort();
  for (const auto& panel : library.panels)
    for (const auto& line : panel.lines) {
      const auto pieces = os2::pm::SplitHelpLine(line);
      if (!pieces) std::abort();
      for (const auto& piece : *pieces)
        if (piece.link != 0 && !ids.count(piece.link)) std::abort();
    }
}

}  // namespace fuzz
