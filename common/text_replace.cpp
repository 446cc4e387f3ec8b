#include "common/text_replace.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace common {

static char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

static size_t FindIgnoringCase(std::string_view text, std::string_view search) {
  auto equal = [](char a, char b) { return Upper(a) == Upper(b); };
  auto found = std::search(text.begin(), text.end(), search.begin(), search.end(), equal);
  return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
}

BOOL ReplaceText(std::string& text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return FALSE;
  const size_t at = FindIgnoringCase(text, search);
  if (at == std::string_view::npos) return FALSE;
  try {
    text.replace(at, search.size(), replacement);
  } catch (const std::bad_alloc&) {
    return FALSE;  // the text is left as it was
  }
  return TRUE;
}

BOOL ReplaceText(char* text, ULONG bufferSize, PCSZ search, PCSZ replacement) {
  if (!text || bufferSize == 0 || !search || !replacement) return FALSE;
  std::string result;
  try {
    result.assign(text, ::strnlen(text, bufferSize));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!ReplaceText(result, search, replacement)) return FALSE;
  const size_t kept = std::min<size_t>(result.size(), bufferSize - 1);
  std::memcpy(text, result.data(), kept);
  text[kept] = '\0';
  return TRUE;
}

}  // namespace common
