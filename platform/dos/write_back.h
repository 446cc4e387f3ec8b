// Write-back of finished files, started off the writer's thread. A writer
// of thousands of files (a backup's data files, a restore's copies) that
// flushes them all at one point finds most of the data on the disk by then
// when each file's write-back began as soon as the file was whole: the disk
// works while the writer makes the next files. Starting it on the writer's
// thread would make the writer wait whenever the disk queue is full, so a
// thread of the layer's own does it and closes the file.
//
// Only a hint: nothing waits for it, and durability still comes from the
// writer's flush (DosResetBuffer). A process that ends first loses nothing
// but the head start. After every megabyte or so one file is also flushed
// on a second thread, which empties the disk's own cache on the way, so
// that the writer's flush does not wait for all of it at the end.
#pragma once

#include "host_files.h"

namespace os2::dos {

// Takes `fd`, a file the caller has finished writing and that holds no
// share markers (it is closed later, on the write-back thread). When too
// many files wait already, the caller waits for room: a writer faster than
// the disk is slowed to it rather than holding thousands of descriptors.
void StartWriteBack(UniqueFd fd);

}  // namespace os2::dos
