#include "ini_file.h"

#include <cstring>
#include <unordered_set>

namespace os2::prf {

namespace {
constexpr std::uint32_t kSignature = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kAppRecordSize = 20;
constexpr std::size_t kKeyRecordSize = 24;

// Little-endian reads from a span that the caller has bounds-checked.
std::uint16_t Word(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                    std::to_integer<unsigned>(bytes[at + 1]) << 8);
}
std::uint32_t Dword(std::span<const std::byte> bytes, std::size_t at) {
  return Word(bytes, at) | static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}

void PutWord(std::byte* at, std::uint32_t value) {
  at[0] = static_cast<std::byte>(value & 0xFF);
  at[1] = static_cast<std::byte>(value >> 8 & 0xFF);
}
void PutDword(std::byte* at, std::uint32_t value) {
  PutWord(at, value & 0xFFFF);
  PutWord(at + 2, value >> 16);
}

// Walks a file's records, failing with a reason at the first damage.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  bool Read(IniFile& out) {
    if (bytes_.size() < kHeaderSize) return Fail("truncated header");
    if (Dword(bytes_, 0) != kSignature) return Fail("no profile signature");
    if (Dword(bytes_, 8) > bytes_.size()) return Fail("file shorter than its header says");
    std::uint32_t app = Dword(bytes_, 4);
    if (app == bytes_.size()) app = 0;  // an empty profile as OS/2 writes it
    while (app != 0) {
      if (!Record(app, kAppRecordSize, "application")) return false;
      std::string name;
      if (!Name(Word(bytes_, app + 12), Dword(bytes_, app + 16), name)) return false;
      if (!Keys(Dword(bytes_, app + 4), name, out)) return false;
      app = Dword(bytes_, app);
    }
    return true;
  }
  const std::string& Why() const { return why_; }

 private:
  bool Keys(std::uint32_t key, const std::string& app, IniFile& out) {
    while (key != 0) {
      if (!Record(key, kKeyRecordSize, "key")) return false;
      std::string name;
      if (!Name(Word(bytes_, key + 8), Dword(bytes_, key + 12), name)) return false;
      std::uint32_t length = Word(bytes_, key + 16);
      std::uint32_t offset = Dword(bytes_, key + 20);
      if (!Fits(offset, length)) return Fail("value beyond the end of the file");
      auto value = bytes_.subspan(length ? offset : 0, length);
      out.Set(app, name, IniValue(value.begin(), value.end()));
      key = Dword(bytes_, key);
    }
    return true;
  }

  bool Record(std::uint32_t offset, std::size_t size, const char* what) {
    if (offset < kHeaderSize || !Fits(offset, size)) return Fail(std::string(what) + " record beyond the end of the file");
    if (!visited_.insert(offset).second) return Fail(std::string(what) + " chain loops");
    return true;
  }

  bool Name(std::uint32_t length, std::uint32_t offset, std::string& name) {
    if (length == 0) return Fail("name without length");
    if (!Fits(offset, length)) return Fail("name beyond the end of the file");
    if (bytes_[offset + length - 1] != std::byte{0}) return Fail("name without zero byte");
    name.assign(reinterpret_cast<const char*>(bytes_.data()) + offset, length - 1);
    return true;
  }

  bool Fits(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  std::span<const std::byte> bytes_;
  std::unordered_set<std::uint32_t> visited_;
  std::string why_;
};
}  // namespace

bool IniFile::Parse(std::span<const std::byte> bytes, IniFile& out, std::string* why) {
  IniFile parsed;
  if (bytes.empty()) {
    out = std::move(parsed);
    return true;
  }
  Reader reader(bytes);
  if (!reader.Read(parsed)) {
    if (why) *why = reader.Why();
    return false;
  }
  out = std::move(parsed);
  return true;
}

std::optional<std::vector<std::byte>> IniFile::Serialize() const {
  std::uint64_t total = kHeaderSize;
  for (const IniApplication& app : applications_) {
    total += kAppRecordSize + app.name.size() + 1;
    for (const IniKey& key : app.keys) total += kKeyRecordSize + key.name.size() + 1 + key.value.size();
  }
  if (total > UINT32_MAX) return std::nullopt;

  std::vector<std::byte> out(total);
  std::byte* base = out.data();
  PutDword(base, kSignature);
  PutDword(base + 4, kHeaderSize);
  PutDword(base + 8, static_cast<std::uint32_t>(total));
  std::uint32_t at = kHeaderSize;
  auto putName = [&](const std::string& name) {
    std::memcpy(base + at, name.data(), name.size());
    at += static_cast<std::uint32_t>(name.size() + 1);  // the zero byte is there already
  };
  for (std::size_t a = 0; a < applications_.size(); ++a) {
    const IniApplication& app = applications_[a];
    std::byte* record = base + at;
    std::uint32_t nameLength = static_cast<std::uint32_t>(app.name.size() + 1);
    at += kAppRecordSize;
    PutWord(record + 12, nameLength);
    PutWord(record + 14, nameLength);
    PutDword(record + 16, at);
    putName(app.name);
    if (!app.keys.empty()) PutDword(record + 4, at);
    for (std::size_t k = 0; k < app.keys.size(); ++k) {
      const IniKey& key = app.keys[k];
      std::byte* keyRecord = base + at;
      std::uint32_t keyNameLength = static_cast<std::uint32_t>(key.name.size() + 1);
      std::uint32_t valueLength = static_cast<std::uint32_t>(key.value.size());
      at += kKeyRecordSize;
      PutWord(keyRecord + 8, keyNameLength);
      PutWord(keyRecord + 10, keyNameLength);
      PutDword(keyRecord + 12, at);
      putName(key.name);
      PutWord(keyRecord + 16, valueLength);
      PutWord(keyRecord + 18, valueLength);
      PutDword(keyRecord + 20, at);
      if (valueLength) std::memcpy(base + at, key.value.data(), valueLength);
      at += valueLength;
      if (k + 1 < app.keys.size()) PutDword(keyRecord, at);
    }
    if (a + 1 < applications_.size()) PutDword(record, at);
  }
  return out;
}

