// DosOpen and the calls on open files: open actions, sharing modes between
// descriptions, threads and processes, the layer's read-only bit, the
// archive bit, the capacity fault, file information.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "dos/companion.h"
#include "dos/dos.h"
#include "dos/errors.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

// Default for ScopedFile::Open, so a test that passes no flags gets a missing file created and an
// existing one opened with its data kept.
constexpr ULONG kOpenOrCreate = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kOpenExisting = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
// Sharing is checked in both directions. DENYNONE puts no limit on other opens, but this open can
// still be refused because of what an earlier holder denies.
constexpr ULONG kReadShared = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
constexpr ULONG kWriteShared = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE;
// The tests use this as the holder's mode: it claims writing and denies it to others, so a later
// kWriteShared open fails while a kReadShared one gets in.
constexpr ULONG kWriteDenyWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE;

// An HFILE closed at the end of the scope.
struct ScopedFile {
  // Close() leaves the number in place, so a value here does not mean that a file is held; `open`
  // tells that.
  HFILE handle = 0;
  // True from a successful Open until Close. It keeps the destructor from closing a handle that no
  // call granted.
  bool open = false;
  ~ScopedFile() { Close(); }
  // Returns the code of DosOpen unchanged so that tests can compare it. A successful call
  // overwrites `handle` without closing an earlier one, so call Close() before reusing an object
  // that holds a file. After a failed open the object can be used again at once, as many tests do.
  APIRET Open(std::string_view name, ULONG mode, ULONG flags = kOpenOrCreate, ULONG* action = nullptr,
              ULONG size = 0, ULONG attribute = FILE_NORMAL, EAOP2* eaop = nullptr) {
    ULONG taken = 0;
    APIRET rc = DosOpen(name, &handle, action ? action : &taken, size, attribute, flags, mode, eaop);
    open = rc == NO_ERROR;
    return rc;
  }
  // A short write counts as a failure here, so NO_ERROR means that all of the text was taken.
  APIRET Write(std::string_view text) {
    ULONG written = 0;
    APIRET rc = DosWrite(handle, text.data(), static_cast<ULONG>(text.size()), &written);
    if (rc == NO_ERROR && written != text.size()) return ERROR_WRITE_FAULT;
    return rc;
  }
  // The result shrinks to the bytes actually read, so the end of the file gives "". A failing call
  // gives "<error>" instead, which keeps the two apart in a comparison.
  std::string Read(ULONG length) {
    std::string data(length, '\0');
    ULONG got = 0;
    if (DosRead(handle, data.data(), length, &got) != NO_ERROR) return "<error>";
    data.resize(got);
    return data;
  }
  // Clearing `open` makes a second call do nothing, so a test may close early, look at the host
  // file, and still let the destructor run. The result of DosClose is dropped; tests that care
  // about it call DosClose themselves.
  void Close() {
    if (open) DosClose(handle);
    open = false;
  }
};

// Tests work from two sides: Dos calls use drive paths such as C:\A.TXT, while these helpers reach
// the same file by its host path. That lets a test prepare a state without DosOpen and check
// results without trusting the layer's own answer.
class FilesTest : public os2::test::PrefixTest {
 protected:
  // The name is used exactly as spelled, with no search for another case, and leads into drive C
  // only.
  fs::path Host(const std::string& name) const { return prefix.DriveDir('C') / name; }
  void MakeHostFile(const std::string& name, std::string_view contents) const {
    prefix.WriteHostFile(fs::path("drives/C") / name, contents);
  }
  std::string HostContents(const std::string& name) const {
    return prefix.ReadHostFile(fs::path("drives/C") / name);
  }
  // Reads the record first and changes one field, so extended attributes already stored are
  // written back with it. A failed ASSERT here leaves this helper only; the calling test carries
  // on.
  void SetAttributes(const std::string& name, ULONG attributes) const {
    ObjectMeta meta;
    ASSERT_EQ(ReadMeta(Host(name), false, meta), NO_ERROR);
    meta.attributes = attributes;
    ASSERT_EQ(WriteMeta(Host(name), false, meta), NO_ERROR);
  }
  ULONG Attributes(const std::string& name) const {
    // Starts as a value that none of the tests expects, so a read that fails without setting it
    // cannot pass for a real result.
    ULONG attributes = 0xFFFF;
    EXPECT_EQ(ReadAttributes(Host(name), false, attributes), NO_ERROR);
    return attributes;
  }
};

