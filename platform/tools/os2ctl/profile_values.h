// Readable forms of profile values, for ini dump: what the platform itself
// stores is decoded (handle blocks, abstract object records, folder content
// and object ID handles, on-line workplace and other name lists); the rest
// is a string, a 32-bit number or hex bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os2ctl {

// The first line goes after "KEY = "; further lines are shown below it.
std::vector<std::string> DescribeProfileValue(std::string_view app, std::string_view key, std::string_view value);

}  // namespace os2ctl
