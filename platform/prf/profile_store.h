// The profile files of this process behind the handles of prf.h: one
// SharedProfile per host file, its in-memory contents, the changes not yet
// written back, and the reading and writing of the file under its lock
// (profile_internal.h describes the rules).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dos/host_watch.h"
#include "dos/paths.h"
#include "ini_file.h"
#include "pm/pmbase.h"
#include "prf.h"

namespace os2::prf {

// What identifies one version of a file on disk (a replaced file is a new
// inode, so even a same-size rewrite within one mtime tick is noticed).
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

// A change to apply. Logged, a Set keeps no value: the contents hold the
// latest value of every key set since the last write-back (see Replay in
// profile_store.cpp), so a copy of many keys keeps each value once.
struct ProfileChange {
  enum class Kind { Set, DeleteKey, DeleteApplication };
  Kind kind = Kind::Set;
  std::string app;
  std::string key;
  IniValue value;
};

class SharedProfile {
 public:
  explicit SharedProfile(dos::ResolvedPath where) : where_(std::move(where)) {}

  std::mutex& Mutex() { return mutex_; }
  // The same host file as resolved now (the drive's settings may have
  // changed since; Mutex() held).
  void Resolved(dos::ResolvedPath where) { where_ = std::move(where); }
  const std::filesystem::path& Host() const { return where_.host; }
  std::string Os2Path() const { return where_.Os2Path(); }

  // All below expect Mutex() held and answer PMERR_OK or the error.
  // Reads the file when not read yet; a missing file is created empty.
  ERRORID EnsureLoaded();
  // EnsureLoaded, and reload when another process replaced the file
  // (skipped while changes of this process wait).
  ERRORID Refresh();
  // For a new handle on a profile no handle holds: the kept contents when
  // the file is unchanged, else the file as it is now (created when missing).
  ERRORID Reopen();
  const IniFile& Contents() const { return contents_; }
  // Applies a change in memory and logs it; with writeThrough it is
  // written back at once (and taken back again when that fails).
  ERRORID Apply(ProfileChange change, bool writeThrough);
  ERRORID WriteBack();
  // Whether a write-back could be made at all (drive not write-protected,
  // file not read-only), and with the file `moreBytes` larger than now (the
  // drive's capacity); failures leave their cause for TakeProfileWriteError.
  ERRORID CheckWritable();
  ERRORID CheckRoom(std::size_t moreBytes);
  // Forgets the changes not written back: memory shows the file again.
  void DropPending();
  bool HasPending() const { return !pending_.empty(); }
  // Changes whenever Contents() may have changed (a change, a reload); no
  // two profiles of the process ever share a number, so a cache keyed by it
  // also notices that another file took this one's place.
  std::uint64_t Generation() const { return generation_; }

 private:
  ERRORID LoadFromDisk();
  ERRORID CreateEmptyFile();
  // Whether another writer may have replaced the file since the last look
  // (a stat otherwise, on every read through -1/-2).
  bool FileMayHaveChanged();

  std::mutex mutex_;
  dos::ResolvedPath where_;
  IniFile contents_;
  std::vector<ProfileChange> pending_;
  FileIdentity identity_;
  bool loaded_ = false;
  std::unique_ptr<dos::HostFileWatch> watch_;
  std::uint64_t generation_ = 0;
  void NextGeneration();
};

// The shared profile of an OS/2 path (one per host file in the process).
// The last few profiles that lost their last handle stay parsed, so opening
// one again only checks that the file is unchanged.
ERRORID ProfileForPath(std::string_view os2Path, std::shared_ptr<SharedProfile>& out);
// After the last handle of a profile was closed: keeps it parsed, or
// (keep false) lets it go.
void KeepParsed(std::shared_ptr<SharedProfile> profile, bool keep);

}  // namespace os2::prf
