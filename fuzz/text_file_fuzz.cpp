// The System Editor's reading of a file's bytes on arbitrary input: in code
// page 850 every byte is a character, so what is read writes back to the
// same bytes (a CR LF file whose lone LFs become CR LF aside), and reading
// what was written gives the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text_file.h"

using namespace system_editor;

static bool EveryFeedFollowsACarriageReturn(std::string_view bytes) {
  for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
    if (at == 0 || bytes[at - 1] != '\r') return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DecodedText decoded = DecodeText(bytes, 850);
  if (decoded.undefinedBytes) std::abort();
  const EncodedText encoded = EncodeText(decoded.text, decoded.format, 850);
  if (encoded.unencodable != 0) std::abort();
  const bool exact = decoded.format.lineEnds == LineEnds::Lf || EveryFeedFollowsACarriageReturn(bytes);
  if (exact && encoded.bytes != bytes) std::abort();
  const DecodedText again = DecodeText(encoded.bytes, 850);
  if (again.text != decoded.text || again.format.endOfFileMark != decoded.format.endOfFileMark) std::abort();
  return 0;
}
