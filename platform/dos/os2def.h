// Basic OS/2 types and the constants of the Control Program calls the suite
// uses, under their OS/2 names. Layouts of structures that travel as bytes
// (FEA2LIST, GEA2LIST, DENA2) are in ealist.h; these are in-memory only.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;
using HFILE = ULONG;
using HDIR = ULONG;
using HMODULE = ULONG;
using PID = ULONG;
using PSZ = char*;
using PCSZ = const char*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr ULONG CCHMAXPATH = 260;      // a full path with its zero byte
inline constexpr ULONG CCHMAXPATHCOMP = 256;  // one name with its zero byte

// File attribute bits.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
// DosFindFirst: attributes an entry must have (high byte of the mask).
inline constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// DosOpen open flags (what to do when the file exists / does not exist).
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
// DosOpen open mode.
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
inline constexpr ULONG OPEN_FLAGS_SEQUENTIAL = 0x0100;
inline constexpr ULONG OPEN_FLAGS_RANDOM = 0x0200;
inline constexpr ULONG OPEN_FLAGS_NO_CACHE = 0x1000;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;
inline constexpr ULONG OPEN_FLAGS_WRITE_THROUGH = 0x4000;
inline constexpr ULONG OPEN_FLAGS_DASD = 0x8000;
// DosOpen action taken.
inline constexpr ULONG FILE_EXISTED = 1;
inline constexpr ULONG FILE_CREATED = 2;
inline constexpr ULONG FILE_TRUNCATED = 3;

// DosSetFilePtr methods.
inline constexpr ULONG FILE_BEGIN = 0;
inline constexpr ULONG FILE_CURRENT = 1;
inline constexpr ULONG FILE_END = 2;

// Standard handles.
inline constexpr HFILE HF_STDIN = 0;
inline constexpr HFILE HF_STDOUT = 1;
inline constexpr HFILE HF_STDERR = 2;

// DosFindFirst.
inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;

// Information levels of DosQueryPathInfo / DosSetPathInfo / DosFindFirst.
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FIL_QUERYEASIZE = 2;
inline constexpr ULONG FIL_QUERYEASFROMLIST = 3;
inline constexpr ULONG FIL_QUERYFULLNAME = 5;
inline constexpr ULONG DSPI_WRTTHRU = 0x10;

// DosEnumAttribute.
inline constexpr ULONG ENUMEA_REFTYPE_FHANDLE = 0;
inline constexpr ULONG ENUMEA_REFTYPE_PATH = 1;
inline constexpr ULONG ENUMEA_LEVEL_NO_VALUE = 1;

// DosCopy options.
inline constexpr ULONG DCPY_EXISTING = 0x0001;
inline constexpr ULONG DCPY_APPEND = 0x0002;
inline constexpr ULONG DCPY_FAILEAS = 0x0004;

// DosQueryFSAttach.
inline constexpr ULONG FSAIL_QUERYNAME = 1;
inline constexpr ULONG FSAIL_DEVNUMBER = 2;
inline constexpr ULONG FSAIL_DRVNUMBER = 3;
inline constexpr USHORT FSAT_CHARDEV = 1;
inline constexpr USHORT FSAT_PSEUDODEV = 2;
inline constexpr USHORT FSAT_LOCALDRV = 3;
inline constexpr USHORT FSAT_REMOTEDRV = 4;

