// The shared log: record layout, the deny-write open with its retries, and
// many writers in threads and processes appending to one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/national_formats.h"
#include "common/shared_log.h"
#include "dos/dos.h"
#include "test_prefix.h"

extern char** environ;

using namespace common;

namespace {

constexpr const char* kLog = "C:\\WENDARO.LOG";
constexpr ULONG kFifteenAttempts = 15 * kLogRetryPause;

std::vector<std::string> SplitRecords(const std::string& text) {
  std::vector<std::string> records;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    records.push_back(text.substr(start, end - start));
  records.push_back(text.substr(start));
  return records;
}

// A writer that holds the log open deny-write, as another program does
// while it appends.
class LogHolder {
 public:
  explicit LogHolder(const char* path) {
    ULONG action = 0;
    rc_ = DosOpen(path, &file_, &action, 0, FILE_NORMAL,
                  OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
  }
  ~LogHolder() { Release(); }
  APIRET rc() const { return rc_; }
  void Release() {
    if (rc_ == NO_ERROR && !released_) DosClose(file_);
    released_ = true;
  }

 private:
  HFILE file_ = 0;
  APIRET rc_;
  bool released_ = false;
};

// The helper program in another process, its stdin and stdout on pipes.
class HelperProcess {
 public:
  explicit HelperProcess(std::vector<std::string> arguments) {
    // Close-on-exec, so that no other child keeps this one's stdin open.
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), COMMON_LOG_WRITER);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, COMMON_LOG_WRITER, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdin_ = toChild[1];
    stdout_ = fromChild[0];
  }
  ~HelperProcess() {
    CloseInput();
    Wait();
    if (stdout_ >= 0) ::close(stdout_);
  }
  bool started() const { return pid_ > 0; }
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void CloseInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  // Exit code, -1 when it did not exit normally.
  int Wait() {
    if (pid_ <= 0) return exitCode_;
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    pid_ = 0;
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int exitCode_ = -1;
};

class SharedLogTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    prefix.Configure([](os2::dos::SystemConfig& config) {
      config.country.dateOrder = os2::dos::DateOrder::DMY;
      config.country.dateSeparator = '-';
      config.country.clock24 = false;
      config.country.timeSeparator = ':';
    });
    LoadNationalFormats();
    SetLogSeam({[this](ULONG attempt) { OnPause(attempt); },
                [this](DATETIME& now) { OnClock(now); }});
  }
  void TearDown() override { SetLogSeam({}); }

  void OnPause(ULONG attempt) {
    ++pauses;
    if (attempt == releaseAfterAttempt && holder) holder->Release();
  }
  void OnClock(DATETIME& now) {
    now = DATETIME{};
    now.year = 1996;
    now.month = 5;
    now.day = 31;
    now.hours = 14;
    now.minutes = 3;
    now.seconds = static_cast<UCHAR>(7 + clockReadings++);
  }

  std::string LogContents() const { return prefix.ReadHostFile("drives/C/WENDARO.LOG"); }
  bool LogExists() const { return std::filesystem::exists(prefix.DriveDir('C') / "WENDARO.LOG"); }

  std::atomic<ULONG> pauses = 0;
  int clockReadings = 0;
  LogHolder* holder = nullptr;
  ULONG releaseAfterAttempt = 0;
};

TEST_F(SharedLogTest, RecordsAsBytes) {
  ASSERT_EQ(WriteLogLine(kLog, "", "First line", kLogLineTimeout), NO_ERROR);
  clockReadings = 0;
  ASSERT_EQ(WriteLogLine(kLog, "KS01", "Backup started", kLogLineTimeout), NO_ERROR);
  clockReadings = 0;
  ASSERT_EQ(WriteLogBanner(kLog, "Running C:\\KSY\\OBJECTS.OMF\r\n"), NO_ERROR);
  clockReadings = 0;
  ASSERT_EQ(WriteLogLine(kLog, "KS01", "", kLogLineTimeout), NO_ERROR);
  EXPECT_EQ(LogContents(),
            "\r\n1996-05-31  14:03:07   ,,,First line"
            "\r\n1996-05-31  14:03:07   ,KS01,,Backup started"
            "\r\n\r\n**** 1996-05-31  14:03:07    ****\r\nRunning C:\\KSY\\OBJECTS.OMF\r\n"
            "\r\n1996-05-31  14:03:07   ,KS01,,");
  EXPECT_EQ(pauses, 0u);  // a writer alone on its log never waits
}

