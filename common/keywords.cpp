#include "common/keywords.h"

#include <cstring>

namespace common {

static char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

static bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

static std::string_view Field(const char* field, size_t size) {
  return std::string_view(field, ::strnlen(field, size));
}

static bool IsDelimiter(std::string_view delimiters, char c) {
  return delimiters.find(c) != std::string_view::npos;
}

// What follows a matched keyword: the run of delimiters behind it is skipped
// only when the keyword stands as a word of its own.
static std::string_view ValueAfter(std::string_view rest, std::string_view delimiters) {
  if (!rest.empty() && !IsDelimiter(delimiters, rest.front())) return rest;
  size_t start = 0;
  while (start < rest.size() && IsDelimiter(delimiters, rest[start])) ++start;
  return rest.substr(start);
}

LONG MatchKeyword(std::string_view line, const KeywordEntry* table, std::string_view* value) {
  if (value) *value = line;
  if (!table) return kNoKeyword;
  const size_t firstNonBlank = line.find_first_not_of(' ');
  const std::string_view text =
      firstNonBlank == std::string_view::npos ? std::string_view() : line.substr(firstNonBlank);
  for (const KeywordEntry* entry = table; entry->keyword[0] != '\0'; ++entry) {
    const std::string_view keyword = Field(entry->keyword, kKeywordSize);
    if (!BeginsWithIgnoringCase(text, keyword)) continue;
    if (value) *value = ValueAfter(text.substr(keyword.size()), Field(entry->delimiters, kDelimiterSize));
    return entry->id;
  }
  return kNoKeyword;
}

}  // namespace common
