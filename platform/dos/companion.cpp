#include "companion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "atomic_file.h"
#include "errors.h"
#include "host_files.h"
#include "os2err.h"
#include "paths.h"

namespace os2::dos {
namespace fs = std::filesystem;

static constexpr char kMagic[4] = {'O', 'S', '2', 'E'};
static constexpr std::string_view kSuffix = ":ea";
static constexpr char kAttributeWord[] = "user.os2.attributes";

fs::path CompanionOf(const fs::path& hostObject) {
  std::string name = hostObject.filename().string();
  // A drive root ("…/C/") has no name of its own: its companion lives inside.
  if (name.empty() || name == ".") return hostObject / std::string(kSuffix);
  fs::path companion = hostObject;
  companion += std::string(kSuffix);
  return companion;
}

bool IsCompanionName(std::string_view hostName) {
  return hostName.size() >= kSuffix.size() && hostName.substr(hostName.size() - kSuffix.size()) == kSuffix;
}

ULONG DefaultAttributes(bool isDirectory) { return isDirectory ? 0 : FILE_ARCHIVED; }

static APIRET ReadWholeFile(const fs::path& path, Bytes& out, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return NO_ERROR;
    }
    return LastHostError();
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    APIRET rc = LastHostError();
    ::close(fd);
    return rc;
  }
  out.resize(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return NO_ERROR;
}

static ULONG GetU32(const Bytes& bytes, size_t at) {
  ULONG v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<ULONG>(bytes[at + i]) << (8 * i);
  return v;
}

// --- The attribute word in a host xattr ---------------------------------------
// Where the host file system has user xattrs, an object's attribute bits
// live in a 4-byte xattr on the object itself: reading or changing them is
// one call, and an object without EAs (every data file of a backup is
// read-only and archived) needs no companion at all. The word, when there
// is one, wins over a companion's header, which then only matters to a
// file system without xattrs (or a copy of the tree that lost them).
static bool XattrsUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM; }

bool ReadAttributeWord(const fs::path& hostObject, ULONG& attributes) {
  unsigned char word[4];
  if (::getxattr(hostObject.c_str(), kAttributeWord, word, sizeof word) != static_cast<ssize_t>(sizeof word))
    return false;
  attributes = (ULONG{word[0]} | ULONG{word[1]} << 8 | ULONG{word[2]} << 16 | ULONG{word[3]} << 24) &
               ~FILE_DIRECTORY;
  return true;
}

// The attribute bits as the host xattr holds them (little-endian).
using AttributeWord = std::array<unsigned char, 4>;
static AttributeWord AttributeWordOf(ULONG attributes) {
  return {static_cast<unsigned char>(attributes), static_cast<unsigned char>(attributes >> 8),
          static_cast<unsigned char>(attributes >> 16), static_cast<unsigned char>(attributes >> 24)};
}

// NO_ERROR, or ERROR_NOT_SUPPORTED when the host file system takes no word
// (or there is no object to carry it: then only a companion can).
static APIRET WriteAttributeWord(const fs::path& hostObject, ULONG attributes) {
  const AttributeWord word = AttributeWordOf(attributes);
  if (::setxattr(hostObject.c_str(), kAttributeWord, word.data(), word.size(), 0) == 0) return NO_ERROR;
  return XattrsUnsupported(errno) || errno == ENOENT ? ERROR_NOT_SUPPORTED : LastHostError();
}

static APIRET RemoveAttributeWord(const fs::path& hostObject) {
  if (::removexattr(hostObject.c_str(), kAttributeWord) == 0) return NO_ERROR;
  if (errno == ENODATA || errno == ENOENT || XattrsUnsupported(errno)) return NO_ERROR;
  return LastHostError();
}

static APIRET RemoveCompanion(const fs::path& hostObject) {
  const fs::path companion = CompanionOf(hostObject);
  if (::unlink(companion.c_str()) != 0) return errno == ENOENT ? NO_ERROR : LastHostError();
  NoteHostEntryRemoved(companion);
  return NO_ERROR;
}

