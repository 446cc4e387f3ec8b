// Keyword tables and the matcher with which every line-oriented file of the
// suite is read (control files, CONFIG.SYS, response files, object make
// files, resource files).
//
// A table is an array of KeywordEntry ended by an entry whose keyword is
// empty. Entries are tried in table order, so when one keyword begins
// another the earlier entry wins. Several entries may share an id (all the
// comment words of a table, for instance).
#pragma once

#include <string_view>

#include "dos/os2def.h"

namespace common {

inline constexpr size_t kKeywordSize = 32;    // up to 31 characters
inline constexpr size_t kDelimiterSize = 16;  // up to 15 characters

struct KeywordEntry {
  char keyword[kKeywordSize];
  LONG id;
  char delimiters[kDelimiterSize];
};

inline constexpr LONG kNoKeyword = -1;

// Matches the line, after its leading spaces (tabs are not skipped), against
// the table, comparing each keyword without regard to case. On a match the
// value is what follows the keyword and the run of the entry's delimiters
// behind it; when the keyword only begins a longer word, the line still
// counts as that entry and the value begins right after the keyword. Returns
// the entry's id; without a match kNoKeyword, the value being the whole line.
LONG MatchKeyword(std::string_view line, const KeywordEntry* table, std::string_view* value);

}  // namespace common
