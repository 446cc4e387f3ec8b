/*
 * Translates errno values through a single switch, either from a number passed in or from the
 * calling thread's errno. Several host errors share one result, so the translation cannot be
 * reversed.
 */
#include "errors.h"

#include <cerrno>

#include "os2err.h"

namespace os2::dos {

APIRET ErrorFromErrno(int error) {
  switch (error) {
    case 0: return NO_ERROR;
    // The host also reports ENOENT when a leading directory is missing, so this result alone does
    // not prove that the directory exists.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY:
    case EAGAIN:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Call it right after the failed host call, as later library calls may overwrite errno.
APIRET LastHostError() { return ErrorFromErrno(errno); }

}  // namespace os2::dos
