// A small emulated system in a temporary folder for tests: drive C (HPFS)
// below it, OS2_PREFIX pointing at it for the life of the object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "dos/prefix.h"

namespace os2::test {

class TestPrefix {
 public:
  TestPrefix();
  ~TestPrefix();
  TestPrefix(const TestPrefix&) = delete;
  TestPrefix& operator=(const TestPrefix&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Host folder of a drive.
  std::filesystem::path DriveDir(char letter) const;
  // Maps another drive to a new folder below the prefix.
  void AddDrive(char letter, dos::FileSystemType type = dos::FileSystemType::HPFS);
  // Changes system.conf and makes the process read it again.
  void Configure(const std::function<void(dos::SystemConfig&)>& change);

  // Host helpers for arranging a test (not through the layer).
  void WriteHostFile(const std::filesystem::path& relativeToPrefix, std::string_view contents) const;
  std::string ReadHostFile(const std::filesystem::path& relativeToPrefix) const;

 private:
  std::filesystem::path dir_;
  std::string previousPrefix_;
  bool hadPreviousPrefix_ = false;
};

// Base fixture: every test gets a fresh prefix.
class PrefixTest : public ::testing::Test {
 protected:
  TestPrefix prefix;
};

}  // namespace os2::test