// --- Reading and writing ------------------------------------------------------------
// The companion's header bits (when `attributes` is given) and EAs; none
// there leaves both as they are.
static APIRET ReadCompanion(const fs::path& hostObject, ULONG* attributes, EaSet& eas) {
  Bytes bytes;
  bool missing = false;
  if (APIRET rc = ReadWholeFile(CompanionOf(hostObject), bytes, missing)) return rc;
  if (missing) return NO_ERROR;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) return ERROR_EA_FILE_CORRUPT;
  if (attributes) *attributes = GetU32(bytes, 4) & ~FILE_DIRECTORY;
  if (DecodeFea2List(std::span(bytes).subspan(8), eas) != NO_ERROR) return ERROR_EA_FILE_CORRUPT;
  return NO_ERROR;
}

APIRET ReadMeta(const fs::path& hostObject, bool isDirectory, ObjectMeta& meta) {
  meta = ObjectMeta{};
  meta.attributes = DefaultAttributes(isDirectory);
  const bool hasWord = ReadAttributeWord(hostObject, meta.attributes);
  return ReadCompanion(hostObject, hasWord ? nullptr : &meta.attributes, meta.eas);
}

APIRET ReadEas(const fs::path& hostObject, EaSet& eas) {
  eas.clear();
  return ReadCompanion(hostObject, nullptr, eas);
}

APIRET ReadAttributes(const fs::path& hostObject, bool isDirectory, ULONG& attributes) {
  attributes = DefaultAttributes(isDirectory);
  if (ReadAttributeWord(hostObject, attributes)) return NO_ERROR;
  return ReadCompanionAttributes(hostObject, attributes);
}

APIRET ReadCompanionAttributes(const fs::path& hostObject, ULONG& attributes) {
  int fd = ::open(CompanionOf(hostObject).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? NO_ERROR : LastHostError();
  unsigned char header[8];
  ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, 4) != 0)
    return ERROR_EA_FILE_CORRUPT;
  attributes = (ULONG{header[4]} | ULONG{header[5]} << 8 | ULONG{header[6]} << 16 | ULONG{header[7]} << 24) &
               ~FILE_DIRECTORY;
  return NO_ERROR;
}

static APIRET EncodeCompanion(ULONG attributes, const EaSet& eas, Bytes& bytes) {
  Bytes list = EncodeFea2List(eas);
  if (list.size() > MAX_EA_LIST_SIZE) return ERROR_EAS_DIDNT_FIT;
  bytes.assign(8, std::byte{0});
  std::memcpy(bytes.data(), kMagic, 4);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = std::byte((attributes >> (8 * i)) & 0xFF);
  bytes.insert(bytes.end(), list.begin(), list.end());
  return NO_ERROR;
}

static APIRET WriteCompanion(const fs::path& hostObject, ULONG attributes, const EaSet& eas) {
  Bytes bytes;
  if (APIRET rc = EncodeCompanion(attributes, eas, bytes)) return rc;
  // Attributes and EAs change with every file a backup or restore writes; a
  // flush for each would cost more than the copy. The rename keeps readers
  // from ever seeing a torn companion.
  return WriteHostFileAtomically(CompanionOf(hostObject), bytes, Durability::RenameOnly);
}

APIRET WriteMeta(const fs::path& hostObject, bool isDirectory, const ObjectMeta& meta) {
  ULONG attributes = meta.attributes & ~FILE_DIRECTORY;
  if (meta.eas.empty() && attributes == DefaultAttributes(isDirectory)) return RemoveMeta(hostObject);
  if (!meta.eas.empty()) {
    if (APIRET rc = WriteCompanion(hostObject, attributes, meta.eas)) return rc;
    APIRET rc = WriteAttributeWord(hostObject, attributes);
    return rc == ERROR_NOT_SUPPORTED ? NO_ERROR : rc;
  }
  APIRET rc = WriteAttributeWord(hostObject, attributes);
  if (rc == ERROR_NOT_SUPPORTED) return WriteCompanion(hostObject, attributes, meta.eas);
  if (rc != NO_ERROR) return rc;
  return RemoveCompanion(hostObject);
}

APIRET WriteAttributes(const fs::path& hostObject, bool isDirectory, ULONG attributes) {
  attributes &= ~FILE_DIRECTORY;
  APIRET rc = WriteAttributeWord(hostObject, attributes);
  if (rc != ERROR_NOT_SUPPORTED) return rc;
  ObjectMeta meta;
  if (APIRET read = ReadMeta(hostObject, isDirectory, meta)) return read;
  meta.attributes = attributes;
  return WriteMeta(hostObject, isDirectory, meta);
}