// Each row starts from a missing or an existing file and checks the return code, the reported
// action and what is left on the host. The file is made as FILE.DAT but opened as file.dat, so the
// rows with an existing file also need the layer to match names without regard to case.
TEST_F(FilesTest, OpenActionsAsOs2ReportsThem) {
  struct Case {
    const char* what;
    bool exists;
    ULONG flags;
    APIRET rc;
    ULONG action;
    const char* contentsAfter;  // null: the file does not exist afterwards
  } cases[] = {
      {"missing, open only", false, kOpenExisting, ERROR_FILE_NOT_FOUND, 0, nullptr},
      {"missing, create", false, kOpenOrCreate, NO_ERROR, FILE_CREATED, ""},
      {"existing, fail if exists", true, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
       ERROR_OPEN_FAILED, 0, "old data"},
      {"existing, open", true, kOpenExisting, NO_ERROR, FILE_EXISTED, "old data"},
      {"existing, replace", true, OPEN_ACTION_REPLACE_IF_EXISTS, NO_ERROR, FILE_TRUNCATED, ""},
      {"no action at all", true, 0, ERROR_INVALID_PARAMETER, 0, "old data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // A row that creates the file may leave it under the spelling used in the open, so both
    // spellings go before the next row. The error_code overload does not throw on a host error.
    fs::remove(Host("FILE.DAT"), ec);
    fs::remove(Host("file.dat"), ec);
    if (c.exists) MakeHostFile("FILE.DAT", "old data");
    ScopedFile file;
    ULONG action = 0;
    EXPECT_EQ(file.Open("C:\\file.dat", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, c.flags, &action), c.rc);
    // The action is compared only after a successful open; the 0 in the failing rows is a filler.
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(action, c.action);
    }
    file.Close();
    EXPECT_EQ(fs::exists(Host("FILE.DAT")) || fs::exists(Host("file.dat")), c.contentsAfter != nullptr);
    // Contents are compared only for files that existed before, since their host spelling is
    // known. For a created file the existence check above accepts either spelling.
    if (c.contentsAfter && c.exists) {
      EXPECT_EQ(HostContents("FILE.DAT"), c.contentsAfter);
    }
  }
}

