// A set's files come from the archive location, which other stations and
// users write too. The input is split at its first NUL byte into a control
// file and one data file (00000000.DAT) beside it; whatever they hold, the
// check and the summary must stay inside them, never change them, and a
// set with problems must say what they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/archive_verify.h"
#include "fuzz_prefix.h"

using namespace wddesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path prefix = fuzz::MakeFuzzPrefix();
  const void* nul = std::memchr(data, 0, size);
  const std::size_t controlSize = nul ? static_cast<const std::uint8_t*>(nul) - data : size;
  const std::size_t dataStart = nul ? controlSize + 1 : size;
  fuzz::WriteDriveFile(prefix, "R0000000.CTL", data, controlSize);
  fuzz::WriteDriveFile(prefix, "00000000.DAT", data + dataStart, size - dataStart);

  const ArchiveVerification checked = VerifyArchiveSet("C:\\R0000000.CTL", "C:\\");
  if ((checked.code == NO_ERROR) != checked.problems.empty()) std::abort();
  for (const ArchiveProblem& problem : checked.problems)
    if (problem.code == NO_ERROR || problem.text.empty()) std::abort();
  ArchiveSetSummary summary;
  if (SummarizeArchiveSet("C:\\R0000000.CTL", "C:\\", summary) != NO_ERROR) std::abort();
  if (summary.finished != (controlSize != 0)) std::abort();
  return 0;
}
