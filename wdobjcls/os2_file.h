// An open OS/2 file handle, closed when it goes.
#pragma once

#include "dos/dos.h"

namespace wdobjcls {

class Os2File {
 public:
  Os2File() = default;
  ~Os2File() { Close(); }
  Os2File(const Os2File&) = delete;
  Os2File& operator=(const Os2File&) = delete;

  // DosOpen's result; `action` tells FILE_CREATED from FILE_EXISTED.
  APIRET Open(std::string_view name, ULONG openFlags, ULONG openMode, ULONG* action = nullptr) {
    // Closing first lets one object be opened again without losing the handle it still holds.
    Close();
    ULONG taken = 0;
    APIRET rc = DosOpen(name, &handle_, &taken, 0, FILE_NORMAL, openFlags, openMode);
    if (rc != NO_ERROR) handle_ = 0;
    open_ = rc == NO_ERROR;
    if (action) *action = taken;
    return rc;
  }
  APIRET Write(const void* bytes, ULONG length) {
    ULONG written = 0;
    APIRET rc = DosWrite(handle_, bytes, length, &written);
    // DosWrite can answer NO_ERROR with fewer bytes written, as on a full disk; a short count
    // becomes ERROR_WRITE_FAULT, so callers need to check only the result.
    return rc == NO_ERROR && written != length ? ERROR_WRITE_FAULT : rc;
  }
  HFILE Handle() const { return handle_; }
  void Close() {
    // open_ makes a second Close, such as the destructor's, do nothing.
    if (open_) DosClose(handle_);
    open_ = false;
  }

 private:
  HFILE handle_ = 0;
  bool open_ = false;
};

}  // namespace wdobjcls
