// One Workplace Shell object definition as WDOBJED edits and runs it, the
// record list of one file, and the two conversions between a record and the
// flat setup string the shell takes.
//
// An empty text field and an absent one are the same everywhere: neither is
// written. Setup strings stay below kMaxSetupLength characters; a composed
// one that would be longer ends after the last whole setting that fits.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wdobjed {

inline constexpr size_t kMaxClassLength = 128;
inline constexpr size_t kMaxTitleLength = 255;
inline constexpr size_t kMaxLocationLength = 255;
inline constexpr size_t kMaxObjectIdLength = 259;
inline constexpr size_t kMaxSetupLength = 2047;

enum class Style : unsigned char { Unset, No, Yes };
inline constexpr size_t kStyleCount = 11;

struct StyleInfo {
  const char* keyword;   // written, and read
  const char* checkBox;  // the editor's check box text
};
// Index order: TEMPLATE, NOCOPY, NODELETE, NORENAME, NOPRINT, NOLINK,
// NOMOVE, NODRAG, NOSETTINGS, NODROP, NOTVISIBLE.
extern const std::array<StyleInfo, kStyleCount> kStyles;
inline constexpr size_t kNoLinkStyle = 5;  // also read as NOSHADOW

struct ActionInfo {
  char letter;
  const char* radioButton;
  const char* description;
  const char* resourceWord;  // null: not written to resource files
};
// U, R, F, D, E.
extern const std::array<ActionInfo, 5> kActions;
// The entry of a letter (either case); null for an unknown letter.
const ActionInfo* FindAction(char letter);

inline constexpr char kHomeToken[] = "<HOME>";
bool IsHomeToken(std::string_view location);

struct ObjectRecord {
  char action = '\0';  // as read; '\0' when the record had none
  std::string className;
  std::string title;
  std::string location;
  std::string objectId;   // without "OBJECTID=" and ";"
  std::string setupText;  // the other settings, a line break after each ";"
  std::array<Style, kStyleCount> styles{};

  bool operator==(const ObjectRecord&) const = default;
};

// A record of the editor's list with the copy its Undo goes back to.
struct ListedRecord {
  ObjectRecord record;
  ObjectRecord undo;
};

struct RecordList {
  std::vector<ListedRecord> records;
  size_t current = 0;
  bool usesHome = false;  // a record's location is the home token
  bool changed = false;

  void Append(const ObjectRecord& record) { records.push_back({record, record}); }
  std::vector<ObjectRecord> Records() const;
};

// Decomposes a flat setup string into styles, object ID and setup text.
void SplitSetupString(std::string_view setupString, ObjectRecord& record);
// The flat setup string handed to the shell: the setup text's settings,
// the styles that are set, then the object ID.
std::string BuildSetupString(const ObjectRecord& record);

// Setup text settings: the pieces between runs of CR, LF and ";".
std::vector<std::string_view> SetupTextSettings(std::string_view setupText);
// "KEYWORD=YES;" / "KEYWORD=NO;" for a style that is set.
std::string StyleSetting(size_t index, Style value);

// Replaces every home token in the text (case ignored) by the home
// location; inserted text is not searched again. The result is cut at
// kMaxSetupLength.
void ReplaceHomeToken(std::string& text, std::string_view homeLocation);

}  // namespace wdobjed
