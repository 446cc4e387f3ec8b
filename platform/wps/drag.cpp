#include "drag.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct StringTable {
  std::mutex mutex;
  std::vector<std::string> texts;  // handle - 1; freed slots hold nothing
  std::vector<bool> used;
};

StringTable& Strings() {
  static StringTable table;
  return table;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The words of "(a,b)" or a lone word; none when the group is not closed.
bool GroupWords(std::string_view group, std::vector<std::string_view>& words) {
  group = Trim(group);
  if (group.empty()) return false;
  if (group.front() == '(') {
    if (group.size() < 2 || group.back() != ')') return false;
    group = group.substr(1, group.size() - 2);
  }
  while (true) {
    std::size_t comma = group.find(',');
    words.push_back(Trim(group.substr(0, comma)));
    if (comma == std::string_view::npos) return true;
    group.remove_prefix(comma + 1);
  }
}

bool Matches(std::string_view word, std::string_view wanted) { return wanted.empty() || word == wanted; }

bool PairOffers(std::string_view pair, std::string_view mechanism, std::string_view format) {
  pair = Trim(pair);
  if (pair.size() < 2 || pair.front() != '<' || pair.back() != '>') return false;
  std::string_view inner = pair.substr(1, pair.size() - 2);
  std::size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return false;
  return Matches(Trim(inner.substr(0, comma)), mechanism) && Matches(Trim(inner.substr(comma + 1)), format);
}

bool CrossOffers(std::string_view cross, std::string_view mechanism, std::string_view format) {
  std::size_t times = cross.find(")x(");
  if (times == std::string_view::npos) return false;
  std::vector<std::string_view> mechanisms, formats;
  if (!GroupWords(cross.substr(0, times + 1), mechanisms) || !GroupWords(cross.substr(times + 2), formats))
    return false;
  auto any = [](const std::vector<std::string_view>& words, std::string_view wanted) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return Matches(w, wanted); });
  };
  return any(mechanisms, mechanism) && any(formats, format);
}

// The next top-level term: up to a comma outside brackets.
std::string_view NextTerm(std::string_view& rest) {
  int depth = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '<' || c == '(') ++depth;
    if ((c == '>' || c == ')') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      std::string_view term = rest.substr(0, i);
      rest.remove_prefix(i + 1);
      return term;
    }
  }
  std::string_view term = rest;
  rest = {};
  return term;
}

}  // namespace

HSTR DrgAddStrHandle(PCSZ text) {
  if (!text) return 0;
  StringTable& table = Strings();
  std::lock_guard lock(table.mutex);
  table.texts.emplace_back(text);
  table.used.push_back(true);
  return static_cast<HSTR>(table.texts.size());
}

BOOL DrgDeleteStrHandle(HSTR handle) {
  StringTable& table = Strings();
  std::lock_guard lock(table.mutex);
  if (handle == 0 || handle > table.texts.size() || !table.used[handle - 1]) return FALSE;
  table.used[handle - 1] = false;
  table.texts[handle - 1].clear();
  return TRUE;
}

ULONG DrgQueryStrName(HSTR handle, ULONG length, PSZ buffer) {
  StringTable& table = Strings();
  std::lock_guard lock(table.mutex);
  if (!buffer || length == 0 || handle == 0 || handle > table.texts.size() || !table.used[handle - 1]) return 0;
  const std::string& text = table.texts[handle - 1];
  std::size_t copied = std::min<std::size_t>(text.size(), length - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<ULONG>(copied);
}

ULONG DrgQueryDragitemCount(const DRAGINFO* dragInfo) { return dragInfo ? dragInfo->cditem : 0; }

PDRAGITEM DrgQueryDragitemPtr(const DRAGINFO* dragInfo, ULONG index) {
  if (!dragInfo || !dragInfo->items || index >= dragInfo->cditem) return nullptr;
  return &dragInfo->items[index];
}

BOOL DrgQueryDragitem(const DRAGINFO* dragInfo, ULONG size, DRAGITEM* item, ULONG index) {
  PDRAGITEM source = DrgQueryDragitemPtr(dragInfo, index);
  if (!source || !item || size == 0) return FALSE;
  std::memcpy(item, source, std::min<std::size_t>(size, sizeof(DRAGITEM)));
  return TRUE;
}

bool RmfOffers(std::string_view rmf, std::string_view mechanism, std::string_view format) {
  std::string_view rest = rmf;
  while (!rest.empty()) {
    std::string_view term = Trim(NextTerm(rest));
    if (term.empty()) continue;
    if (term.front() == '<' ? PairOffers(term, mechanism, format) : CrossOffers(term, mechanism, format)) return true;
  }
  return false;
}

BOOL DrgVerifyRMF(const DRAGITEM* item, PCSZ mechanism, PCSZ format) {
  if (!item) return FALSE;
  StringTable& table = Strings();
  std::string rmf;
  {
    std::lock_guard lock(table.mutex);
    HSTR handle = item->hstrRMF;
    if (handle == 0 || handle > table.texts.size() || !table.used[handle - 1]) return FALSE;
    rmf = table.texts[handle - 1];
  }
  return RmfOffers(rmf, mechanism ? mechanism : "", format ? format : "") ? TRUE : FALSE;
}

namespace os2::wps {

ObjectDrag::ObjectDrag(const std::vector<WPObject*>& objects, USHORT operation) {
  records_.resize(objects.size());  // never grows again: item ids point into it
  for (std::size_t i = 0; i < objects.size(); ++i) {
    records_[i].object = objects[i];
    DRAGITEM item;
    item.ulItemID = reinterpret_cast<std::uintptr_t>(&records_[i].record);
    item.hstrType = DrgAddStrHandle("DRT_UNKNOWN");
    item.hstrRMF = DrgAddStrHandle("<DRM_OBJECT,DRF_OBJECT>");
    item.fsSupportedOps = DO_COPY | DO_MOVE | DO_LINK;
    items_.push_back(item);
  }
  info_.usOperation = operation;
  info_.cditem = static_cast<USHORT>(items_.size());
  info_.items = items_.data();
}

ObjectDrag::~ObjectDrag() {
  for (const DRAGITEM& item : items_) {
    DrgDeleteStrHandle(item.hstrType);
    DrgDeleteStrHandle(item.hstrRMF);
  }
}

void ObjectDrag::AddForeignItem(std::string_view rmf) {
  DRAGITEM item;
  item.hstrType = DrgAddStrHandle("DRT_TEXT");
  item.hstrRMF = DrgAddStrHandle(std::string(rmf).c_str());
  items_.push_back(item);
  info_.cditem = static_cast<USHORT>(items_.size());
  info_.items = items_.data();
}

}  // namespace os2::wps
