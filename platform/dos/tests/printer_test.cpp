// The printer devices: what is written or copied to PRN or LPT1 lands, byte
// for byte and appended, in the prefix's printer file.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "test_prefix.h"

namespace {

class PrinterTest : public os2::test::PrefixTest {
 protected:
  APIRET Print(std::string_view device, std::string_view bytes) {
    HFILE file = 0;
    ULONG action = 0;
    if (APIRET rc = DosOpen(device, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE))
      return rc;
    ULONG written = 0;
    APIRET rc = DosWrite(file, bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    DosClose(file);
    return rc;
  }
};

TEST_F(PrinterTest, WritesAndCopiesAreAppendedToThePrinterFile) {
  ASSERT_EQ(Print("PRN", std::string("one\n\r\0", 6)), 0u);
  ASSERT_EQ(Print("lpt1:", "two"), 0u);  // a second deny-write open: devices take no locks
  prefix.WriteHostFile("drives/C/JOB.TXT", "job\r\n");
  ASSERT_EQ(DosCopy("C:\\JOB.TXT", "\\DEV\\LPT1", 0), 0u);
  EXPECT_EQ(prefix.ReadHostFile("printer/LPT1.PRN"), std::string("one\n\r\0twojob\r\n", 14));
  EXPECT_EQ(prefix.ReadHostFile("drives/C/JOB.TXT"), "job\r\n");
  EXPECT_FALSE(std::filesystem::exists(prefix.DriveDir('C') / "PRN"));
}

TEST_F(PrinterTest, SystemConfNamesAnotherFile) {
  prefix.Configure([&](os2::dos::SystemConfig& config) { config.printer = prefix.dir() / "out" / "paper.txt"; });
  ASSERT_EQ(Print("PRN", "page"), 0u);
  EXPECT_EQ(prefix.ReadHostFile("out/paper.txt"), "page");
  os2::dos::SystemConfig saved;
  ASSERT_EQ(os2::dos::LoadSystemConfig(prefix.dir(), saved), 0u);
  EXPECT_EQ(saved.printer, prefix.dir() / "out" / "paper.txt");
}

TEST_F(PrinterTest, TheDeviceCannotBeRead) {
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_EQ(DosOpen("PRN", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\", "PRN", 0), ERROR_ACCESS_DENIED);
}

}  // namespace
