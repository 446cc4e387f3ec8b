// Setup strings: "KEY=value;" settings, as WinCreateObject, WinSetObjectData
// and wpSetup take them, and the word tables of their keywords.
//
// Reading: blanks, CR and LF before a key are skipped; keys compare without
// regard to case; a value runs to the next ";" ("^;" stands for a ";" inside
// it). A piece without "=" continues the value before it ("PARAMETERS=a;b;"
// is one setting, as a string built from an object's settings writes it).
// An unknown keyword is ignored by every class, as the shell does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace os2::wps {

struct SetupSetting {
  std::string key;  // upper case as given ("SET PATH" for an environment line)
  std::string value;
};

std::vector<SetupSetting> ParseSetupString(std::string_view setup);
// The first setting of that key (case ignored), or none.
std::optional<std::string> FindSetupValue(std::string_view setup, std::string_view key);
bool KeyIs(const SetupSetting& setting, std::string_view key);
// YES / NO (also 1 / 0, ON / OFF); none for another word.
std::optional<bool> YesNo(std::string_view value);

// PROGTYPE words <-> session types (DEFAULT 0 ... PROG_31_STD 20, RESERVED 255).
const char* ProgTypeWord(ULONG sessionType);  // "" for a type without a word
std::optional<ULONG> ProgTypeFromWord(std::string_view word);

// The style keywords (TEMPLATE, NODRAG, NODROP, NOMOVE, NOCOPY, NORENAME,
// NODELETE, NOSHADOW / NOLINK, NOPRINT, NOTVISIBLE, NOSETTINGS, NODROPON)
// and their OBJSTYLE_* bits.
struct StyleKeyword {
  const char* key;
  ULONG bits;
};
std::vector<StyleKeyword> StyleKeywords();

// ICONVIEW / TREEVIEW / DETAILSVIEW words -> container attributes of the
// view; none when the words name no layout.
std::optional<ULONG> IconViewAttributes(std::string_view value);
std::optional<ULONG> TreeViewAttributes(std::string_view value);
std::optional<ULONG> DetailsViewAttributes(std::string_view value);

}  // namespace os2::wps
