// The text of system.conf: one "key = value" a line, "#" at the start of a
// line begins a comment, blank lines are ignored. `os2ctl init` writes every
// key with its default and a comment saying what it means; see
// FormatSystemConfig for the keys.
//
// Reading is strict about values and lenient about keys: a value a key
// cannot take (capacity = 10Q, type = NTFS, write_protected = maybe) or a
// line that is no "key = value" is an error, and the system is not used; a
// key the layer does not know is a warning and is kept, so a rewrite of the
// file (os2ctl drive) writes it again. Each problem names the file's line
// and the key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prefix.h"

namespace os2::dos {

struct ConfigProblem {
  enum class Kind { Error, Warning };
  Kind kind = Kind::Error;
  int line = 0;  // from 1
  std::string key;
  std::string message;
};

// Fills `config` from the text, starting from the defaults (no drives);
// relative drive folders are taken below `prefix`. Every problem goes to
// `problems` in line order.
void ParseSystemConfig(std::string_view text, const std::filesystem::path& prefix, SystemConfig& config,
                       std::vector<ConfigProblem>& problems);
bool HasConfigError(const std::vector<ConfigProblem>& problems);

// "FILE:LINE: KEY: message", with "warning: " before the key for a warning.
std::string DescribeConfigProblem(const std::filesystem::path& file, const ConfigProblem& problem);

// The whole file: every key with its value and a comment, drives last, then
// the unknown keys as they were.
std::string FormatSystemConfig(const std::filesystem::path& prefix, const SystemConfig& config);

// Values as system.conf and os2ctl take them.
// A number of bytes with an optional K, M or G (1024, 1024², 1024³; either
// case): "65536", "64K", "10M". Nothing for anything else or an overflow.
std::optional<std::uint64_t> ParseCapacity(std::string_view text);
// yes/no, true/false, on/off, 1/0 (any case).
std::optional<bool> ParseYesNo(std::string_view text);

}  // namespace os2::dos
