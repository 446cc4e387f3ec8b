// The one place where host errors become OS/2 error codes.
#pragma once

#include "os2def.h"

namespace os2::dos {

// errno → OS/2 code: ENOENT 2, ENOTDIR 3, EACCES/EPERM 5, ENOMEM 8, EROFS 19,
// EBUSY/EAGAIN 32, EEXIST 5, ENOSPC/EDQUOT 112, ENAMETOOLONG 206, EXDEV 17,
// ENOTEMPTY 5 (OS/2 answers access denied for a directory that is not empty),
// EMFILE/ENFILE 4, EINVAL 87, EIO 31, anything else 31.
APIRET ErrorFromErrno(int error);
// The same for the errno of the last host call.
APIRET LastHostError();

}  // namespace os2::dos
