#include "printing.h"

#include <cstdio>

#include "dos/dos.h"

namespace wdobjed {

namespace {

constexpr ULONG kSecondsPerHour = 3600;

class WrittenFile {
 public:
  ~WrittenFile() { Close(); }
  APIRET Open(std::string_view path, ULONG openFlags) {
    ULONG action = 0;
    const APIRET rc = DosOpen(path, &handle_, &action, 0, FILE_NORMAL, openFlags,
                              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
    open_ = rc == NO_ERROR;
    return rc;
  }
  APIRET Write(std::string_view bytes) {
    ULONG written = 0;
    if (APIRET rc = DosWrite(handle_, bytes.data(), static_cast<ULONG>(bytes.size()), &written)) return rc;
    return written == bytes.size() ? NO_ERROR : ERROR_DISK_FULL;
  }
  APIRET SeekToEnd() {
    ULONG position = 0;
    return DosSetFilePtr(handle_, 0, FILE_END, &position);
  }
  APIRET Close() {
    if (!open_) return NO_ERROR;
    open_ = false;
    return DosClose(handle_);
  }

 private:
  HFILE handle_ = 0;
  bool open_ = false;
};

std::string TemporaryName(ULONG secondsOfHour) {
  char name[16];
  std::snprintf(name, sizeof name, "TMP%02u%02u.OMF", static_cast<unsigned>(secondsOfHour / 60),
                static_cast<unsigned>(secondsOfHour % 60));
  return name;
}

// Makes a new temporary file; its name in `name`.
APIRET CreateTemporaryFile(WrittenFile& file, std::string& name) {
  DATETIME now{};
  DosGetDateTime(&now);
  const ULONG start = now.minutes * 60u + now.seconds;
  APIRET rc = ERROR_OPEN_FAILED;
  for (ULONG tried = 0; tried < kSecondsPerHour; ++tried) {
    name = TemporaryName((start + tried) % kSecondsPerHour);
    rc = file.Open(name, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW);
    if (rc != ERROR_OPEN_FAILED && rc != ERROR_FILE_EXISTS && rc != ERROR_ACCESS_DENIED) return rc;
  }
  return rc;
}

}  // namespace

APIRET PrintText(std::string_view text) {
  WrittenFile file;
  std::string name;
  if (APIRET rc = CreateTemporaryFile(file, name)) return rc;
  APIRET rc = file.Write(text);
  if (APIRET closed = file.Close(); !rc) rc = closed;
  if (!rc) rc = DosCopy(name, "PRN", 0);
  DosDelete(name);
  return rc;
}

std::string ActionLogPrintText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items)
    if (!item.empty()) text += item + "\n\r";
  return text;
}

APIRET AppendActionLogItems(std::string_view path, const std::vector<std::string>& items) {
  WrittenFile file;
  if (APIRET rc = file.Open(path, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW)) return rc;
  if (APIRET rc = file.SeekToEnd()) return rc;
  for (const std::string& item : items)
    if (!item.empty())
      if (APIRET rc = file.Write(item + '\r')) return rc;
  return file.Close();
}

}  // namespace wdobjed
