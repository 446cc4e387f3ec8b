#include "common/text_buffer.h"

#include <algorithm>
#include <cstring>

namespace common {

void CopyWithZero(std::string_view text, ULONG bufferSize, char* buffer) {
  if (!buffer || bufferSize == 0) return;
  size_t count = std::min<size_t>(text.size(), bufferSize - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
}

}  // namespace common
