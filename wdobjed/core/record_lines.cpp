#include "record_lines.h"

#include <span>

#include "dos/atomic_file.h"
#include "dos/file_contents.h"

namespace wdobjed {

namespace {

void HandlePieces(std::string_view text, bool endsInBreak, std::string& line,
                  const std::function<void(std::string_view)>& handle) {
  do {
    const std::string_view piece = text.substr(0, kMaxLineLength);
    text.remove_prefix(piece.size());
    line.assign(piece.substr(0, piece.find('\0')));
    if (text.empty() && endsInBreak && line.size() == piece.size()) line.push_back(' ');
    handle(line);
  } while (!text.empty());
}

}  // namespace

void ForEachRecordLine(std::string_view text, const std::function<void(std::string_view line)>& handle) {
  std::string line;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    const bool endsInBreak = feed != std::string_view::npos;
    std::string_view content = text.substr(0, feed);
    text.remove_prefix(endsInBreak ? feed + 1 : text.size());
    if (endsInBreak && !content.empty() && content.back() == '\r') content.remove_suffix(1);
    HandlePieces(content, endsInBreak, line, handle);
  }
}

APIRET ReadWholeFile(std::string_view path, std::string& contents) {
  return os2::dos::ReadFileContents(path, contents);
}

APIRET ReplaceWholeFile(std::string_view path, std::string_view contents) {
  return os2::dos::ReplaceFileContents(path, std::as_bytes(std::span(contents.data(), contents.size())));
}

}  // namespace wdobjed