APIRET WriteUnnamedFileAttributes(int fd, ULONG attributes) {
  attributes &= ~FILE_DIRECTORY;
  if (attributes == DefaultAttributes(false)) return NO_ERROR;
  const AttributeWord word = AttributeWordOf(attributes);
  if (::fsetxattr(fd, kAttributeWord, word.data(), word.size(), 0) == 0) return NO_ERROR;
  return XattrsUnsupported(errno) ? ERROR_NOT_SUPPORTED : LastHostError();
}

APIRET RemoveLeftCompanion(const fs::path& hostObject) {
  // Looked for first: an unlink of a missing name waits for the folder's
  // lock, which the other writers of a busy shared folder hold in turn.
  struct stat info {};
  if (::lstat(CompanionOf(hostObject).c_str(), &info) != 0) return NO_ERROR;
  return RemoveCompanion(hostObject);
}

APIRET WriteNewFileAttributes(const fs::path& hostObject, ULONG attributes) {
  if (APIRET rc = RemoveLeftCompanion(hostObject)) return rc;
  attributes &= ~FILE_DIRECTORY;
  if (attributes == DefaultAttributes(false)) return NO_ERROR;
  APIRET rc = WriteAttributeWord(hostObject, attributes);
  if (rc == ERROR_NOT_SUPPORTED) return WriteCompanion(hostObject, attributes, {});
  return rc;
}

APIRET MakeUnnamedCompanion(const fs::path& dir, const ObjectMeta& meta, UniqueFd& out) {
  out.Reset();
  Bytes bytes;
  if (APIRET rc = EncodeCompanion(meta.attributes & ~FILE_DIRECTORY, meta.eas, bytes)) return rc;
  UniqueFd fd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (!fd.Valid()) return NO_ERROR;  // the host has none: the companion is written by name
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? LastHostError() : ERROR_WRITE_FAULT;
    written += static_cast<size_t>(n);
  }
  out = std::move(fd);
  return NO_ERROR;
}

bool LinkUnnamedCompanion(const UniqueFd& companion, const fs::path& hostObject) {
  if (!companion.Valid()) return false;
  const fs::path name = CompanionOf(hostObject);
  if (LinkUnnamedFile(companion.Get(), name) != 0) return false;
  NoteHostEntryAdded(name);
  return true;
}

APIRET WriteNewObjectMeta(const fs::path& hostObject, const ObjectMeta& meta) {
  if (meta.eas.empty()) return WriteNewFileAttributes(hostObject, meta.attributes & ~FILE_DIRECTORY);
  // The new object carries no attribute word yet: the companion's header
  // holds its bits.
  UniqueFd companion;
  if (APIRET rc = MakeUnnamedCompanion(hostObject.parent_path(), meta, companion)) return rc;
  if (LinkUnnamedCompanion(companion, hostObject)) return NO_ERROR;
  return WriteMeta(hostObject, false, meta);
}

APIRET RemoveMeta(const fs::path& hostObject) {
  if (APIRET rc = RemoveCompanion(hostObject)) return rc;
  return RemoveAttributeWord(hostObject);
}

APIRET MoveMeta(const fs::path& from, const fs::path& to) {
  fs::path source = CompanionOf(from), target = CompanionOf(to);
  if (::rename(source.c_str(), target.c_str()) == 0) {
    NoteHostEntryRemoved(source);
    NoteHostEntryAdded(target);
    return NO_ERROR;
  }
  if (errno != ENOENT) return LastHostError();
  // The source has no companion: the target must not keep a stale one. The
  // attribute word travels with the object itself.
  return RemoveCompanion(to);
}

APIRET CopyMeta(const fs::path& from, const fs::path& to) {
  Bytes bytes;
  bool missing = false;
  if (APIRET rc = ReadWholeFile(CompanionOf(from), bytes, missing)) return rc;
  if (APIRET rc = missing ? RemoveCompanion(to)
                          : WriteHostFileAtomically(CompanionOf(to), bytes, Durability::RenameOnly))
    return rc;
  ULONG attributes = 0;
  if (!ReadAttributeWord(from, attributes)) return RemoveAttributeWord(to);
  APIRET rc = WriteAttributeWord(to, attributes);
  return rc == ERROR_NOT_SUPPORTED ? NO_ERROR : rc;
}

}  // namespace os2::dos
