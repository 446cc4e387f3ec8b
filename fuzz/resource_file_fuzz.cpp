// Resource files come from users and from the system; the editor reads
// their object entries and writes them back, and a file read as the
// template of a desktop resource file is copied line by line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_prefix.h"
#include "resource_file.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "INPUT.RC", data, size);
  wdobjed::RecordList list;
  wdobjed::ReadResourceFile("C:\\INPUT.RC", wdobjed::RunSession{}, list);
  wdobjed::RecordList again;
  wdobjed::ParseResourceFile(wdobjed::ResourceFileText(list), again);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  wdobjed::DesktopResourceFileText(text, list);
  return 0;
}
