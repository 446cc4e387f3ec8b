/*
 * Builds the directory names of an installation and puts them into setup strings. A raw path goes
 * through TargetDirectory or InstallDirectory first; DerivePaths then adds the fixed
 * subdirectories, and SubstituteTokens takes its replacements from that result. The functions work
 * on text alone and touch no disk.
 */
#include "install_paths.h"

#include <algorithm>
#include <cctype>

#include "dos/paths.h"

namespace wdsetup {
namespace {

// toupper is undefined for negative values, which a plain char above 127 may be, hence the cast to
// unsigned char.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Position of `search` in `text` from `start` on, case ignored.
size_t FindIgnoringCase(std::string_view text, std::string_view search, size_t start) {
  auto same = [](char a, char b) { return Upper(a) == Upper(b); };
  auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), search.begin(),
                         search.end(), same);
  return hit == text.end() ? std::string::npos : static_cast<size_t>(hit - text.begin());
}

void ReplaceEveryOccurrence(std::string& text, std::string_view token, std::string_view directory) {
  for (size_t at = FindIgnoringCase(text, token, 0); at != std::string::npos;
       at = FindIgnoringCase(text, token, at + directory.size())) {
    // With BIN as C:\KSY\BIN, "EXENAME=%BIN\WDDESK.EXE" has its token at 8; 10 characters replace
    // 4 and the search goes on at 18, behind the inserted directory.
    text.replace(at, token.size(), directory);
    if (text.size() > kSetupLimit) text.resize(kSetupLimit);
    // After a cut the next start may lie beyond the end of the text, where FindIgnoringCase must
    // not begin.
    if (at + directory.size() >= text.size()) break;
  }
}

}  // namespace

std::string InstallDirectory(std::string_view path) {
  return os2::dos::UpperName(path.substr(0, std::min(path.size(), kDirectoryLimit)));
}

std::string TargetDirectory(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return InstallDirectory(path);
}

// Expects the form TargetDirectory returns; a trailing backslash would be doubled in the derived
// names.
InstallPaths DerivePaths(std::string_view target) {
  InstallPaths paths;
  paths.target = std::string(target);
  paths.bin = paths.target + "\\BIN";
  paths.dll = paths.target + "\\DLL";
  paths.data = paths.target + "\\DATA";
  paths.help = paths.target + "\\HELP";
  paths.temp = paths.target + "\\TEMP";
  paths.archive = paths.target + "\\ARCHIVE";
  return paths;
}

std::string SubstituteTokens(std::string_view setup, const InstallPaths& paths) {
  std::string text(setup.substr(0, std::min(setup.size(), kSetupLimit)));
  const std::pair<std::string_view, const std::string&> tokens[] = {
      {"%HELP", paths.help}, {"%BIN", paths.bin},   {"%DLL", paths.dll},
      {"%SAMPLE", paths.data}, {"%ICON", paths.data}, {"%OMF", paths.data},
  };
  for (const auto& [token, directory] : tokens) ReplaceEveryOccurrence(text, token, directory);
  return text;
}

std::string InDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory gets the backslash too, so the name then lies in the root of the current
  // drive.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path.append(name);
}

}  // namespace wdsetup