TEST_F(FilesTest, OpenErrorsForDirectoriesAndBadPaths) {
  fs::create_directories(Host("DIR"));
  // C takes long names, so the 8.3 limit needs a FAT drive: the twelve letters before the dot in
  // LONGFILENAME.TXT are too many there.
  prefix.AddDrive('D', FileSystemType::FAT);
  ScopedFile file;
  // The default flags allow creation, yet a directory or the root is refused as such. A missing
  // parent directory gives ERROR_PATH_NOT_FOUND, not a created path.
  EXPECT_EQ(file.Open("C:\\DIR", kReadShared), ERROR_ACCESS_DENIED);
  EXPECT_EQ(file.Open("C:\\", kReadShared), ERROR_ACCESS_DENIED);
  EXPECT_EQ(file.Open("C:\\NODIR\\x.txt", kReadShared), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(file.Open("C:\\a<b", kReadShared), ERROR_INVALID_NAME);
  EXPECT_EQ(file.Open("D:\\LONGFILENAME.TXT", kReadShared), ERROR_FILENAME_EXCED_RANGE);
  // 0x50 stands where one of the OPEN_SHARE_ values belongs, and matches none of them.
  EXPECT_EQ(file.Open("C:\\x.txt", OPEN_ACCESS_READONLY | 0x50), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, ReadWriteSeekAndSize) {
  ScopedFile file;
  ASSERT_EQ(file.Open("C:\\Data.txt", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_WRITE_THROUGH),
            NO_ERROR);
  ASSERT_EQ(file.Write("hello world"), NO_ERROR);
  EXPECT_EQ(DosResetBuffer(file.handle), NO_ERROR);
  ULONG position = 0;
  // The text has 11 bytes. Offset 6 is the "w", so a read of 100 returns the five bytes left.
  // Later -5 from the end gives 11 - 5 = 6, and -2 from there gives 4.
  ASSERT_EQ(DosSetFilePtr(file.handle, 6, FILE_BEGIN, &position), NO_ERROR);
  EXPECT_EQ(position, 6u);
  EXPECT_EQ(file.Read(100), "world");
  EXPECT_EQ(file.Read(100), "");  // at the end: nothing, no error
  ASSERT_EQ(DosSetFilePtr(file.handle, -5, FILE_END, &position), NO_ERROR);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(DosSetFilePtr(file.handle, -2, FILE_CURRENT, &position), NO_ERROR);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(file.Read(3), "o w");
  // The pointer is at 7 after reading three bytes from 4, so -100 would land before the start of
  // the file. An unknown move method is refused with a different code.
  EXPECT_EQ(DosSetFilePtr(file.handle, -100, FILE_CURRENT, &position), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(DosSetFilePtr(file.handle, 0, 7, &position), ERROR_INVALID_FUNCTION);
  // The pointer stays where it was after a failed move.
  EXPECT_EQ(file.Read(1), "o");

  // Cuts the file to 5 bytes while the pointer stands at 8, beyond the new end, so the pointer has
  // to go back to 0 before the read.
  ASSERT_EQ(DosSetFileSize(file.handle, 5), NO_ERROR);
  ASSERT_EQ(DosSetFilePtr(file.handle, 0, FILE_BEGIN, &position), NO_ERROR);
  EXPECT_EQ(file.Read(100), "hello");
  file.Close();
  // The host name keeps the mixed case given in the open that created it.
  EXPECT_EQ(HostContents("Data.txt"), "hello");
}

// Both opens deny nothing, so they coexist, and each refusal below comes from the access mode of
// the handle itself, not from sharing.
TEST_F(FilesTest, HandlesKnowTheirAccess) {
  MakeHostFile("A.TXT", "abc");
  ScopedFile reader, writer;
  ASSERT_EQ(reader.Open("C:\\A.TXT", kReadShared, kOpenExisting), NO_ERROR);
  ASSERT_EQ(writer.Open("C:\\A.TXT", kWriteShared, kOpenExisting), NO_ERROR);
  EXPECT_EQ(reader.Write("x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosSetFileSize(reader.handle, 0), ERROR_ACCESS_DENIED);
  char byte;
  ULONG got = 0;
  EXPECT_EQ(DosRead(writer.handle, &byte, 1, &got), ERROR_ACCESS_DENIED);
  EXPECT_EQ(HostContents("A.TXT"), "abc");

  // Nothing is opened after this close, so the number cannot have been handed out again when the
  // calls below use it.
  const HFILE closed = reader.handle;
  reader.Close();
  EXPECT_EQ(DosRead(closed, &byte, 1, &got), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosClose(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosWrite(12345, "x", 1, &got), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, NewHandlesStartAfterTheStandardOnes) {
  ScopedFile file;
  ASSERT_EQ(file.Open("C:\\x", kReadShared), NO_ERROR);
  // Handles up to HF_STDERR belong to the standard streams; a file given one of those numbers
  // would be mistaken for a stream.
  EXPECT_GT(file.handle, HF_STDERR);
}

// --- Sharing --------------------------------------------------------------------
TEST_F(FilesTest, SharingModesBetweenTwoOpens) {
  constexpr ULONG R = OPEN_ACCESS_READONLY, W = OPEN_ACCESS_WRITEONLY, RW = OPEN_ACCESS_READWRITE;
  constexpr ULONG DRW = OPEN_SHARE_DENYREADWRITE, DW = OPEN_SHARE_DENYWRITE, DR = OPEN_SHARE_DENYREAD,
                  DN = OPEN_SHARE_DENYNONE;
  struct Case {
    ULONG first, second;
    APIRET rc;
  } cases[] = {
      {RW | DW, W | DN, ERROR_SHARING_VIOLATION},   // a second writer under deny-write
      {RW | DW, R | DN, NO_ERROR},                  // readers are welcome
      {RW | DW, R | DW, ERROR_SHARING_VIOLATION},   // deny-write while a writer holds it
      {W | DN, R | DW, ERROR_SHARING_VIOLATION},
      {R | DN, R | DW, NO_ERROR},
      {R | DW, R | DW, NO_ERROR},
      {R | DR, R | DN, ERROR_SHARING_VIOLATION},
      {R | DR, W | DN, NO_ERROR},
      {W | DN, R | DR, NO_ERROR},
      {R | DN, R | DR, ERROR_SHARING_VIOLATION},
      {R | DRW, R | DN, ERROR_SHARING_VIOLATION},
      {R | DRW, W | DN, ERROR_SHARING_VIOLATION},
      {W | DN, RW | DN, NO_ERROR},
  };
  MakeHostFile("SHARED.LOG", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << c.first << ", second 0x" << c.second);
    ScopedFile first, second;
    ASSERT_EQ(first.Open("C:\\SHARED.LOG", c.first, kOpenExisting), NO_ERROR);
    EXPECT_EQ(second.Open("C:\\SHARED.LOG", c.second, kOpenExisting), c.rc);
    first.Close();
    // With the first open gone the same request must succeed. This shows that the refusal came
    // from the first open, and that neither it nor the failed attempt left a claim behind.
    if (c.rc != NO_ERROR) {
      EXPECT_EQ(second.Open("C:\\SHARED.LOG", c.second, kOpenExisting), NO_ERROR);
    }
  }
}

TEST_F(FilesTest, DenyWriteHeldByAnotherThread) {
  MakeHostFile("SHARED.LOG", "");
  // `opened` holds the main thread back until the file is held; `release` keeps the holder's file
  // open until the refusal has been checked.
  std::promise<void> opened, release;
  std::thread holder([&] {
    ScopedFile file;
    ASSERT_EQ(file.Open("C:\\SHARED.LOG", kWriteDenyWrite, kOpenExisting), NO_ERROR);
    opened.set_value();
    release.get_future().wait();
  });
  opened.get_future().wait();
  ScopedFile writer;
  EXPECT_EQ(writer.Open("C:\\SHARED.LOG", kWriteShared, kOpenExisting), ERROR_SHARING_VIOLATION);
  release.set_value();
  // The holder's ScopedFile closes as its thread function ends, after the release. Without the
  // join the next open could run before that close and still be refused.
  holder.join();
  EXPECT_EQ(writer.Open("C:\\SHARED.LOG", kWriteShared, kOpenExisting), NO_ERROR);
}

TEST_F(FilesTest, DenyWriteHeldByAnotherProcess) {
  MakeHostFile("SHARED.LOG", "");
  // One pipe per direction: the child reports on toParent once it has tried its open, then waits
  // on toChild, so the parent's checks run while the child holds the file.
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HFILE handle = 0;
    ULONG action = 0;
    // The child sends its result as a byte because a gtest failure recorded in the forked process
    // would not reach the parent's results.
    char status = DosOpen("C:\\SHARED.LOG", &handle, &action, 0, 0, kOpenExisting, kWriteDenyWrite) == NO_ERROR
                      ? 'y'
                      : 'n';
    (void)!::write(toParent[1], &status, 1);
    // The blocking read keeps the child and its claim alive. Then _exit ends it without running
    // the exit handlers and static destructors inherited from the parent. The handle is not closed
    // through DosClose, so the last open in this test also shows that a claim ends with its
    // process.
    char go;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);
  }
  char status = 0;
  ASSERT_EQ(::read(toParent[0], &status, 1), 1);
  ASSERT_EQ(status, 'y');
  ScopedFile writer, reader, denier;
  EXPECT_EQ(writer.Open("C:\\SHARED.LOG", kWriteShared, kOpenExisting), ERROR_SHARING_VIOLATION);
  // Asks only to read, but denies writing, which the child already has; the plain reader below
  // denies nothing and is let in.
  EXPECT_EQ(denier.Open("C:\\SHARED.LOG", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, kOpenExisting),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(reader.Open("C:\\SHARED.LOG", kReadShared, kOpenExisting), NO_ERROR);
  EXPECT_EQ(DosDelete("C:\\SHARED.LOG"), ERROR_SHARING_VIOLATION);
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int exitStatus = 0;
  // The child must be gone before the final open, otherwise its claim could still be in force.
  ASSERT_EQ(::waitpid(child, &exitStatus, 0), child);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
  EXPECT_EQ(writer.Open("C:\\SHARED.LOG", kWriteShared, kOpenExisting), NO_ERROR);
}

TEST_F(FilesTest, ReplacingAFileHeldDenyWriteLeavesItAlone) {
  MakeHostFile("KEEP.DAT", "precious");
  ScopedFile holder, replacer;
  ASSERT_EQ(holder.Open("C:\\KEEP.DAT", kWriteDenyWrite, kOpenExisting), NO_ERROR);
  // The sharing check has to come before the truncation: a replace that emptied the file first and
  // then failed would destroy the holder's data.
  EXPECT_EQ(replacer.Open("C:\\KEEP.DAT", kWriteShared, OPEN_ACTION_REPLACE_IF_EXISTS), ERROR_SHARING_VIOLATION);
  // A read-only open that replaces still writes: the same answer.
  EXPECT_EQ(replacer.Open("C:\\KEEP.DAT", kReadShared, OPEN_ACTION_REPLACE_IF_EXISTS), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(HostContents("KEEP.DAT"), "precious");
  holder.Close();

  // Once it has replaced the file, such an open keeps no write claim.
  ScopedFile reader, denier;
  ASSERT_EQ(reader.Open("C:\\KEEP.DAT", kReadShared, OPEN_ACTION_REPLACE_IF_EXISTS), NO_ERROR);
  EXPECT_EQ(HostContents("KEEP.DAT"), "");
  // The reader is still open here. Had it kept the write access needed for the replacement, this
  // deny-write open would be refused.
  EXPECT_EQ(denier.Open("C:\\KEEP.DAT", kWriteDenyWrite, kOpenExisting), NO_ERROR);
}

// --- The layer's attribute bits --------------------------------------------------
// Root passes every host permission check (the tests run as root in CI);
// the read-only bit is the layer's own and holds anyway.
TEST_F(FilesTest, ReadOnlyBitIsEnforcedEvenForRoot) {
  MakeHostFile("RO.TXT", "keep");
  // The bit goes into the layer's metadata and not into the host's permission bits, so a refusal
  // has to come from the layer.
  SetAttributes("RO.TXT", FILE_READONLY | FILE_ARCHIVED);
  ScopedFile file;
  EXPECT_EQ(file.Open("C:\\RO.TXT", kWriteShared, kOpenExisting), ERROR_ACCESS_DENIED);
  EXPECT_EQ(file.Open("C:\\RO.TXT", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, kOpenExisting),
            ERROR_ACCESS_DENIED);
  // Replacing empties the file, so the read-only bit blocks it even when the handle asks just to
  // read.
  EXPECT_EQ(file.Open("C:\\RO.TXT", kReadShared, OPEN_ACTION_REPLACE_IF_EXISTS), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\RO.TXT"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(HostContents("RO.TXT"), "keep");
  ASSERT_EQ(file.Open("C:\\RO.TXT", kReadShared, kOpenExisting), NO_ERROR);
  EXPECT_EQ(file.Read(10), "keep");
}

// Each ScopedFile sits in its own block so that it is closed before the attributes are read; the
// result then does not depend on whether the bit is stored at the write or at the close.
TEST_F(FilesTest, ArchiveBitOnNewAndRewrittenFiles) {
  {
    ScopedFile created;
    ASSERT_EQ(created.Open("C:\\NEW.TXT", kWriteShared, kOpenOrCreate, nullptr, 0, FILE_HIDDEN), NO_ERROR);
  }
  EXPECT_EQ(Attributes("NEW.TXT"), FILE_HIDDEN | FILE_ARCHIVED);

  MakeHostFile("OLD.TXT", "old");
  // Leaves the archive bit off, so that its later appearance can be traced to a write. FILE_SYSTEM
  // shows that the other bits survive.
  SetAttributes("OLD.TXT", FILE_SYSTEM);
  {
    ScopedFile untouched;
    ASSERT_EQ(untouched.Open("C:\\OLD.TXT", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, kOpenExisting), NO_ERROR);
  }
  EXPECT_EQ(Attributes("OLD.TXT"), FILE_SYSTEM) << "opening alone changes nothing";
  {
    ScopedFile writer;
    ASSERT_EQ(writer.Open("C:\\OLD.TXT", kWriteShared, kOpenExisting), NO_ERROR);
    ASSERT_EQ(writer.Write("new"), NO_ERROR);
    ASSERT_EQ(writer.Write("er"), NO_ERROR);
  }
  EXPECT_EQ(Attributes("OLD.TXT"), FILE_SYSTEM | FILE_ARCHIVED);

  // Clears the archive bit again, so that finding it afterwards proves that DosSetFileSize sets it
  // without any DosWrite.
  SetAttributes("OLD.TXT", 0);
  {
    ScopedFile sizer;
    ASSERT_EQ(sizer.Open("C:\\OLD.TXT", kWriteShared, kOpenExisting), NO_ERROR);
    ASSERT_EQ(DosSetFileSize(sizer.handle, 1), NO_ERROR);
  }
  EXPECT_EQ(Attributes("OLD.TXT"), FILE_ARCHIVED);

  // A replace does not merge old and new attributes: FILE_SYSTEM must vanish, leaving the given
  // FILE_NORMAL plus the archive bit.
  SetAttributes("OLD.TXT", FILE_SYSTEM);
  {
    ScopedFile replacer;
    ULONG action = 0;
    ASSERT_EQ(replacer.Open("C:\\OLD.TXT", kWriteShared, OPEN_ACTION_REPLACE_IF_EXISTS, &action, 0, FILE_NORMAL),
              NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
  }
  EXPECT_EQ(Attributes("OLD.TXT"), FILE_ARCHIVED) << "a replaced file takes the attributes given";
}

TEST_F(FilesTest, CreatedFileGetsSizeAndEas) {
  EaSet eas{{0, ".LONGNAME", MakeAsciiEaValue("A long name")}};
  Bytes list = EncodeFea2List(eas);
  EAOP2 eaop;
  // The structure only points into `list`, so `list` must stay alive and unchanged until the open
  // returns.
  eaop.fpFEA2List = list.data();
  ScopedFile file;
  // Size, attributes and extended attributes all take effect at creation: with no write, the file
  // has 300 bytes and carries the archive bit.
  ASSERT_EQ(file.Open("C:\\EA.DAT", kWriteShared, kOpenOrCreate, nullptr, 300, FILE_NORMAL, &eaop), NO_ERROR);
  file.Close();
  EXPECT_EQ(fs::file_size(Host("EA.DAT")), 300u);
  ObjectMeta meta;
  ASSERT_EQ(ReadMeta(Host("EA.DAT"), false, meta), NO_ERROR);
  ASSERT_EQ(meta.eas.size(), 1u);
  EXPECT_EQ(meta.eas[0].name, ".LONGNAME");
  EXPECT_EQ(meta.eas[0].value, eas[0].value);
  EXPECT_EQ(meta.attributes, FILE_ARCHIVED);
}

// Attributes and extended attributes are stored apart from the file's data, so deleting the file
// on the host leaves the record behind. A new file of that name must start from its own
// attributes, or it would turn up read-only with a foreign "OLD" entry.
TEST_F(FilesTest, NewFileDoesNotInheritAnOrphanCompanion) {
  MakeHostFile("GONE.TXT", "");
  ObjectMeta meta;
  meta.attributes = FILE_READONLY;
  meta.eas = {{0, "OLD", MakeAsciiEaValue("stale")}};
  ASSERT_EQ(WriteMeta(Host("GONE.TXT"), false, meta), NO_ERROR);
  fs::remove(Host("GONE.TXT"));  // behind the layer's back
  ScopedFile file;
  ASSERT_EQ(file.Open("C:\\GONE.TXT", kWriteShared), NO_ERROR);
  ASSERT_EQ(file.Write("fresh"), NO_ERROR);
  // `meta` still holds the stale values, so a read that left it untouched would fail the checks
  // below.
  ASSERT_EQ(ReadMeta(Host("GONE.TXT"), false, meta), NO_ERROR);
  EXPECT_EQ(meta.attributes, FILE_ARCHIVED);
  EXPECT_TRUE(meta.eas.empty());
}

// --- Faults of the drive --------------------------------------------------------------
TEST_F(FilesTest, CapacityFaultFailsWithDiskFullAndWritesNothing) {
  // These 40 bytes count against the capacity of 100 set next, which leaves 60 for the files in
  // the test.
  MakeHostFile("HALF.DAT", std::string(40, 'h'));
  prefix.Configure([](SystemConfig& config) { config.drives['C'].capacity = 100; });
  ScopedFile file;
  ASSERT_EQ(file.Open("C:\\LOG.DAT", kWriteShared), NO_ERROR);
  ASSERT_EQ(file.Write(std::string(50, 'a')), NO_ERROR);
  // Starts at 99 to show that the failing call itself sets the count to 0.
  ULONG written = 99;
  const std::string tooMuch(20, 'b');
  // 40 + 50 bytes are in use, and 20 more would make 110. The write is refused as a whole,
  // although 10 bytes would still fit.
  EXPECT_EQ(DosWrite(file.handle, tooMuch.data(), 20, &written), ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(fs::file_size(Host("LOG.DAT")), 50u);
  // Growing to 61 would give 40 + 61 = 101, one byte over the limit.
  EXPECT_EQ(DosSetFileSize(file.handle, 61), ERROR_DISK_FULL);
  EXPECT_EQ(fs::file_size(Host("LOG.DAT")), 50u);
  // Overwriting in place needs no room; filling up exactly is fine.
  ULONG position = 0;
  ASSERT_EQ(DosSetFilePtr(file.handle, 0, FILE_BEGIN, &position), NO_ERROR);
  // Of the 60 bytes, 50 replace existing ones and 10 extend the file, so the drive ends at exactly
  // 40 + 60 = 100.
  EXPECT_EQ(file.Write(std::string(60, 'c')), NO_ERROR);
  EXPECT_EQ(fs::file_size(Host("LOG.DAT")), 60u);

  ScopedFile big;
  // The drive is full now, so one byte of initial size is too much. The failed create must not
  // leave an empty file behind.
  EXPECT_EQ(big.Open("C:\\BIG.DAT", kWriteShared, kOpenOrCreate, nullptr, 1), ERROR_DISK_FULL);
  EXPECT_FALSE(fs::exists(Host("BIG.DAT")));
}

TEST_F(FilesTest, WriteProtectedDriveRefusesWritingOpens) {
  MakeHostFile("A.TXT", "abc");
  prefix.Configure([](SystemConfig& config) { config.drives['C'].writeProtected = true; });
  ScopedFile file;
  EXPECT_EQ(file.Open("C:\\A.TXT", kWriteShared, kOpenExisting), ERROR_WRITE_PROTECT);
  // What counts is whether the open would change the drive, not the access it asks for: replacing
  // and creating are refused even with a read-only handle.
  EXPECT_EQ(file.Open("C:\\A.TXT", kReadShared, OPEN_ACTION_REPLACE_IF_EXISTS), ERROR_WRITE_PROTECT);
  EXPECT_EQ(file.Open("C:\\NEW.TXT", kReadShared, kOpenOrCreate), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(fs::exists(Host("NEW.TXT")));
  EXPECT_EQ(HostContents("A.TXT"), "abc");
  // The same flags failed for NEW.TXT, but here the file exists, nothing has to be created, and
  // the open succeeds.
  ASSERT_EQ(file.Open("C:\\A.TXT", kReadShared, kOpenOrCreate), NO_ERROR);
  EXPECT_EQ(file.Read(3), "abc");
}

TEST_F(FilesTest, NotReadyDrive) {
  MakeHostFile("A.TXT", "abc");
  prefix.Configure([](SystemConfig& config) { config.drives['C'].notReady = true; });
  ScopedFile file;
  // Unlike write protection, this fault stops even a plain read of an existing file.
  EXPECT_EQ(file.Open("C:\\A.TXT", kReadShared, kOpenExisting), ERROR_NOT_READY);
}

// --- File information --------------------------------------------------------------
TEST_F(FilesTest, QueryFileInfoReportsSizesDatesAttributesAndEaSize) {
  MakeHostFile("INFO.DAT", std::string(513, 'x'));
  // The time is built as local time because the expected hour below is the local one. tm_year
  // counts from 1900 and tm_mon from 0, so this is 3 February 2001; tm_isdst = -1 lets mktime work
  // out daylight saving.
  std::tm local{};
  local.tm_year = 2001 - 1900;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  local.tm_isdst = -1;
  const struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("INFO.DAT").c_str(), times, 0), 0);

  ScopedFile file;
  ASSERT_EQ(file.Open("C:\\INFO.DAT", kReadShared, kOpenExisting), NO_ERROR);
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryFileInfo(file.handle, FIL_STANDARD, &status, sizeof status), NO_ERROR);
  EXPECT_EQ(status.cbFile, 513u);
  // 513 bytes need two units of 512, hence 1024.
  EXPECT_EQ(status.cbFileAlloc, 1024u);  // HPFS: 512-byte units
  // The test has stored no attributes for this file; one without a record of its own reports the
  // archive bit.
  EXPECT_EQ(status.attrFile, FILE_ARCHIVED);
  EXPECT_EQ(status.fdateLastWrite.year, 21u);  // counted from 1980
  EXPECT_EQ(status.fdateLastWrite.month, 2u);
  EXPECT_EQ(status.fdateLastWrite.day, 3u);
  EXPECT_EQ(status.ftimeLastWrite.hours, 4u);
  EXPECT_EQ(status.ftimeLastWrite.minutes, 5u);
  // Seconds are kept in steps of two, so 6 seconds are stored as 3.
  EXPECT_EQ(status.ftimeLastWrite.twosecs, 3u);
  EXPECT_EQ(status.fdateCreation.year, 21u);

  FILESTATUS4 withEas{};
  ASSERT_EQ(DosQueryFileInfo(file.handle, FIL_QUERYEASIZE, &withEas, sizeof withEas), NO_ERROR);
  // An empty list still takes 4 bytes, the length field itself.
  EXPECT_EQ(withEas.cbList, 4u);
  ObjectMeta meta;
  meta.attributes = FILE_HIDDEN;
  meta.eas = {{0, "NOTE", MakeAsciiEaValue("some text")}};
  // The record changes while the handle is open, and the next query must report the new values,
  // not those from the time of the open.
  ASSERT_EQ(WriteMeta(Host("INFO.DAT"), false, meta), NO_ERROR);
  ASSERT_EQ(DosQueryFileInfo(file.handle, FIL_QUERYEASIZE, &withEas, sizeof withEas), NO_ERROR);
  EXPECT_EQ(withEas.cbList, Fea2ListSize(meta.eas));
  EXPECT_EQ(withEas.attrFile, FILE_HIDDEN);

  // One byte less than the structure is refused outright, not answered with a shortened result.
  EXPECT_EQ(DosQueryFileInfo(file.handle, FIL_STANDARD, &status, sizeof status - 1), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryFileInfo(file.handle, FIL_QUERYEASFROMLIST, &status, sizeof status), ERROR_INVALID_LEVEL);
}

// Allocation is the size rounded up to the drive's unit: 512 bytes on C and 2048 on the FAT drive.
// So 2049 bytes on D take two units, 4096, an exact 512 on C takes one, and an empty file takes
// none.
TEST_F(FilesTest, AllocationFollowsTheDriveType) {
  prefix.AddDrive('D', FileSystemType::FAT);
  struct Case {
    const char* path;
    ULONG size;
    ULONG allocated;
  } cases[] = {
      {"C:\\EMPTY", 0, 0}, {"C:\\ONE", 1, 512}, {"C:\\FULL", 512, 512},
      {"D:\\EMPTY", 0, 0}, {"D:\\ONE", 1, 2048}, {"D:\\MORE", 2049, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedFile file;
    // The size is passed to the create, so the file has its full length without a write.
    ASSERT_EQ(file.Open(c.path, kWriteShared, kOpenOrCreate, nullptr, c.size), NO_ERROR);
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryFileInfo(file.handle, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, c.size);
    EXPECT_EQ(status.cbFileAlloc, c.allocated);
  }
}

// --- Host errors ------------------------------------------------------------------------
TEST(HostErrors, MapToOs2Codes) {
  struct Case {
    int error;
    APIRET rc;
  } cases[] = {
      {ENOSPC, ERROR_DISK_FULL},       {EDQUOT, ERROR_DISK_FULL},   {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_WRITE_PROTECT},    {EXDEV, ERROR_NOT_SAME_DEVICE}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {0, NO_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.error), c.rc) << "errno " << c.error;
}

}  // namespace
