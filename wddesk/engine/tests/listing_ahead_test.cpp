// A file listing read ahead on a copy thread is given out only for the
// folder it was read for, and only while it is young: an older one would
// miss what changed since.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "engine/listing_ahead.h"
#include "test_prefix.h"

using namespace wddesk;

namespace {

constexpr ULONG kFiles = FILE_NORMAL | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

class ListingAheadTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateDir("C:\\ONE"), NO_ERROR);
    ASSERT_EQ(DosCreateDir("C:\\TWO"), NO_ERROR);
    prefix.WriteHostFile("drives/C/ONE/a.txt", "a");
    prefix.WriteHostFile("drives/C/TWO/b.txt", "b");
  }

  static std::vector<std::string> Names(DirectoryListing& listing) {
    std::vector<std::string> names;
    ListedEntry entry;
    while (listing.Next(entry)) names.emplace_back(entry.name());
    EXPECT_EQ(listing.Error(), NO_ERROR);
    return names;
  }
};

TEST_F(ListingAheadTest, AListingIsGivenOutOnlyForItsFolderAndWhileYoung) {
  CopyWorkers workers;
  ListingAhead ahead(workers, kFiles, FIL_QUERYEASIZE);

  ahead.Start("C:\\ONE\\*.*");
  EXPECT_EQ(Names(*ahead.Take("C:\\TWO\\*.*")), std::vector<std::string>{"b.txt"});

  ahead.Start("C:\\ONE\\*.*");
  std::this_thread::sleep_for(ListingAhead::kFreshFor + std::chrono::milliseconds(30));
  prefix.WriteHostFile("drives/C/ONE/c.txt", "made since");
  EXPECT_EQ(Names(*ahead.Take("C:\\ONE\\*.*")), (std::vector<std::string>{"a.txt", "c.txt"}));

  // Nothing started: the folder is listed now.
  EXPECT_EQ(Names(*ahead.Take("C:\\ONE\\*.*")), (std::vector<std::string>{"a.txt", "c.txt"}));
}

}  // namespace
