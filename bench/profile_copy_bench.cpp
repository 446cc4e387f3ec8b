// Copying a 2 MB profile key by key into a new profile opened by path
// (what a workplace backup does), beside a raw read and write of the same
// bytes written back the same way. The "ratio" counter is (copy time) /
// (raw time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/paths.h"
#include "dos/prefix.h"
#include "bench_support.h"
#include "prf/prf.h"

namespace fs = std::filesystem;

namespace {

using BenchPrefix = bench::TemporaryPrefix;

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

// About 2 MB: 260 applications of 20 keys, values from 8 bytes to 2 KB.
void MakeSourceProfile() {
  static bool made = false;
  if (made) return;
  made = true;
  HINI hini = PrfOpenProfile(0, "C:\\SOURCE.INI");
  std::string value;
  unsigned seed = 1;
  for (int a = 0; a < 260; ++a) {
    std::string app = "Application " + std::to_string(a);
    for (int k = 0; k < 20; ++k) {
      seed = seed * 1103515245 + 12345;
      std::size_t size = (seed >> 16) % 4 == 0 ? 1024 + (seed >> 8) % 1024 : 8 + (seed >> 8) % 200;
      value.assign(size, static_cast<char>('a' + k));
      std::string key = "Key " + std::to_string(k);
      PrfWriteProfileData(hini, app.c_str(), key.c_str(), value.data(), static_cast<ULONG>(value.size()));
    }
  }
  PrfCloseProfile(hini);
}

std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size() && list[at]; at = list.find('\0', at) + 1)
    names.emplace_back(list.c_str() + at);
  return names;
}

std::string ReadList(HINI hini, const char* app) {
  ULONG size = 0;
  PrfQueryProfileSize(hini, app, nullptr, &size);
  std::string list(size + 4, '\0');
  ULONG length = size + 4;
  PrfQueryProfileData(hini, app, nullptr, list.data(), &length);
  return list;
}

void CopyKeyByKey() {
  fs::remove(Prefix().Host("TARGET.INI"));
  HINI source = PrfOpenProfile(0, "C:\\SOURCE.INI");
  HINI target = PrfOpenProfile(0, "C:\\TARGET.INI");
  for (const std::string& app : Names(ReadList(source, nullptr))) {
    for (const std::string& key : Names(ReadList(source, app.c_str()))) {
      ULONG size = 0;
      if (!PrfQueryProfileSize(source, app.c_str(), key.c_str(), &size)) continue;
      std::vector<char> buffer(size + 4);
      ULONG length = size + 4;
      if (!PrfQueryProfileData(source, app.c_str(), key.c_str(), buffer.data(), &length)) continue;
      PrfWriteProfileData(target, app.c_str(), key.c_str(), buffer.data(), length);
    }
  }
  PrfCloseProfile(target);
  PrfCloseProfile(source);
}

// Read whole, then written as the profile layer writes a profile back: a
// temporary file, flushed to the disk, renamed over the target.
void RawCopy() {
  std::ifstream in(Prefix().Host("SOURCE.INI"), std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  std::string bytes = data.str();
  fs::path temporary = Prefix().Host("RAW.INI:tmp");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::fsync(fd);
  ::close(fd);
  fs::rename(temporary, Prefix().Host("RAW.INI"));
}

// The disk's flush takes from a few to hundreds of milliseconds, and both
// copies end with one: the ratio compares the medians of rounds taken in
// turns, so that a slow flush weighs on both alike.
constexpr int kRoundsInTurns = 15;

void BM_ProfileCopyKeyByKey(benchmark::State& state) {
  Prefix();
  MakeSourceProfile();
  for (auto _ : state) CopyKeyByKey();
  state.counters["bytes"] = static_cast<double>(fs::file_size(Prefix().Host("SOURCE.INI")));
  std::vector<double> raw, copy;
  for (int round = 0; round < kRoundsInTurns; ++round) {
    raw.push_back(bench::ElapsedSeconds(RawCopy));
    copy.push_back(bench::ElapsedSeconds(CopyKeyByKey));
  }
  state.counters["ratio"] = bench::Median(copy) / bench::Median(raw);
}
BENCHMARK(BM_ProfileCopyKeyByKey)->Unit(benchmark::kMillisecond);

void BM_RawReadWrite(benchmark::State& state) {
  Prefix();
  MakeSourceProfile();
  for (auto _ : state) RawCopy();
}
BENCHMARK(BM_RawReadWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
