// Object make files come from users and from other programs; the editor
// reads them into records and writes them back.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_prefix.h"
#include "object_make_file.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "INPUT.OMF", data, size);
  wdobjed::RunSession session;
  session.homeLocation = size % 2 ? "D:\\<HOME>\\WORK" : "";
  wdobjed::RecordList list;
  wdobjed::ReadObjectMakeFile("C:\\INPUT.OMF", session, list);
  wdobjed::RecordList again;
  wdobjed::ParseObjectMakeFile(wdobjed::ObjectMakeFileText(list), session, again);
  for (const wdobjed::ListedRecord& listed : again.records) wdobjed::BuildSetupString(listed.record);
  return 0;
}
