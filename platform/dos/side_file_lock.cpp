/*
 * Opens or creates the side file and blocks until a write lock on it is granted; fd_ doubles as
 * the held flag, so a failed Take leaves it negative and can be repeated.
 */
#include "side_file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os2err.h"

namespace os2::dos {

SideFileLock::~SideFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

APIRET SideFileLock::Take(const std::filesystem::path& hostFile, std::string_view suffix) {
  if (fd_ >= 0) return NO_ERROR;
  std::filesystem::path lockPath = hostFile;
  lockPath += ":" + std::string(suffix);
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return ERROR_WRITE_FAULT;
  // Zeroed l_start and l_len cover the whole file.
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  int rc;
  do rc = ::fcntl(fd_, F_OFD_SETLKW, &request);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return NO_ERROR;
  ::close(fd_);
  fd_ = -1;
  return ERROR_WRITE_FAULT;
}

}  // namespace os2::dos
