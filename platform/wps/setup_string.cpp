#include "dos/os2err.h"
#include "setup_string.h"

#include <cctype>

#include "dos/paths.h"
#include "wptypes.h"

namespace os2::wps {

static std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

static std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  return text;
}

// The pieces between unescaped ";", with "^;" turned into ";".
static std::vector<std::string> SplitPieces(std::string_view setup) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < setup.size(); ++i) {
    if (setup[i] == '^' && i + 1 < setup.size() && setup[i + 1] == ';') {
      piece += ';';
      ++i;
      continue;
    }
    if (setup[i] == ';') {
      pieces.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    piece += setup[i];
  }
  if (!TrimLeft(piece).empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<SetupSetting> ParseSetupString(std::string_view setup) {
  std::vector<SetupSetting> settings;
  for (const std::string& raw : SplitPieces(setup)) {
    std::string_view piece = TrimLeft(raw);
    std::size_t equals = piece.find('=');  // "SET NAME=value" gives the key "SET NAME"
    if (equals == std::string_view::npos || equals == 0) {
      if (!settings.empty()) settings.back().value += ";" + raw;
      continue;
    }
    std::string_view key = piece.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    settings.push_back({Upper(key), std::string(piece.substr(equals + 1))});
  }
  return settings;
}

bool KeyIs(const SetupSetting& setting, std::string_view key) { return setting.key == Upper(key); }

std::optional<std::string> FindSetupValue(std::string_view setup, std::string_view key) {
  for (SetupSetting& setting : ParseSetupString(setup))
    if (KeyIs(setting, key)) return std::move(setting.value);
  return std::nullopt;
}

std::optional<bool> YesNo(std::string_view value) {
  std::string word = Upper(value);
  if (word == "YES" || word == "1" || word == "ON") return true;
  if (word == "NO" || word == "0" || word == "OFF") return false;
  return std::nullopt;
}

static constexpr const char* kProgTypeWords[] = {
    "DEFAULT", "FULLSCREEN", "WINDOWABLEVIO", "PM", "VDM", "GROUP", "DLL", "WINDOWEDVDM", "PDD", "VDD",
    "WINDOW_REAL", "STD", "WINDOW_AUTO", "STDSEAMLESSVDM", "STDSEAMLESSCOMMON", "PROG_31_STDSEAMLESSVDM",
    "PROG_31_STDSEAMLESSCOMMON", "PROG_31_ENHSEAMLESSVDM", "PROG_31_ENHSEAMLESSCOMMON", "PROG_31_ENH",
    "PROG_31_STD"};

const char* ProgTypeWord(ULONG sessionType) {
  if (sessionType < std::size(kProgTypeWords)) return kProgTypeWords[sessionType];
  return sessionType == PROG_RESERVED ? "RESERVED" : "";
}

std::optional<ULONG> ProgTypeFromWord(std::string_view word) {
  std::string upper = Upper(word);
  for (ULONG i = 0; i < std::size(kProgTypeWords); ++i)
    if (upper == kProgTypeWords[i]) return i;
  if (upper == "RESERVED") return PROG_RESERVED;
  // Other names OS/2 accepts for the same sessions.
  if (upper == "WINDOWEDVIO" || upper == "WINDOWABLE") return PROG_WINDOWABLEVIO;
  if (upper == "SEPARATEWIN" || upper == "WIN") return 7;
  return std::nullopt;
}

std::vector<StyleKeyword> StyleKeywords() {
  return {{"TEMPLATE", OBJSTYLE_TEMPLATE}, {"NODRAG", OBJSTYLE_NODRAG},     {"NODROP", OBJSTYLE_NODROP},
          {"NODROPON", OBJSTYLE_NODROPON}, {"NOMOVE", OBJSTYLE_NOMOVE},     {"NOCOPY", OBJSTYLE_NOCOPY},
          {"NORENAME", OBJSTYLE_NORENAME}, {"NODELETE", OBJSTYLE_NODELETE}, {"NOSHADOW", OBJSTYLE_NOLINK},
          {"NOLINK", OBJSTYLE_NOLINK},     {"NOPRINT", OBJSTYLE_NOPRINT},   {"NOTVISIBLE", OBJSTYLE_NOTVISIBLE},
          {"NOSETTINGS", OBJSTYLE_NOSETTINGS}};
}

// "A,B" (either order) as two upper-case words.
static std::vector<std::string> Words(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  for (char c : value) {
    if (c == ',' || c == ' ') {
      if (!word.empty()) words.push_back(Upper(word));
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(Upper(word));
  return words;
}

static bool Has(const std::vector<std::string>& words, std::string_view word) {
  for (const std::string& w : words)
    if (w == word) return true;
  return false;
}

// NONGRID: icons; FLOWED / NONFLOWED: names (flowed or in one column);
// then MINI, NORMAL or INVISIBLE (text only).
std::optional<ULONG> IconViewAttributes(std::string_view value) {
  std::vector<std::string> words = Words(value);
  bool mini = Has(words, "MINI"), invisible = Has(words, "INVISIBLE");
  bool flowed = Has(words, "FLOWED");
  if (Has(words, "NONGRID")) return CV_ICON | (mini ? CV_MINI : 0);
  if (!flowed && !Has(words, "NONFLOWED")) return std::nullopt;
  if (invisible) return CV_TEXT | (flowed ? CV_FLOW : 0);
  return CV_NAME | (flowed ? CV_FLOW : 0) | (mini ? CV_MINI : 0);
}

// NORMAL / MINI / INVISIBLE, then LINES / NOLINES.
std::optional<ULONG> TreeViewAttributes(std::string_view value) {
  std::vector<std::string> words = Words(value);
  ULONG attributes = CV_TREE;
  if (Has(words, "INVISIBLE"))
    attributes |= CV_TEXT;
  else if (Has(words, "MINI"))
    attributes |= CV_ICON | CV_MINI;
  else if (Has(words, "NORMAL"))
    attributes |= CV_ICON;
  else
    return std::nullopt;
  if (Has(words, "LINES")) attributes |= CA_TREELINE;
  return attributes;
}

std::optional<ULONG> DetailsViewAttributes(std::string_view value) {
  std::vector<std::string> words = Words(value);
  if (Has(words, "MINI")) return CV_DETAIL | CV_MINI;
  if (Has(words, "NORMAL")) return CV_DETAIL;
  return std::nullopt;
}

}  // namespace os2::wps
