// The directories of an installation and the tokens of the setup strings
// that stand for them.
#pragma once

#include <string>
#include <string_view>

namespace wdsetup {

// Source and target directories are cut to this many characters.
inline constexpr size_t kDirectoryLimit = 259;
inline constexpr char kDefaultTarget[] = "C:\\KSY";
// Setup strings are built in a 510-byte buffer: at most 509 characters.
inline constexpr size_t kSetupLimit = 509;

struct InstallPaths {
  std::string target;  // upper case, without a trailing backslash
  std::string bin, dll, data, help, temp, archive;
};

// Upper case, cut to 259 characters.
std::string InstallDirectory(std::string_view path);
// One trailing backslash removed, then as InstallDirectory.
std::string TargetDirectory(std::string_view path);
InstallPaths DerivePaths(std::string_view target);

// Replaces every occurrence of %HELP, %BIN, %DLL, %SAMPLE, %ICON and %OMF,
// in that order and without regard to case, with its directory; the result
// is cut at 509 characters. Each occurrence is replaced once, so a
// directory that itself holds a token's text is never expanded again.
std::string SubstituteTokens(std::string_view setup, const InstallPaths& paths);

// `directory` + "\" (when it does not end in one) + `name`.
std::string InDirectory(std::string_view directory, std::string_view name);

}  // namespace wdsetup
