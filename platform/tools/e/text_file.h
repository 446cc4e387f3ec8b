// The System Editor's files: plain text in the code page of the emulated
// drives (850 unless system.conf says otherwise), lines ended by CR LF as
// OS/2 writes them, sometimes a final Ctrl+Z (0x1A) that marks the end of
// the file for old programs. The editor holds the text in UTF-8 with '\n'
// line ends; what it read (line ends, the end mark) is written back the
// same way, so opening and saving a file unchanged gives its bytes again.
// No Qt here.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace system_editor {

enum class LineEnds { CrLf, Lf };

struct TextFormat {
  LineEnds lineEnds = LineEnds::CrLf;  // a new file gets OS/2's own
  bool endOfFileMark = false;          // a final 0x1A to write back
};

struct DecodedText {
  std::string text;  // UTF-8, lines ended by '\n'
  TextFormat format;
  // Bytes the code page leaves undefined were read as U+FFFD.
  bool undefinedBytes = false;
};

// The file's bytes as text. A file with no CR LF but some LF keeps LF line
// ends; any other keeps (or, without line ends, gets) CR LF. One final 0x1A
// is taken off and remembered. A lone CR stays in the text.
DecodedText DecodeText(std::string_view bytes, ULONG codepage);

struct EncodedText {
  std::string bytes;
  // Characters the code page has no form for, written as '?': how many, and
  // the first of them (UTF-8) with its line (1-based).
  size_t unencodable = 0;
  std::string firstUnencodable;
  size_t firstUnencodableLine = 0;
};

// The text as the file's bytes: '\n' becomes the format's line end, the
// end mark comes back when the file had one.
EncodedText EncodeText(std::string_view text, const TextFormat& format, ULONG codepage);

// The whole file through the dos layer: read-only, others may go on writing
// it. 0, or the open's or read's error (2 when there is no such file).
APIRET ReadTextFile(std::string_view path, std::string& bytes);
// Replaces the file's contents in one step (a failure leaves the old file
// as it was), creating it when missing; its EAs and attributes stay.
APIRET WriteTextFile(std::string_view path, std::string_view bytes);

}  // namespace system_editor