// A writer steps back after its record once another writer's record came in
// since its own last one; alone again, it no longer does.
TEST_F(SharedLogTest, AWriterPausesOnlyWhenAnotherCameBetween) {
  ASSERT_EQ(WriteLogLine(kLog, "", "mine", kLogLineTimeout), NO_ERROR);
  ASSERT_EQ(WriteLogLine(kLog, "", "mine", kLogLineTimeout), NO_ERROR);
  EXPECT_EQ(pauses, 0u);
  std::thread other([] { WriteLogLine(kLog, "", "theirs", kLogLineTimeout); });
  other.join();
  EXPECT_EQ(pauses, 0u);  // the other thread's first record to it
  ASSERT_EQ(WriteLogLine(kLog, "", "mine", kLogLineTimeout), NO_ERROR);
  EXPECT_EQ(pauses, 1u);
  ASSERT_EQ(WriteLogLine(kLog, "", "mine", kLogLineTimeout), NO_ERROR);
  EXPECT_EQ(pauses, 1u);
}

TEST_F(SharedLogTest, BannerAsFirstRecordOfANewFile) {
  ASSERT_EQ(WriteLogBanner(kLog, "text"), NO_ERROR);
  EXPECT_EQ(LogContents(), "\r\n\r\n**** 1996-05-31  14:03:07    ****\r\ntext");
}

TEST_F(SharedLogTest, FinalErrorsEndAtOnce) {
  struct Case {
    const char* name;
    const char* path;
    bool banner;
    APIRET expected;
  } cases[] = {
      {"missing directory", "C:\\NOWHERE\\WENDARO.LOG", false, ERROR_PATH_NOT_FOUND},
      {"missing directory, banner", "C:\\NOWHERE\\WENDARO.LOG", true, ERROR_PATH_NOT_FOUND},
      {"drive not ready", "N:\\WENDARO.LOG", false, ERROR_NOT_READY},
      {"write-protected", "W:\\WENDARO.LOG", false, ERROR_WRITE_PROTECT},
      {"name too long on FAT", "F:\\WENDARO-SHARED.LOG", false, ERROR_FILENAME_EXCED_RANGE},
      {"invalid drive, banner", "Q:\\WENDARO.LOG", true, ERROR_INVALID_DRIVE},
  };
  prefix.AddDrive('N');
  prefix.AddDrive('W');
  prefix.AddDrive('F', os2::dos::FileSystemType::FAT);
  prefix.Configure([](os2::dos::SystemConfig& config) {
    config.drives['N'].notReady = true;
    config.drives['W'].writeProtected = true;
  });
  for (const Case& c : cases) {
    pauses = 0;
    const APIRET rc = c.banner ? WriteLogBanner(c.path, "text")
                               : WriteLogLine(c.path, "KS01", "text", kLogLineTimeout);
    EXPECT_EQ(rc, c.expected) << c.name;
    EXPECT_EQ(pauses, 0u) << c.name;  // one attempt, no waiting
  }
}

TEST_F(SharedLogTest, InvalidDriveIsRetriedByTheLineWriter) {
  EXPECT_EQ(WriteLogLine("Q:\\WENDARO.LOG", "", "text", kFifteenAttempts), ERROR_TIMEOUT);
  EXPECT_EQ(pauses, 15u);
}

TEST_F(SharedLogTest, AFullDiskIsReportedNotSwallowed) {
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].capacity = 16; });
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "a line longer than the drive holds", kLogLineTimeout),
            ERROR_DISK_FULL);
}

TEST_F(SharedLogTest, BusyFileTimesOutAfterItsAttempts) {
  LogHolder other(kLog);
  ASSERT_EQ(other.rc(), NO_ERROR);
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "text", kFifteenAttempts), ERROR_TIMEOUT);
  EXPECT_EQ(pauses, 15u);
  pauses = 0;
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "text", kFifteenAttempts + kLogRetryPause - 1),
            ERROR_TIMEOUT);
  EXPECT_EQ(pauses, 15u);  // whole attempts only
  pauses = 0;
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "text", kLogRetryPause - 1), ERROR_TIMEOUT);
  EXPECT_EQ(pauses, 0u);
  pauses = 0;
  EXPECT_EQ(WriteLogBanner(kLog, "text"), ERROR_TIMEOUT);
  EXPECT_EQ(pauses, kLogBannerAttempts);
  other.Release();
  EXPECT_EQ(LogContents(), "");
}

TEST_F(SharedLogTest, GettingThroughOnTheLastAttemptIsSuccess) {
  LogHolder other(kLog);
  ASSERT_EQ(other.rc(), NO_ERROR);
  holder = &other;
  releaseAfterAttempt = 14;
  EXPECT_EQ(WriteLogLine(kLog, "", "late", kFifteenAttempts), NO_ERROR);
  EXPECT_EQ(pauses, 15u);
  // The time stamp is the one taken before the first attempt.
  EXPECT_EQ(clockReadings, 1);
  EXPECT_EQ(LogContents(), "\r\n1996-05-31  14:03:07   ,,,late");

  LogHolder again(kLog);
  ASSERT_EQ(again.rc(), NO_ERROR);
  holder = &again;
  releaseAfterAttempt = 77;
  pauses = 0;
  EXPECT_EQ(WriteLogBanner(kLog, "late"), NO_ERROR);
  EXPECT_EQ(pauses, kLogBannerAttempts);
}

