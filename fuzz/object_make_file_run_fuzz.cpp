// An object make file run from the command line: every record goes to the
// shell as soon as it is read; here the shell is down, so each one gets
// its failure line and nothing is made.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_prefix.h"
#include "runner.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  os2::dos::SystemConfig config;
  os2::dos::LoadSystemConfig(prefix, config);
  config.shellRunning = false;
  os2::dos::SaveSystemConfig(prefix, config);
  os2::dos::ReloadSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "INPUT.OMF", data, size);
  wdobjed::RunSession session;
  session.homeLocation = "C:\\HOME <HOME>";
  wdobjed::RunObjectMakeFile(session, "C:\\INPUT.OMF");
  return 0;
}
