#include "common/shared_log.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <new>
#include <string>

#include "common/national_formats.h"
#include "dos/dos.h"

namespace common {

enum class RecordKind { Line, Banner };

static std::mutex seamLock;
static LogSeam currentSeam;

void SetLogSeam(LogSeam seam) {
  std::lock_guard guard(seamLock);
  currentSeam = std::move(seam);
}

static LogSeam Seam() {
  std::lock_guard guard(seamLock);
  return currentSeam;
}

static DATETIME Now(const LogSeam& seam) {
  DATETIME now{};
  if (seam.clock)
    seam.clock(now);
  else
    DosGetDateTime(&now);
  return now;
}

// 64 ms on average, a few ms either way: two writers whose opens met and
// both failed (each sees the other's share lock) must not retry in step
// for ever.
static ULONG PauseLength() {
  static thread_local std::minstd_rand random(static_cast<unsigned>(
      std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
      static_cast<size_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  constexpr ULONG kSpread = 4;
  return kLogRetryPause - kSpread + static_cast<ULONG>(random() % (2 * kSpread + 1));
}

static void Pause(const LogSeam& seam, ULONG attempt) {
  if (seam.pause)
    seam.pause(attempt);
  else
    DosSleep(PauseLength());
}

// Errors no retry can mend: the record is dropped at once.
static bool IsFinalError(APIRET rc, RecordKind kind) {
  switch (rc) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DISK_FULL:
    case ERROR_WRITE_PROTECT:
      return true;
    case ERROR_INVALID_DRIVE:
      return kind == RecordKind::Banner;
    default:
      return false;
  }
}

// Closes the log on every path out; Close() gives the close's own result.
class OpenLog {
 public:
  explicit OpenLog(HFILE file) : file_(file) {}
  ~OpenLog() {
    if (open_) DosClose(file_);
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

  HFILE handle() const { return file_; }
  APIRET Close() {
    open_ = false;
    return DosClose(file_);
  }

 private:
  HFILE file_;
  bool open_ = true;
};

static APIRET OpenDenyWrite(std::string_view logFile, HFILE& file) {
  ULONG action = 0;
  return DosOpen(logFile, &file, &action, 0, FILE_NORMAL,
                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
}

// Seek to the end, one write, close. A write that stops short means the
// medium is full. `start` is where the record went: the log's length before it.
static APIRET AppendRecord(HFILE file, std::string_view record, ULONG& start) {
  OpenLog log(file);
  if (APIRET rc = DosSetFilePtr(log.handle(), 0, FILE_END, &start); rc != NO_ERROR) return rc;
  ULONG written = 0;
  const ULONG length = static_cast<ULONG>(record.size());
  if (APIRET rc = DosWrite(log.handle(), record.data(), length, &written); rc != NO_ERROR) return rc;
  if (written != length) return ERROR_DISK_FULL;
  return log.Close();
}

// Where this thread's last record to a log ended: a log that has grown past
// it since has another writer. A hint only; a log moved or emptied meanwhile
// costs at most one pause.
struct LastRecord {
  std::string logFile;
  ULONG end = 0;
};
static thread_local LastRecord lastRecord;

static bool AnotherWriterCameBetween(std::string_view logFile, ULONG start) {
  return start != 0 && lastRecord.logFile == logFile && lastRecord.end != start;
}

static void RememberRecord(std::string_view logFile, ULONG start, size_t length) {
  lastRecord.logFile.assign(logFile);
  lastRecord.end = start + static_cast<ULONG>(length);
}

// A busy file is retried after a pause. After its record a writer pauses
// once more only when it had to wait or another writer's record came in
// since its own last one (the header gives the rule).
static APIRET AppendWithRetries(std::string_view logFile, std::string_view record, ULONG attempts,
                                RecordKind kind, const LogSeam& seam) {
  for (ULONG attempt = 1; attempt <= attempts; ++attempt) {
    HFILE file = 0;
    const APIRET opened = OpenDenyWrite(logFile, file);
    if (IsFinalError(opened, kind)) return opened;
    if (opened != NO_ERROR) {
      Pause(seam, attempt);
      continue;
    }
    ULONG start = 0;
    const APIRET rc = AppendRecord(file, record, start);
    const bool crowded = attempt > 1 || AnotherWriterCameBetween(logFile, start);
    if (rc == NO_ERROR) RememberRecord(logFile, start, record.size());
    if (crowded) Pause(seam, attempt);
    return rc;
  }
  return ERROR_TIMEOUT;
}

static std::string LineRecord(const DATETIME& now, std::string_view stationName,
                              std::string_view text) {
  std::string record;
  record.reserve(stationName.size() + text.size() + 80);
  record += "\r\n";
  record += FormatTimestamp(now);
  if (stationName.empty()) {
    record += ",,,";
  } else {
    record += ',';
    record += stationName;
    record += ",,";
  }
  record += text;
  return record;
}

static std::string BannerRecord(const DATETIME& now, std::string_view text) {
  std::string record = "\r\n\r\n**** " + FormatTimestamp(now) + " ****\r\n";
  record += text;
  return record;
}

APIRET WriteLogLine(std::string_view logFile, std::string_view stationName, std::string_view text,
                    ULONG timeout) {
  const LogSeam seam = Seam();
  const DATETIME now = Now(seam);
  std::string record;
  try {
    record = LineRecord(now, stationName, text);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return AppendWithRetries(logFile, record, timeout / kLogRetryPause, RecordKind::Line, seam);
}

APIRET WriteLogBanner(std::string_view logFile, std::string_view text) {
  const LogSeam seam = Seam();
  const DATETIME now = Now(seam);
  std::string record;
  try {
    record = BannerRecord(now, text);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return AppendWithRetries(logFile, record, kLogBannerAttempts, RecordKind::Banner, seam);
}

}  // namespace common
