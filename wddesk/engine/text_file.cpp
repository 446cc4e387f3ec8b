#include "text_file.h"

#include "dos/dos.h"
#include "dos/file_contents.h"

namespace wddesk {
namespace {

class OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile() {
    if (open_) DosClose(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  APIRET Open(std::string_view path, ULONG openFlags, ULONG openMode) {
    ULONG action = 0;
    APIRET rc = DosOpen(path, &handle_, &action, 0, FILE_NORMAL, openFlags, openMode);
    open_ = rc == NO_ERROR;
    return rc;
  }
  // The close's error matters for a file just written.
  APIRET Close() {
    if (!open_) return NO_ERROR;
    open_ = false;
    return DosClose(handle_);
  }
  HFILE handle() const { return handle_; }

 private:
  HFILE handle_ = 0;
  bool open_ = false;
};

}  // namespace

APIRET ReadTextFile(std::string_view path, std::string& contents) {
  return os2::dos::ReadFileContents(path, contents);
}

APIRET CreateTextFile(std::string_view path, std::string_view contents) {
  OpenFile file;
  if (APIRET rc = file.Open(path, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE))
    return rc;
  ULONG actual = 0;
  if (APIRET rc = DosWrite(file.handle(), contents.data(), static_cast<ULONG>(contents.size()), &actual))
    return rc;
  if (actual != contents.size()) return ERROR_DISK_FULL;
  return file.Close();
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace wddesk
