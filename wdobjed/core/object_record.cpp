#include "object_record.h"

#include <cctype>

#include "common/keywords.h"

namespace wdobjed {

const std::array<StyleInfo, kStyleCount> kStyles = {{
    {"TEMPLATE", "Template"},
    {"NOCOPY", "No Copy"},
    {"NODELETE", "No Delete"},
    {"NORENAME", "No Rename"},
    {"NOPRINT", "No Print"},
    {"NOLINK", "No Shadow"},
    {"NOMOVE", "No Move"},
    {"NODRAG", "No Drag"},
    {"NOSETTINGS", "No Settings"},
    {"NODROP", "No Drop"},
    {"NOTVISIBLE", "Not Visible"},
}};

const std::array<ActionInfo, 5> kActions = {{
    {'U', "Create or Update", "Create object or update settings", "UPDATE"},
    {'R', "Create or Replace", "Create object, replace if exists", "REPLACE"},
    {'F', "Create or Fail", "Create object, fail if exists", "FAIL"},
    {'D', "Delete Location", "Delete object", "DELETE"},
    {'E', "Update Location", "Setup object data", nullptr},
}};

namespace {

constexpr LONG kObjectIdKeyword = 100;

// The style keywords by index, NOSHADOW for index 5, then OBJECTID.
const common::KeywordEntry kSettingTable[] = {
    {"TEMPLATE", 0, " =:\t\","},   {"NOCOPY", 1, " =:\t\","},     {"NODELETE", 2, " =:\t\","},
    {"NORENAME", 3, " =:\t\","},   {"NOPRINT", 4, " =:\t\","},    {"NOLINK", 5, " =:\t\","},
    {"NOSHADOW", 5, " =:\t\","},   {"NOMOVE", 6, " =:\t\","},     {"NODRAG", 7, " =:\t\","},
    {"NOSETTINGS", 8, " =:\t\","}, {"NODROP", 9, " =:\t\","},     {"NOTVISIBLE", 10, " =:\t\","},
    {"OBJECTID", kObjectIdKeyword, " =:\t\","}, {"", 0, ""},
};

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool IsSetupSeparator(char c) { return c == '\r' || c == '\n' || c == ';'; }

// Appends settings while they fit below the setup string limit.
class SetupComposer {
 public:
  void Add(std::string_view setting) {
    if (full_) return;
    if (text_.size() + setting.size() + 1 > kMaxSetupLength) {
      full_ = true;
      return;
    }
    text_.append(setting);
    text_.push_back(';');
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  bool full_ = false;
};

}  // namespace

const ActionInfo* FindAction(char letter) {
  for (const ActionInfo& action : kActions)
    if (action.letter == Upper(letter)) return &action;
  return nullptr;
}

bool IsHomeToken(std::string_view location) {
  constexpr std::string_view token = kHomeToken;
  if (location.size() != token.size()) return false;
  for (size_t i = 0; i < token.size(); ++i)
    if (Upper(location[i]) != token[i]) return false;
  return true;
}

std::vector<ObjectRecord> RecordList::Records() const {
  std::vector<ObjectRecord> result;
  for (const ListedRecord& listed : records) result.push_back(listed.record);
  return result;
}

void SplitSetupString(std::string_view setupString, ObjectRecord& record) {
  std::string setupText;
  while (!setupString.empty()) {
    const size_t end = setupString.find(';');
    const std::string_view setting = setupString.substr(0, end);
    const bool hasSemicolon = end != std::string_view::npos;
    setupString.remove_prefix(hasSemicolon ? end + 1 : setupString.size());
    std::string_view value;
    const LONG id = common::MatchKeyword(setting, kSettingTable, &value);
    if (id == kObjectIdKeyword) {
      record.objectId = std::string(value.substr(0, kMaxObjectIdLength));
    } else if (id >= 0) {
      record.styles[id] = !value.empty() && Upper(value.front()) == 'Y' ? Style::Yes : Style::No;
    } else {
      setupText.append(setting);
      if (hasSemicolon) setupText.append(";\n");
    }
  }
  record.setupText = std::move(setupText);
}

std::vector<std::string_view> SetupTextSettings(std::string_view setupText) {
  std::vector<std::string_view> settings;
  size_t at = 0;
  while (at < setupText.size()) {
    while (at < setupText.size() && IsSetupSeparator(setupText[at])) ++at;
    size_t end = at;
    while (end < setupText.size() && !IsSetupSeparator(setupText[end])) ++end;
    if (end > at) settings.push_back(setupText.substr(at, end - at));
    at = end;
  }
  return settings;
}

std::string StyleSetting(size_t index, Style value) {
  return std::string(kStyles[index].keyword) + (value == Style::Yes ? "=YES" : "=NO");
}

std::string BuildSetupString(const ObjectRecord& record) {
  SetupComposer composer;
  for (std::string_view setting : SetupTextSettings(record.setupText)) composer.Add(setting);
  for (size_t i = 0; i < kStyleCount; ++i)
    if (record.styles[i] != Style::Unset) composer.Add(StyleSetting(i, record.styles[i]));
  if (!record.objectId.empty()) composer.Add("OBJECTID=" + record.objectId);
  return composer.Take();
}

void ReplaceHomeToken(std::string& text, std::string_view homeLocation) {
  constexpr std::string_view token = kHomeToken;
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    if (IsHomeToken(std::string_view(text).substr(at, token.size()))) {
      result.append(homeLocation);
      at += token.size();
    } else {
      result.push_back(text[at++]);
    }
  }
  if (result.size() > kMaxSetupLength) result.resize(kMaxSetupLength);
  text = std::move(result);
}

}  // namespace wdobjed
