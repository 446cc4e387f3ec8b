// system.conf's text: what is written reads back the same, and the error
// table names codes as OS/2 does.
#include <gtest/gtest.h>

#include "dos/error_names.h"
#include "dos/os2err.h"
#include "dos/system_conf.h"
#include "pm/pmbase.h"

namespace os2::dos {
namespace {

TEST(SystemConfText, WhatIsWrittenReadsBackTheSame) {
  const std::filesystem::path prefix = "/prefix";
  SystemConfig config = DefaultSystemConfig(prefix);
  config.bootDrive = 'D';
  config.versionMajor = 20;
  config.versionMinor = 40;
  config.codepage = 437;
  config.shellRunning = false;
  config.country = {49, DateOrder::DMY, '.', true, '.'};
  DriveConfig lan;
  lan.hostDir = "/mnt/lan";
  lan.type = FileSystemType::FAT;
  lan.remote = lan.notReady = lan.writeProtected = true;
  lan.capacity = 3ull << 30;
  config.drives['D'] = lan;
  config.otherKeys["colour"] = "blue";

  SystemConfig back;
  std::vector<ConfigProblem> problems;
  ParseSystemConfig(FormatSystemConfig(prefix, config), prefix, back, problems);
  ASSERT_EQ(problems.size(), 1u);  // the unknown key, kept
  EXPECT_EQ(problems[0].kind, ConfigProblem::Kind::Warning);
  EXPECT_EQ(FormatSystemConfig(prefix, back), FormatSystemConfig(prefix, config));
  EXPECT_EQ(back.drives.at('C').hostDir, prefix / "drives" / "C");
  EXPECT_EQ(back.drives.at('D').capacity, 3ull << 30);
  EXPECT_EQ(back.otherKeys.at("colour"), "blue");
}

TEST(ErrorNames, NameNumberAndText) {
  const struct {
    ULONG code;
    const char* described;
  } cases[] = {
      {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND (3): path not found"},
      {ERROR_DISK_FULL, "ERROR_DISK_FULL (112): the disk is full"},
      {PMERR_INI_FILE_CORRUPT, "PMERR_INI_FILE_CORRUPT (0x1302): the file is not a profile or is damaged"},
      {(SEVERITY_ERROR << 16) | PMERR_INI_FILE_CORRUPT, "PMERR_INI_FILE_CORRUPT (0x1302): the file is not a profile or is damaged"},
      {999, "error 999"},
      {0x1FFF, "error 0x1FFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeError(c.code), c.described) << c.code;
}

}  // namespace
}  // namespace os2::dos
