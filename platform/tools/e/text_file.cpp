#include "text_file.h"

#include <span>

#include "dos/atomic_file.h"
#include "dos/codepage.h"
#include "dos/file_contents.h"

namespace system_editor {

namespace {

constexpr char kEndOfFileMark = '\x1A';
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// --- Reading -------------------------------------------------------------------------

TextFormat FormatOf(std::string_view bytes) {
  TextFormat format;
  format.endOfFileMark = !bytes.empty() && bytes.back() == kEndOfFileMark;
  if (bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos)
    format.lineEnds = LineEnds::Lf;
  return format;
}

std::string WithoutCarriageReturns(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

// Byte by byte, for a text the whole-text conversion refused.
std::string DecodeBytewise(std::string_view bytes, ULONG codepage) {
  std::string out;
  for (char byte : bytes) {
    std::optional<std::string> character = os2::dos::Os2NameToHost(std::string_view(&byte, 1), codepage);
    out += character ? *character : std::string(kReplacementCharacter);
  }
  return out;
}

// --- Writing -------------------------------------------------------------------------

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// One line whose whole conversion failed: character by character, each one
// without a form written as '?'.
void EncodeCharacterwise(std::string_view line, size_t lineNumber, ULONG codepage, EncodedText& out) {
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start + 1;
    while (end < line.size() && !StartsCharacter(line[end])) ++end;
    const std::string_view character = line.substr(start, end - start);
    if (std::optional<std::string> bytes = os2::dos::HostNameToOs2(character, codepage)) {
      out.bytes += *bytes;
    } else {
      if (out.unencodable++ == 0) {
        out.firstUnencodable = std::string(character);
        out.firstUnencodableLine = lineNumber;
      }
      out.bytes += '?';
    }
    start = end;
  }
}

void EncodeLine(std::string_view line, size_t lineNumber, ULONG codepage, EncodedText& out) {
  if (std::optional<std::string> bytes = os2::dos::HostNameToOs2(line, codepage))
    out.bytes += *bytes;
  else
    EncodeCharacterwise(line, lineNumber, codepage, out);
}

}  // namespace

DecodedText DecodeText(std::string_view bytes, ULONG codepage) {
  DecodedText decoded;
  decoded.format = FormatOf(bytes);
  if (decoded.format.endOfFileMark) bytes.remove_suffix(1);
  const std::string lines = WithoutCarriageReturns(bytes);
  if (std::optional<std::string> text = os2::dos::Os2NameToHost(lines, codepage)) {
    decoded.text = std::move(*text);
    return decoded;
  }
  decoded.text = DecodeBytewise(lines, codepage);
  decoded.undefinedBytes = true;
  return decoded;
}

EncodedText EncodeText(std::string_view text, const TextFormat& format, ULONG codepage) {
  EncodedText encoded;
  const std::string_view lineEnd = format.lineEnds == LineEnds::CrLf ? "\r\n" : "\n";
  // Usually the whole text converts at once; only when it does not is each
  // line (and then each character of a failing line) looked at.
  const std::optional<std::string> whole = os2::dos::HostNameToOs2(text, codepage);
  const std::string_view source = whole ? std::string_view(*whole) : text;
  encoded.bytes.reserve(source.size() + source.size() / 16);
  size_t lineNumber = 1;
  for (std::string_view rest = source;; ++lineNumber) {
    const size_t feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed);
    if (whole)
      encoded.bytes += line;
    else
      EncodeLine(line, lineNumber, codepage, encoded);
    if (feed == std::string_view::npos) break;
    encoded.bytes += lineEnd;
    rest.remove_prefix(feed + 1);
  }
  if (format.endOfFileMark) encoded.bytes += kEndOfFileMark;
  return encoded;
}

APIRET ReadTextFile(std::string_view path, std::string& bytes) { return os2::dos::ReadFileContents(path, bytes); }

APIRET WriteTextFile(std::string_view path, std::string_view bytes) {
  return os2::dos::ReplaceFileContents(path, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace system_editor
