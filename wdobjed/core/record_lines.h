// The lines of an object make file or resource file as their readers see
// them: at most kMaxLineLength characters each (a longer line is read as
// several lines of that length), a line ending in LF or CR LF carries one
// blank in place of its break, and a line stops at a NUL byte (what follows
// on that line is lost, as in a C string buffer).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wdobjed {

inline constexpr size_t kMaxLineLength = 2047;

void ForEachRecordLine(std::string_view text, const std::function<void(std::string_view line)>& handle);

// Reads a whole file through the dos layer (read-only, others may write).
// 0, or the open's or read's error; a directory cannot be opened.
APIRET ReadWholeFile(std::string_view path, std::string& contents);
// Replaces the file's contents at once (kept EAs and attributes), creating
// it when missing.
APIRET ReplaceWholeFile(std::string_view path, std::string_view contents);

}  // namespace wdobjed