TEST_F(SharedLogTest, FileHeldByAnotherProcess) {
  HelperProcess other({"hold", kLog});
  ASSERT_TRUE(other.started());
  ASSERT_EQ(other.ReadLine(), "held");
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "text", kFifteenAttempts), ERROR_TIMEOUT);
  EXPECT_EQ(pauses, 15u);
  other.CloseInput();
  ASSERT_EQ(other.Wait(), 0);
  EXPECT_EQ(WriteLogLine(kLog, "KS01", "text", kFifteenAttempts), NO_ERROR);
}

// Lines of the helper program: "writer WW line NNN " and 100 letters.
void ExpectEveryLineWholeAndOnce(const std::string& contents, std::string_view station,
                                 int writers, int linesEach) {
  ASSERT_EQ(contents.substr(0, 2), "\r\n");
  std::vector<std::string> records = SplitRecords(contents.substr(2));
  EXPECT_EQ(records.size(), static_cast<size_t>(writers * linesEach));
  const std::regex layout(R"(\d{4}.\d\d.\d\d  \d\d.\d\d.\d\d   ,)" + std::string(station) +
                          R"(,,writer (\d\d) line (\d{3}) ([A-Z]{100}))");
  std::vector<int> nextLine(writers, 0);
  for (const std::string& record : records) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, layout)) << "torn record: " << record;
    const int writer = std::stoi(match[1]);
    const int line = std::stoi(match[2]);
    ASSERT_LT(writer, writers);
    EXPECT_EQ(match[3].str(), std::string(100, static_cast<char>('A' + writer % 26)));
    EXPECT_EQ(line, nextLine[writer]) << "writer " << writer;  // each writer's lines in order
    nextLine[writer] = line + 1;
  }
  for (int writer = 0; writer < writers; ++writer) EXPECT_EQ(nextLine[writer], linesEach);
}

// A short pause so that threads meet the file busy often; the real clock
// unless a fixed one is asked for.
void UseShortPauses(std::function<void(DATETIME&)> clock = {}) {
  SetLogSeam({[](ULONG) { std::this_thread::sleep_for(std::chrono::microseconds(200)); },
              std::move(clock)});
}

TEST_F(SharedLogTest, ThreadsAppendingAtOnce) {
  UseShortPauses();
  { LogHolder create(kLog); }  // the race to create the file is a case of its own
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kThreads; ++writer)
    threads.emplace_back([writer, &failures] {
      for (int line = 0; line < kLines; ++line) {
        char head[32];
        std::snprintf(head, sizeof head, "writer %02d line %03d ", writer, line);
        const std::string text = head + std::string(100, static_cast<char>('A' + writer));
        if (WriteLogLine(kLog, "TH", text, 64 * 10000) != NO_ERROR) ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  ExpectEveryLineWholeAndOnce(LogContents(), "TH", kThreads, kLines);
}

TEST_F(SharedLogTest, WritersRacingToCreateTheLogLoseNothing) {
  UseShortPauses([](DATETIME& now) {
    now = DATETIME{};
    now.year = 1996, now.month = 5, now.day = 31, now.hours = 14, now.minutes = 3, now.seconds = 7;
  });
  constexpr int kRounds = 40;
  constexpr int kThreads = 8;
  for (int round = 0; round < kRounds; ++round) {
    const std::string log = "C:\\NEW" + std::to_string(round) + ".LOG";
    std::atomic<int> waiting = kThreads;
    std::atomic<APIRET> lastError = NO_ERROR;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kThreads; ++writer)
      threads.emplace_back([&] {
        --waiting;
        while (waiting > 0) std::this_thread::yield();
        if (APIRET rc = WriteLogLine(log, "", "x", 64 * 10000)) lastError = rc;
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(lastError, NO_ERROR) << log;
    std::string expected;
    for (int writer = 0; writer < kThreads; ++writer) expected += "\r\n1996-05-31  14:03:07   ,,,x";
    EXPECT_EQ(prefix.ReadHostFile("drives/C/NEW" + std::to_string(round) + ".LOG"), expected);
  }
}

// With WDDESK's time-out of 15 attempts, so a writer shut out for about a
// second while the others run on fails its line.
TEST_F(SharedLogTest, SixteenProcessesAppendingAtOnce) {
  // The log does not exist yet: the writers race to create it, too.
  constexpr int kProcesses = 16;
  constexpr int kLines = 200;
  std::vector<std::unique_ptr<HelperProcess>> writers;
  for (int writer = 0; writer < kProcesses; ++writer) {
    writers.push_back(std::make_unique<HelperProcess>(std::vector<std::string>{
        "append", kLog, "ST", std::to_string(writer), std::to_string(kLines),
        std::to_string(kLogLineTimeout)}));
    ASSERT_TRUE(writers.back()->started());
  }
  for (auto& writer : writers) {
    writer->CloseInput();
    EXPECT_EQ(writer->Wait(), 0);
  }
  ExpectEveryLineWholeAndOnce(LogContents(), "ST", kProcesses, kLines);
}

}  // namespace
