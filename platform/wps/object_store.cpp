#include "object_store.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/paths.h"
#include "dos/state.h"
#include "prf/prf.h"

namespace os2::wps {

std::string HandleKey(HOBJECT object) {
  char key[16];
  std::snprintf(key, sizeof key, "%lX", static_cast<unsigned long>(object & 0xFFFF));
  return key;
}

// --- Records ---------------------------------------------------------------------------

static void Put16(Bytes& out, ULONG value) {
  out.push_back(std::byte(value & 0xFF));
  out.push_back(std::byte((value >> 8) & 0xFF));
}

static void Put32(Bytes& out, ULONG value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

static void PutText(Bytes& out, std::string_view text) {
  for (char c : text) out.push_back(std::byte(static_cast<unsigned char>(c)));
}

static ULONG Get16(std::span<const std::byte> in, std::size_t at) {
  return std::to_integer<ULONG>(in[at]) | std::to_integer<ULONG>(in[at + 1]) << 8;
}

static ULONG Get32(std::span<const std::byte> in, std::size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

Bytes EncodeObjectRecord(const ObjectRecord& record) {
  Bytes out;
  PutText(out, record.className);
  out.push_back(std::byte(0));
  for (const auto& [where, value] : record.values) {
    Put16(out, static_cast<ULONG>(where.first.size()));
    PutText(out, where.first);
    Put32(out, where.second);
    Put16(out, static_cast<ULONG>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

bool DecodeObjectRecord(std::span<const std::byte> bytes, ObjectRecord& record) {
  record = {};
  auto end = std::find(bytes.begin(), bytes.end(), std::byte(0));
  if (end == bytes.end() || end == bytes.begin()) return false;
  record.className.assign(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
  std::size_t at = record.className.size() + 1;
  while (at < bytes.size()) {
    if (at + 2 > bytes.size()) return false;
    std::size_t keyLength = Get16(bytes, at);
    at += 2;
    if (at + keyLength + 6 > bytes.size()) return false;
    std::string classKey(reinterpret_cast<const char*>(bytes.data() + at), keyLength);
    at += keyLength;
    ULONG key = Get32(bytes, at);
    std::size_t length = Get16(bytes, at + 4);
    at += 6;
    if (at + length > bytes.size()) return false;
    record.values[{classKey, key}] = Bytes(bytes.begin() + at, bytes.begin() + at + length);
    at += length;
  }
  return true;
}

// --- The lock ----------------------------------------------------------------------------

namespace {
thread_local int storeLockDepth = 0;  // StoreLocks this thread holds
}

StoreLock::~StoreLock() {
  if (counted_) --storeLockDepth;
}

APIRET StoreLock::Take() {
  if (counted_) return NO_ERROR;
  if (storeLockDepth > 0) {
    counted_ = true;
    ++storeLockDepth;
    return NO_ERROR;
  }
  dos::SystemState state = dos::CurrentSystemState();
  if (state.userProfile.empty()) return ERROR_INVALID_FUNCTION;
  dos::ResolvedPath where;
  if (APIRET rc = dos::ResolvePath(state.userProfile, where)) return rc;
  if (APIRET rc = lock_.Take(where.host, "objects")) return rc;
  counted_ = true;
  ++storeLockDepth;
  return NO_ERROR;
}

// --- Profile values ------------------------------------------------------------------------

static bool ReadValue(HINI hini, PCSZ app, PCSZ key, Bytes& out) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, key, &size)) return false;
  out.resize(size);
  if (size == 0) return true;
  if (!PrfQueryProfileData(hini, app, key, out.data(), &size)) return false;
  out.resize(size);
  return true;
}

static APIRET WriteValue(HINI hini, PCSZ app, PCSZ key, const Bytes& bytes) {
  if (bytes.size() > 65535) return ERROR_BUFFER_OVERFLOW;
  return PrfWriteProfileData(hini, app, key, bytes.data(), static_cast<ULONG>(bytes.size())) ? NO_ERROR
                                                                                            : ERROR_WRITE_FAULT;
}

static APIRET DeleteValue(HINI hini, PCSZ app, PCSZ key) {
  return PrfWriteProfileData(hini, app, key, nullptr, 0) ? NO_ERROR : ERROR_WRITE_FAULT;
}

// A zero-separated name list (a null key's answer) as strings.
static std::vector<std::string> SplitNames(const Bytes& list) {
  std::vector<std::string> names;
  std::string name;
  for (std::byte b : list) {
    char c = static_cast<char>(b);
    if (c) {
      name += c;
      continue;
    }
    if (name.empty()) break;
    names.push_back(std::move(name));
    name.clear();
  }
  return names;
}

// --- Abstract objects -----------------------------------------------------------------------

APIRET AllocateAbstractHandle(HOBJECT& object) {
  Bytes list;
  std::vector<bool> used(0x10000, false);
  ULONG highest = 0;
  if (ReadValue(HINI_USERPROFILE, kAbstractObjectsApp, nullptr, list)) {
    for (const std::string& key : SplitNames(list)) {
      unsigned long value = std::strtoul(key.c_str(), nullptr, 16);
      if (value == 0 || value > 0xFFFF) continue;
      used[value] = true;
      highest = std::max<ULONG>(highest, value);
    }
  }
  // A destroyed object's handle is not given again soon: references to it
  // (shadows, object IDs of other profiles) must not find a new object.
  ULONG lastGiven = static_cast<ULONG>(PrfQueryProfileInt(HINI_USERPROFILE, kAbstractCounterApp, kLastGivenKey, 0));
  ULONG start = std::max(highest, lastGiven & 0xFFFF);
  for (ULONG step = 1; step <= 0xFFFF; ++step) {
    ULONG candidate = (start + step - 1) % 0xFFFF + 1;
    if (used[candidate]) continue;
    std::string text = std::to_string(candidate);
    if (!PrfWriteProfileString(HINI_USERPROFILE, kAbstractCounterApp, kLastGivenKey, text.c_str()))
      return ERROR_WRITE_FAULT;
    object = AbstractObjectHandle(static_cast<USHORT>(candidate));
    return NO_ERROR;
  }
  return ERROR_NOT_ENOUGH_MEMORY;
}

bool ReadAbstractRecord(HOBJECT object, Bytes& bytes) {
  return ReadValue(HINI_USERPROFILE, kAbstractObjectsApp, HandleKey(object).c_str(), bytes);
}

APIRET WriteAbstractRecord(HOBJECT object, const Bytes& bytes) {
  return WriteValue(HINI_USERPROFILE, kAbstractObjectsApp, HandleKey(object).c_str(), bytes);
}

APIRET DeleteAbstractRecord(HOBJECT object) {
  return DeleteValue(HINI_USERPROFILE, kAbstractObjectsApp, HandleKey(object).c_str());
}

// --- Folder contents ---------------------------------------------------------------------

std::vector<HOBJECT> ReadFolderContent(HOBJECT folder) {
  Bytes bytes;
  std::vector<HOBJECT> content;
  if (!ReadValue(HINI_USERPROFILE, kFolderContentApp, HandleKey(folder).c_str(), bytes)) return content;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) content.push_back(Get32(bytes, at));
  return content;
}

APIRET WriteFolderContent(HOBJECT folder, const std::vector<HOBJECT>& content) {
  std::string key = HandleKey(folder);
  if (content.empty()) return DeleteValue(HINI_USERPROFILE, kFolderContentApp, key.c_str());
  Bytes bytes;
  for (HOBJECT object : content) Put32(bytes, object);
  return WriteValue(HINI_USERPROFILE, kFolderContentApp, key.c_str(), bytes);
}

APIRET AddToFolderContent(HOBJECT folder, HOBJECT object) {
  StoreLock lock;
  if (APIRET rc = lock.Take()) return rc;
  std::vector<HOBJECT> content = ReadFolderContent(folder);
  if (std::find(content.begin(), content.end(), object) != content.end()) return NO_ERROR;
  content.push_back(object);
  return WriteFolderContent(folder, content);
}

APIRET RemoveFromFolderContent(HOBJECT folder, HOBJECT object) {
  StoreLock lock;
  if (APIRET rc = lock.Take()) return rc;
  std::vector<HOBJECT> content = ReadFolderContent(folder);
  auto end = std::remove(content.begin(), content.end(), object);
  if (end == content.end()) return NO_ERROR;
  content.erase(end, content.end());
  return WriteFolderContent(folder, content);
}

// --- Object IDs ----------------------------------------------------------------------------

HOBJECT FindObjectId(std::string_view objectId) {
  std::string key(objectId);
  Bytes bytes;
  if (!ReadValue(HINI_USERPROFILE, kLocationApp, key.c_str(), bytes) || bytes.size() < 4) return 0;
  return Get32(bytes, 0);
}

APIRET WriteObjectId(std::string_view objectId, HOBJECT object) {
  Bytes bytes;
  Put32(bytes, object);
  return WriteValue(HINI_USERPROFILE, kLocationApp, std::string(objectId).c_str(), bytes);
}

APIRET RemoveObjectId(std::string_view objectId) {
  return DeleteValue(HINI_USERPROFILE, kLocationApp, std::string(objectId).c_str());
}

// --- Extended attributes ---------------------------------------------------------------------

static APIRET ReadEas(std::string_view os2Path, const std::vector<std::string>& names, dos::EaSet& eas) {
  Bytes gea = dos::EncodeGea2List(names);
  Bytes fea(dos::MAX_EA_LIST_SIZE + 1024);
  ULONG size = static_cast<ULONG>(fea.size());
  std::memcpy(fea.data(), &size, 4);
  EAOP2 eaop;
  eaop.fpGEA2List = gea.data();
  eaop.fpFEA2List = fea.data();
  if (APIRET rc = DosQueryPathInfo(os2Path, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop)) return rc;
  ULONG used = static_cast<ULONG>(Get32(fea, 0));
  dos::EaSet found;
  if (APIRET rc = dos::DecodeFea2List(std::span(fea.data(), std::min<std::size_t>(used, fea.size())), found))
    return rc;
  for (dos::Ea& ea : found)
    if (!ea.value.empty()) eas.push_back(std::move(ea));
  return NO_ERROR;
}

static APIRET WriteEas(std::string_view os2Path, const dos::EaSet& eas) {
  Bytes fea = dos::EncodeFea2List(eas);
  EAOP2 eaop;
  eaop.fpFEA2List = fea.data();
  return DosSetPathInfo(os2Path, 2, &eaop, sizeof eaop, 0);
}

// A typed value: type word, 16-bit length, the bytes.
static Bytes TypedValue(USHORT type, std::span<const std::byte> data) {
  if (data.empty()) return {};  // an empty value removes the attribute
  Bytes out(4 + data.size());
  out[0] = std::byte(type & 0xFF);
  out[1] = std::byte(type >> 8);
  out[2] = std::byte(data.size() & 0xFF);
  out[3] = std::byte((data.size() >> 8) & 0xFF);
  std::copy(data.begin(), data.end(), out.begin() + 4);
  return out;
}

static bool UntypedValue(const dos::Ea* ea, USHORT type, Bytes& data) {
  if (!ea || ea->value.size() < 4 || Get16(ea->value, 0) != type) return false;
  std::size_t length = std::min<std::size_t>(Get16(ea->value, 2), ea->value.size() - 4);
  data.assign(ea->value.begin() + 4, ea->value.begin() + 4 + length);
  return true;
}

APIRET ReadFileSystemRecord(std::string_view os2Path, Bytes& record, std::string& longName) {
  record.clear();
  longName.clear();
  dos::EaSet eas;
  if (APIRET rc = ReadEas(os2Path, {kClassInfoEa, kLongNameEa}, eas)) return rc;
  UntypedValue(dos::FindEa(eas, kClassInfoEa), dos::EAT_BINARY, record);
  Bytes name;
  if (UntypedValue(dos::FindEa(eas, kLongNameEa), dos::EAT_ASCII, name))
    longName.assign(reinterpret_cast<const char*>(name.data()), name.size());
  return NO_ERROR;
}

APIRET WriteFileSystemRecord(std::string_view os2Path, const Bytes& record, std::string_view longName) {
  if (record.size() > 65535 - 4) return ERROR_EAS_DIDNT_FIT;
  dos::EaSet eas;
  eas.push_back({0, kClassInfoEa, TypedValue(dos::EAT_BINARY, record)});
  eas.push_back({0, kLongNameEa, dos::MakeAsciiEaValue(longName)});
  if (longName.empty()) eas.back().value.clear();
  return WriteEas(os2Path, eas);
}

APIRET ReadIconEa(std::string_view os2Path, Bytes& icon) {
  icon.clear();
  dos::EaSet eas;
  if (APIRET rc = ReadEas(os2Path, {kIconEa}, eas)) return rc;
  UntypedValue(dos::FindEa(eas, kIconEa), dos::EAT_ICON, icon);
  return NO_ERROR;
}

APIRET WriteIconEa(std::string_view os2Path, const Bytes& icon) {
  if (icon.size() > 65535 - 4) return ERROR_EAS_DIDNT_FIT;
  return WriteEas(os2Path, {{0, kIconEa, TypedValue(dos::EAT_ICON, icon)}});
}

// --- Registered classes ----------------------------------------------------------------------

static std::vector<std::pair<std::string, std::string>> ReadPairs(PCSZ key) {
  Bytes bytes;
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!ReadValue(HINI_SYSTEMPROFILE, kObjectsApp, key, bytes)) return pairs;
  std::vector<std::string> words;
  std::string word;
  for (std::byte b : bytes) {
    if (char c = static_cast<char>(b)) {
      word += c;
      continue;
    }
    words.push_back(std::move(word));
    word.clear();
  }
  for (std::size_t i = 0; i + 1 < words.size(); i += 2)
    if (!words[i].empty()) pairs.emplace_back(words[i], words[i + 1]);
  return pairs;
}

static APIRET WritePairs(PCSZ key, const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (pairs.empty()) return DeleteValue(HINI_SYSTEMPROFILE, kObjectsApp, key);
  Bytes bytes;
  for (const auto& [first, second] : pairs) {
    PutText(bytes, first);
    bytes.push_back(std::byte(0));
    PutText(bytes, second);
    bytes.push_back(std::byte(0));
  }
  bytes.push_back(std::byte(0));
  return WriteValue(HINI_SYSTEMPROFILE, kObjectsApp, key, bytes);
}

std::vector<RegisteredClass> ReadClassTable() {
  std::vector<RegisteredClass> classes;
  for (auto& [name, module] : ReadPairs(kClassTableKey)) classes.push_back({name, module});
  return classes;
}

APIRET WriteClassTable(const std::vector<RegisteredClass>& classes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const RegisteredClass& c : classes) pairs.emplace_back(c.className, c.moduleName);
  return WritePairs(kClassTableKey, pairs);
}

std::vector<std::pair<std::string, std::string>> ReadClassReplacements() { return ReadPairs(kClassReplaceKey); }

APIRET WriteClassReplacements(const std::vector<std::pair<std::string, std::string>>& pairs) {
  return WritePairs(kClassReplaceKey, pairs);
}

}  // namespace os2::wps