std::optional<std::size_t> IniFile::FindApplicationPosition(std::string_view app, std::uint32_t hash) const {
  return appIndex_.Find(app, hash, [this](std::size_t at) { return std::string_view(applications_[at].name); });
}

std::optional<std::size_t> IniFile::FindKeyPosition(std::size_t appPosition, std::string_view key,
                                                     std::uint32_t hash) const {
  const std::vector<IniKey>& keys = applications_[appPosition].keys;
  return keyIndex_[appPosition].Find(key, hash, [&keys](std::size_t at) { return std::string_view(keys[at].name); });
}

const IniApplication* IniFile::FindApplication(std::string_view app) const {
  auto a = FindApplicationPosition(app, NamePositions::Hash(app));
  return a ? &applications_[*a] : nullptr;
}

const IniValue* IniFile::FindValue(std::string_view app, std::string_view key) const {
  auto a = FindApplicationPosition(app, NamePositions::Hash(app));
  if (!a) return nullptr;
  auto k = FindKeyPosition(*a, key, NamePositions::Hash(key));
  return k ? &applications_[*a].keys[*k].value : nullptr;
}

void IniFile::Set(std::string_view app, std::string_view key, IniValue value) {
  const std::uint32_t appHash = NamePositions::Hash(app);
  auto a = FindApplicationPosition(app, appHash);
  if (!a) {
    a = applications_.size();
    appIndex_.Add(appHash, *a);
    applications_.push_back(IniApplication{std::string(app), {}});
    keyIndex_.emplace_back();
  }
  IniApplication& application = applications_[*a];
  const std::uint32_t keyHash = NamePositions::Hash(key);
  if (auto k = FindKeyPosition(*a, key, keyHash)) {
    application.keys[*k].value = std::move(value);
    return;
  }
  keyIndex_[*a].Add(keyHash, application.keys.size());
  application.keys.push_back(IniKey{std::string(key), std::move(value)});
}

bool IniFile::DeleteKey(std::string_view app, std::string_view key) {
  auto a = FindApplicationPosition(app, NamePositions::Hash(app));
  if (!a) return false;
  auto k = FindKeyPosition(*a, key, NamePositions::Hash(key));
  if (!k) return false;
  auto& keys = applications_[*a].keys;
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*k));
  if (keys.empty()) return DeleteApplication(app);
  RebuildKeyIndex(*a);
  return true;
}

bool IniFile::DeleteApplication(std::string_view app) {
  auto a = FindApplicationPosition(app, NamePositions::Hash(app));
  if (!a) return false;
  applications_.erase(applications_.begin() + static_cast<std::ptrdiff_t>(*a));
  RebuildIndex();
  return true;
}

std::string IniFile::ApplicationList() const {
  std::string list;
  for (const IniApplication& app : applications_) list.append(app.name).push_back('\0');
  list.push_back('\0');
  return list;
}

std::string IniFile::KeyList(std::string_view app) const {
  const IniApplication* application = FindApplication(app);
  if (!application) return {};
  std::string list;
  for (const IniKey& key : application->keys) list.append(key.name).push_back('\0');
  list.push_back('\0');
  return list;
}

void IniFile::RebuildIndex() {
  appIndex_.Clear();
  keyIndex_.assign(applications_.size(), {});
  for (std::size_t a = 0; a < applications_.size(); ++a) {
    appIndex_.Add(NamePositions::Hash(applications_[a].name), a);
    RebuildKeyIndex(a);
  }
}

void IniFile::RebuildKeyIndex(std::size_t appPosition) {
  NamePositions& keys = keyIndex_[appPosition];
  keys.Clear();
  const auto& list = applications_[appPosition].keys;
  for (std::size_t k = 0; k < list.size(); ++k) keys.Add(NamePositions::Hash(list[k].name), k);
}

}  // namespace os2::prf
