// Control files come from the archive location, which other stations and
// users write too. Whatever the lines, reading must stay inside them; a
// record that reads must read the same after being written again; and the
// deletion split may only ever name a bare file beside the control file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/archive_set_format.h"

using namespace wddesk;

static bool SameRecord(const ControlRecord& a, const ControlRecord& b) {
  return a.id == b.id && a.attributes == b.attributes && a.objectHandle == b.objectHandle && a.size == b.size &&
         a.dataFile == b.dataFile && a.path == b.path;
}

static std::string Rewrite(const ControlRecord& record) {
  switch (record.id) {
    case kControlDir: return DirRecord(record.attributes, record.objectHandle, record.path);
    case kControlFile: return FileRecord(record.attributes, record.size, record.dataFile, record.path, record.objectHandle);
    case kControlEa: return EaRecord(record.size, record.dataFile, record.path);
    default: return {};
  }
}

static void CheckLine(std::string line) {
  // As the reader hands it over: the final CR and LF made blanks.
  for (size_t i = line.size(); i > 0 && (line[i - 1] == '\r' || line[i - 1] == '\n'); --i) line[i - 1] = ' ';

  ControlRecord record;
  const LONG id = ParseControlLine(line, record);
  if (id > kControlComment) {
    if (record.path.empty() || !IsRecordablePath(record.path)) std::abort();
    if (id == kControlDir || id == kControlFile || id == kControlEa) {
      if (id != kControlDir && record.dataFile.find_first_of(" \",") != std::string::npos) std::abort();
      if (id == kControlEa) record.attributes = 0;  // the zero field is written as 0 whatever was read
      ControlRecord again;
      std::string written = Rewrite(record);
      written.replace(written.size() - 2, 2, "  ");
      if (ParseControlLine(written, again) != id || !SameRecord(record, again)) std::abort();
    }
  }

  if (std::optional<std::string> name = DataFileOfLine(line)) {
    if (name->empty() || name->find_first_of("\\/:") != std::string::npos || name->back() == ' ') std::abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t take = end == std::string_view::npos ? text.size() : end + 1;
    take = std::min(take, kControlLineSize - 1);
    CheckLine(std::string(text.substr(0, take)));
    text.remove_prefix(take);
  }
  return 0;
}
