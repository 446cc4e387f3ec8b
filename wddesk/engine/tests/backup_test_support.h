// Arranging and inspecting files through the layer for the archive and
// backup tests: contents, attributes and extended attributes as a program
// on the emulated system sees them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/ealist.h"

namespace wddesk::test {

// A failed ASSERT leaves only this helper and not the test that called it, so the test runs on
// with the file missing.
inline void WriteOs2File(std::string_view path, std::string_view contents) {
  HFILE file = 0;
  ULONG action = 0;
  // Replacing cuts an existing file to nothing first, so shorter contents leave no tail of the old
  // ones.
  ASSERT_EQ(DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
            0u)
      << path;
  ULONG written = 0;
  if (!contents.empty()) {
    EXPECT_EQ(DosWrite(file, contents.data(), static_cast<ULONG>(contents.size()), &written), 0u);
  }
  EXPECT_EQ(DosClose(file), 0u);
}

// Failures come back as text in angle brackets, which lets a test that expects "" tell an empty
// file from a missing one.
inline std::string ReadOs2File(std::string_view path) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != 0) return "<missing>";
  std::string contents(status.cbFile, '\0');
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE))
    return "<unreadable>";
  ULONG read = 0;
  if (!contents.empty()) DosRead(file, contents.data(), status.cbFile, &read);
  DosClose(file);
  // Cuts the string to what was really read; a short read would otherwise leave zero bytes at the
  // end.
  contents.resize(read);
  return contents;
}

inline void MakeOs2Dir(std::string_view path) { ASSERT_EQ(DosCreateDir(path), 0u) << path; }

inline BOOL Os2PathExists(std::string_view path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == 0;
}

inline FILESTATUS4 QueryStatus(std::string_view path) {
  FILESTATUS4 status{};
  EXPECT_EQ(DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status), 0u) << path;
  return status;
}

inline void SetAttributes(std::string_view path, ULONG attributes) {
  // The dates and times stay zero, which DosSetPathInfo takes as leaving them unchanged.
  FILESTATUS3 status{};
  status.attrFile = attributes;
  ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0), 0u) << path;
}

inline std::vector<std::byte> Bytes(std::string_view text) {
  std::vector<std::byte> out(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
  return out;
}

inline void SetEas(std::string_view path, const os2::dos::EaSet& eas) {
  // The block has to live until the call returns, because eaop only points into it.
  os2::dos::Bytes block = os2::dos::EncodeFea2List(eas);
  EAOP2 eaop{};
  eaop.fpFEA2List = block.data();
  ASSERT_EQ(DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0), 0u) << path;
}

// Every file name (not directories) in an OS/2 directory matching a pattern.
inline std::vector<std::string> ListNames(std::string_view directory, std::string_view pattern = "*.*") {
  std::vector<std::string> names;
  HDIR dir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  std::string spec = std::string(directory) + "\\" + std::string(pattern);
  APIRET rc = DosFindFirst(spec, &dir, FILE_NORMAL | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, &found,
                           sizeof found, &count, FIL_STANDARD);
  // Any error ends the loop, so a missing directory gives an empty list just like one without
  // matches.
  while (rc == 0) {
    names.emplace_back(found.achName);
    // The call overwrites count with the number of entries it returned, so it is set anew before
    // each call.
    count = 1;
    rc = DosFindNext(dir, &found, sizeof found, &count);
  }
  // A failed first search leaves the handle at HDIR_CREATE, and then there is nothing to close.
  if (dir != HDIR_CREATE) DosFindClose(dir);
  return names;
}

// Lines of a text file, each without its CR LF; a last line without CR LF
// is marked.
inline std::vector<std::string> SplitCrLfLines(const std::string& text) {
  // "a\r\nb" gives "a" and "b<no CR LF>", while "a\r\n" gives "a" alone, with no empty line after
  // it. A lone LF does not split and stays within its line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace wddesk::test