// DosQuerySysInfo indexes.
inline constexpr ULONG QSV_MAX_PATH_LENGTH = 1;
inline constexpr ULONG QSV_MAX_TEXT_SESSIONS = 2;
inline constexpr ULONG QSV_MAX_PM_SESSIONS = 3;
inline constexpr ULONG QSV_MAX_VDM_SESSIONS = 4;
inline constexpr ULONG QSV_BOOT_DRIVE = 5;
inline constexpr ULONG QSV_DYN_PRI_VARIATION = 6;
inline constexpr ULONG QSV_MAX_WAIT = 7;
inline constexpr ULONG QSV_MIN_SLICE = 8;
inline constexpr ULONG QSV_MAX_SLICE = 9;
inline constexpr ULONG QSV_PAGE_SIZE = 10;
inline constexpr ULONG QSV_VERSION_MAJOR = 11;
inline constexpr ULONG QSV_VERSION_MINOR = 12;
inline constexpr ULONG QSV_VERSION_REVISION = 13;
inline constexpr ULONG QSV_MS_COUNT = 14;
inline constexpr ULONG QSV_TIME_LOW = 15;
inline constexpr ULONG QSV_TIME_HIGH = 16;
inline constexpr ULONG QSV_TOTPHYSMEM = 17;
inline constexpr ULONG QSV_TOTRESMEM = 18;
inline constexpr ULONG QSV_TOTAVAILMEM = 19;
inline constexpr ULONG QSV_MAXPRMEM = 20;
inline constexpr ULONG QSV_MAXSHMEM = 21;
inline constexpr ULONG QSV_TIMER_INTERVAL = 22;
inline constexpr ULONG QSV_MAX_COMP_LENGTH = 23;
inline constexpr ULONG QSV_FOREGROUND_FS_SESSION = 24;
inline constexpr ULONG QSV_FOREGROUND_PROCESS = 25;
inline constexpr ULONG QSV_LAST = 26;

// DosExecPgm.
inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;
inline constexpr ULONG EXEC_ASYNCRESULT = 2;
inline constexpr ULONG TC_EXIT = 0;
inline constexpr ULONG TC_HARDERROR = 1;
inline constexpr ULONG TC_TRAP = 2;
inline constexpr ULONG TC_KILLPROCESS = 3;

struct RESULTCODES {
  ULONG codeTerminate = 0;
  ULONG codeResult = 0;
};

// Dates and times of files: FAT-style packed fields.
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};
struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};

struct FILESTATUS4 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;  // size of the object's whole FEA2LIST
};

// DosFindFirst level 1 entry. Entries follow each other in the caller's
// buffer, each oNextEntryOffset bytes after the last (0 in the last one).
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};

// DosFindFirst level 2 entry: level 1 plus the size of the EA list.
struct FILEFINDBUF4 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};

struct FSQBUFFER2 {
  USHORT iType = 0;
  USHORT cbName = 0;
  USHORT cbFSDName = 0;
  USHORT cbFSAData = 0;
  CHAR szName[8] = {};      // "C:"
  CHAR szFSDName[16] = {};  // "HPFS", "FAT", "JFS"
};

struct DATETIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR hundredths;
  UCHAR day;
  UCHAR month;
  USHORT year;
  SHORT timezone;  // minutes from UTC, -1 when unknown
  UCHAR weekday;   // 0 = Sunday
};

struct COUNTRYCODE {
  ULONG country = 0;   // 0: the current country
  ULONG codepage = 0;  // 0: the current code page
};

struct COUNTRYINFO {
  ULONG country;
  ULONG codepage;
  ULONG fsDateFmt;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  CHAR szCurrency[5];
  CHAR szThousandsSeparator[2];
  CHAR szDecimal[2];
  CHAR szDateSeparator[2];
  CHAR szTimeSeparator[2];
  UCHAR fsCurrencyFmt;
  UCHAR cDecimalPlace;
  UCHAR fsTimeFmt;  // 0 12-hour clock, 1 24-hour clock
  USHORT abReserved1[2];
  CHAR szDataSeparator[2];
  USHORT abReserved2[5];
};

// Extended-attribute operation block of DosOpen, DosQueryPathInfo and
// DosSetPathInfo; the lists it points to are byte blocks (ealist.h).
struct EAOP2 {
  void* fpGEA2List = nullptr;
  void* fpFEA2List = nullptr;
  ULONG oError = 0;
};
