#include "file_contents.h"

#include "dos.h"

namespace os2::dos {

namespace {

// Closed however the read ends.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (open_) DosClose(handle_);
  }
  APIRET Open(std::string_view path) {
    ULONG action = 0;
    const APIRET rc = DosOpen(path, &handle_, &action, 0, FILE_NORMAL,
                              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
    open_ = rc == NO_ERROR;
    return rc;
  }
  HFILE Handle() const { return handle_; }

 private:
  HFILE handle_ = 0;
  bool open_ = false;
};

}  // namespace

APIRET ReadFileContents(std::string_view path, std::string& contents) {
  contents.clear();
  ReadOnlyFile file;
  if (APIRET rc = file.Open(path)) return rc;
  char buffer[65536];
  for (;;) {
    ULONG actual = 0;
    if (APIRET rc = DosRead(file.Handle(), buffer, sizeof buffer, &actual)) return rc;
    if (actual == 0) return NO_ERROR;
    contents.append(buffer, actual);
  }
}

}  // namespace os2::dos
