// The engine's handle block parser on arbitrary bytes: it never reads
// outside the block, every record it takes lies inside it, and resolving a
// path over what it found ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/object_handles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<wddesk::HandleNode> nodes;
  wddesk::ParseHandleBlock({reinterpret_cast<const std::byte*>(data), size}, nodes);
  std::size_t bytes = 0;
  for (const wddesk::HandleNode& node : nodes) bytes += node.name.size() + wddesk::kHandleNodeFixedSize;
  if (bytes > size) std::abort();
  for (const wddesk::HandleNode& node : nodes) {
    if (wddesk::ResolveHandlePath(nodes, node.handle).size() > (nodes.size() + 1) * 256) std::abort();
  }
  return 0;
}
