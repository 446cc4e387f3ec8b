/*
 * Turns a numeric error code into its symbol and a short text by a linear search of one of two
 * constant tables. IsPmErrorId makes the choice of table, and DescribeError asks it again for the
 * number's format, so hex or decimal agrees with the table searched. The lookup hands out pointers
 * into the static tables, while the description is built as a new string. Nothing here is modified
 * after start-up, so calls may come in any order.
 */
#include "error_names.h"

#include <cstdio>
#include <iterator>

#include "os2err.h"
#include "pm/pmbase.h"

namespace os2::dos {

// #code turns the argument into text before macro expansion, so the name field holds the symbol as
// written here while the code field gets its value. The order of the three parts must match the
// fields of ErrorName.
#define ENTRY(code, text) {code, #code, text}

// Codes here must lie below 0x1000, because FindErrorName sends larger ones to the other table.
static const ErrorName kControlProgramErrors[] = {
    ENTRY(ERROR_INVALID_FUNCTION, "invalid function"),
    ENTRY(ERROR_FILE_NOT_FOUND, "file not found"),
    ENTRY(ERROR_PATH_NOT_FOUND, "path not found"),
    ENTRY(ERROR_TOO_MANY_OPEN_FILES, "too many open files"),
    ENTRY(ERROR_ACCESS_DENIED, "access denied"),
    ENTRY(ERROR_INVALID_HANDLE, "invalid handle"),
    ENTRY(ERROR_NOT_ENOUGH_MEMORY, "not enough memory"),
    ENTRY(ERROR_BAD_FORMAT, "bad format"),
    ENTRY(ERROR_INVALID_ACCESS, "invalid access code"),
    ENTRY(ERROR_INVALID_DATA, "invalid data"),
    ENTRY(ERROR_INVALID_DRIVE, "no such drive"),
    ENTRY(ERROR_CURRENT_DIRECTORY, "the current directory cannot be removed"),
    ENTRY(ERROR_NOT_SAME_DEVICE, "not the same drive"),
    ENTRY(ERROR_NO_MORE_FILES, "no more files"),
    ENTRY(ERROR_WRITE_PROTECT, "the drive is write-protected"),
    ENTRY(ERROR_NOT_READY, "the drive is not ready"),
    ENTRY(ERROR_CRC, "data error (CRC)"),
    ENTRY(ERROR_BAD_LENGTH, "bad length"),
    ENTRY(ERROR_SEEK, "seek error"),
    ENTRY(ERROR_WRITE_FAULT, "write fault"),
    ENTRY(ERROR_READ_FAULT, "read fault"),
    ENTRY(ERROR_GEN_FAILURE, "general failure"),
    ENTRY(ERROR_SHARING_VIOLATION, "the file is in use (sharing violation)"),
    ENTRY(ERROR_LOCK_VIOLATION, "lock violation"),
    ENTRY(ERROR_HANDLE_EOF, "end of file"),
    ENTRY(ERROR_NOT_SUPPORTED, "not supported"),
    ENTRY(ERROR_FILE_EXISTS, "the file exists"),
    ENTRY(ERROR_CANNOT_MAKE, "cannot make the file or directory"),
    ENTRY(ERROR_INVALID_PARAMETER, "invalid parameter"),
    ENTRY(ERROR_OPEN_FAILED, "open failed"),
    ENTRY(ERROR_BUFFER_OVERFLOW, "buffer overflow"),
    ENTRY(ERROR_DISK_FULL, "the disk is full"),
    ENTRY(ERROR_NO_MORE_SEARCH_HANDLES, "no more search handles"),
    ENTRY(ERROR_INVALID_TARGET_HANDLE, "invalid target handle"),
    ENTRY(ERROR_INSUFFICIENT_BUFFER, "buffer too small"),
    ENTRY(ERROR_INVALID_NAME, "invalid name"),
    ENTRY(ERROR_INVALID_LEVEL, "invalid information level"),
    ENTRY(ERROR_MOD_NOT_FOUND, "module not found"),
    ENTRY(ERROR_PROC_NOT_FOUND, "procedure not found"),
    ENTRY(ERROR_NEGATIVE_SEEK, "seek before the start of the file"),
    ENTRY(ERROR_DIR_NOT_EMPTY, "the directory is not empty"),
    ENTRY(ERROR_PATH_BUSY, "the path is busy"),
    ENTRY(ERROR_INVALID_MODULETYPE, "invalid module type"),
    ENTRY(ERROR_BAD_EXE_FORMAT, "not a program"),
    ENTRY(ERROR_ENVVAR_NOT_FOUND, "environment variable not found"),
    ENTRY(ERROR_FILENAME_EXCED_RANGE, "name too long"),
    ENTRY(ERROR_INVALID_EA_NAME, "invalid extended attribute name"),
    ENTRY(ERROR_EA_LIST_INCONSISTENT, "inconsistent extended attribute list"),
    ENTRY(ERROR_DIRECTORY, "not a directory"),
    ENTRY(ERROR_EAS_DIDNT_FIT, "the extended attributes do not fit"),
    ENTRY(ERROR_EA_FILE_CORRUPT, "the extended attributes are damaged"),
    ENTRY(ERROR_EA_VALUE_UNSUPPORTABLE, "extended attribute value too large"),
    ENTRY(ERROR_INVALID_FREQUENCY, "invalid frequency"),
    ENTRY(ERROR_NO_COUNTRY_OR_CODEPAGE, "unknown country or code page"),
    ENTRY(ERROR_NLS_TABLE_TRUNCATED, "country table cut short"),
    ENTRY(ERROR_CPLIST_TOO_SMALL, "code page list too small"),
    ENTRY(ERROR_TIMEOUT, "timed out"),
};

// Ids here must be given without a severity word: the search compares them with the low 16 bits of
// the code.
static const ErrorName kPresentationManagerErrors[] = {
    ENTRY(PMERR_INVALID_HAB, "invalid anchor block"),
    ENTRY(PMERR_BUFFER_TOO_SMALL, "buffer too small"),
    ENTRY(PMERR_INVALID_INI_FILE_HANDLE, "invalid profile handle"),
    ENTRY(PMERR_INVALID_PARAMETER, "invalid parameters"),
    ENTRY(PMERR_OPENING_INI_FILE, "the profile cannot be opened"),
    ENTRY(PMERR_INI_FILE_CORRUPT, "the file is not a profile or is damaged"),
    ENTRY(PMERR_INVALID_PARM, "invalid parameter"),
    ENTRY(PMERR_NOT_IN_IDX, "no such entry in the profile"),
    ENTRY(PMERR_INI_WRITE_FAIL, "the profile cannot be written"),
    ENTRY(PMERR_IDX_FULL, "the profile is full"),
    ENTRY(PMERR_INI_PROTECTED, "the profile is read-only"),
    ENTRY(PMERR_MEMORY_ALLOC, "not enough memory"),
    ENTRY(PMERR_WPDSERVER_NOT_STARTED, "the Workplace Shell is not running"),
    ENTRY(PMERR_INVALID_OBJECT, "invalid object"),
    ENTRY(PMERR_OBJECT_NOT_FOUND, "no such object"),
    ENTRY(PMERR_INVALID_FLAG, "invalid flag"),
    ENTRY(PMERR_INVALID_CLASS, "no such class"),
    ENTRY(PMERR_INVALID_SETUP, "invalid setup string"),
};

#undef ENTRY

// The second test catches a code with a high word but a small low word: 0x00010003 has the low
// word 3, yet counts as a PM id and is not looked up as Control Program code 3.
static bool IsPmErrorId(ULONG code) { return (code & 0xFFFF) >= 0x1000 || code > 0xFFFF; }

// N is deduced from the array, so a table can grow without a count to maintain. If two entries
// shared a code, the first would win.
template <size_t N>
static const ErrorName* FindIn(const ErrorName (&table)[N], ULONG code) {
  for (const ErrorName& entry : table)
    if (entry.code == code) return &entry;
  return nullptr;
}

const ErrorName* FindErrorName(ULONG code) {
  // Dropping the high word lets 0x00081302 and 0x1302 find the same entry.
  if (IsPmErrorId(code)) return FindIn(kPresentationManagerErrors, code & 0xFFFF);
  // No mask is needed, since a code that gets here is below 0x1000.
  return FindIn(kControlProgramErrors, code);
}

std::string DescribeError(ULONG code) {
  const bool pm = IsPmErrorId(code);
  // Ample room: the longest results are six characters in hex (0xFFFF) and four in decimal (4095).
  char number[24];
  // The casts make the argument match %lX and %lu whatever the width of ULONG.
  if (pm)
    std::snprintf(number, sizeof number, "0x%04lX", static_cast<unsigned long>(code & 0xFFFF));
  else
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(code));
  const ErrorName* entry = FindErrorName(code);
  // Covers codes in neither table, 0 among them, which gives "error 0"; entry must not be
  // dereferenced before this test.
  if (!entry) return std::string("error ") + number;
  return std::string(entry->name) + " (" + number + "): " + entry->text;
}

}  // namespace os2::dos
