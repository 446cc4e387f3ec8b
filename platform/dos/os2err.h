// OS/2 error codes the platform returns. Every call returns one of these;
// host errors are mapped in one place (ErrorFromErrno in errors.h).
#pragma once

#include "os2def.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_BAD_FORMAT = 11;
inline constexpr APIRET ERROR_INVALID_ACCESS = 12;
inline constexpr APIRET ERROR_INVALID_DATA = 13;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
inline constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_WRITE_PROTECT = 19;
inline constexpr APIRET ERROR_NOT_READY = 21;
inline constexpr APIRET ERROR_CRC = 23;
inline constexpr APIRET ERROR_SEEK = 25;
inline constexpr APIRET ERROR_WRITE_FAULT = 29;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_GEN_FAILURE = 31;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_LOCK_VIOLATION = 33;
inline constexpr APIRET ERROR_HANDLE_EOF = 38;
inline constexpr APIRET ERROR_NOT_SUPPORTED = 50;
inline constexpr APIRET ERROR_FILE_EXISTS = 80;
inline constexpr APIRET ERROR_CANNOT_MAKE = 82;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
inline constexpr APIRET ERROR_INVALID_TARGET_HANDLE = 114;
inline constexpr APIRET ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_MOD_NOT_FOUND = 126;
inline constexpr APIRET ERROR_PROC_NOT_FOUND = 127;
inline constexpr APIRET ERROR_NEGATIVE_SEEK = 131;
inline constexpr APIRET ERROR_DIR_NOT_EMPTY = 145;
inline constexpr APIRET ERROR_PATH_BUSY = 148;
inline constexpr APIRET ERROR_INVALID_MODULETYPE = 190;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr APIRET ERROR_INVALID_EA_NAME = 254;
inline constexpr APIRET ERROR_EA_LIST_INCONSISTENT = 255;
inline constexpr APIRET ERROR_DIRECTORY = 267;
inline constexpr APIRET ERROR_EAS_DIDNT_FIT = 275;
inline constexpr APIRET ERROR_EA_FILE_CORRUPT = 276;
inline constexpr APIRET ERROR_EA_VALUE_UNSUPPORTABLE = 284;
inline constexpr APIRET ERROR_TIMEOUT = 640;
