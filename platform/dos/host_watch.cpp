#include "host_watch.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace os2::dos {
namespace fs = std::filesystem;

struct HostFileWatch::Entry {
  std::string name;      // the file's name in its folder
  int wd = -1;           // its folder's watch; -1 while there is none
  bool changed = true;
  bool watchable = true;
};

namespace {

using Entry = HostFileWatch::Entry;

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                             IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

struct Watches {
  std::mutex mutex;
  int fd = -2;  // -2 until first needed, -1 when inotify cannot be had
  std::map<int, std::vector<Entry*>> byFolder;  // watch descriptor → entries of files in it
};

// Never destroyed: profile calls of static destructors still check files.
Watches& TheWatches() {
  static Watches* watches = new Watches;
  return *watches;
}

void StartWatching(Watches& watches, Entry& entry, const fs::path& file) {
  if (watches.fd == -2) watches.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watches.fd < 0) return;
  const int wd = ::inotify_add_watch(watches.fd, file.parent_path().c_str(), kEvents);
  if (wd < 0) return;
  entry.wd = wd;
  entry.changed = true;
  watches.byFolder[wd].push_back(&entry);
}

void StopWatching(Watches& watches, Entry& entry) {
  auto it = watches.byFolder.find(entry.wd);
  entry.wd = -1;
  if (it == watches.byFolder.end()) return;
  std::erase(it->second, &entry);
  if (!it->second.empty()) return;
  ::inotify_rm_watch(watches.fd, it->first);
  watches.byFolder.erase(it);
}

// A folder's watch ended or no longer follows the path (removed, moved):
// its files may have changed, and are watched anew at their next check.
void EndFolder(Watches& watches, std::map<int, std::vector<Entry*>>::iterator folder, bool removedByKernel) {
  for (Entry* entry : folder->second) {
    entry->changed = true;
    entry->wd = -1;
  }
  if (!removedByKernel) ::inotify_rm_watch(watches.fd, folder->first);
  watches.byFolder.erase(folder);
}

void Note(Watches& watches, const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    for (auto& [wd, entries] : watches.byFolder)
      for (Entry* entry : entries) entry->changed = true;
    return;
  }
  auto folder = watches.byFolder.find(event.wd);
  if (folder == watches.byFolder.end()) return;
  if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
    EndFolder(watches, folder, event.mask & IN_IGNORED);
    return;
  }
  const std::string_view name = event.len ? std::string_view(event.name) : std::string_view();
  for (Entry* entry : folder->second)
    if (entry->name == name) entry->changed = true;
}

// Takes every queued event (watches.mutex held).
void Drain(Watches& watches) {
  // Asking how much is queued costs less than a read that finds nothing,
  // which is what nearly every look finds.
  int queued = 0;
  if (::ioctl(watches.fd, FIONREAD, &queued) == 0 && queued == 0) return;
  alignas(inotify_event) char buffer[4096];  // room for a burst; the loop takes the rest
  for (;;) {
    const ssize_t got = ::read(watches.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (const char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      Note(watches, *event);
    }
  }
}

thread_local int scopeDepth = 0;
thread_local bool drainedInScope = false;
thread_local std::uint64_t lookOfThread = 0;  // grows with every new look of the thread

}  // namespace

HostWatchScope::HostWatchScope() {
  if (scopeDepth++ == 0) ++lookOfThread;
}

HostWatchScope::~HostWatchScope() {
  if (--scopeDepth == 0) drainedInScope = false;
}

void HostWatchScope::LookAgain() {
  drainedInScope = false;
  ++lookOfThread;
}

std::uint64_t HostWatchScope::CurrentLook() { return scopeDepth > 0 ? lookOfThread : 0; }

HostFileWatch::HostFileWatch(fs::path file, bool watchable) : file_(std::move(file)), entry_(std::make_shared<Entry>()) {
  entry_->name = file_.filename().string();
  entry_->watchable = watchable && !entry_->name.empty();
}

HostFileWatch::~HostFileWatch() {
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  if (entry_->wd >= 0) StopWatching(watches, *entry_);
}

bool HostFileWatch::TakeChanged() {
  if (!entry_->watchable) return true;
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  if (entry_->wd < 0) StartWatching(watches, *entry_, file_);
  if (entry_->wd < 0) return true;
  if (scopeDepth == 0 || !drainedInScope) Drain(watches);
  drainedInScope = scopeDepth > 0;
  const bool changed = entry_->changed;
  entry_->changed = false;
  return changed;
}

}  // namespace os2::dos
