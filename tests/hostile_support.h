// Helpers of the hostile-input tests: the two programs' paths and texts, limits that a started
// program inherits, peak memory of a run, and the contents of a folder tree.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/imaging.h"
#include "tests/program_runner.h"

namespace zarvo_tests {

inline const std::string kDunvaleBanner = "\n Zarvo! dunvale v2.1.0 \n-----------------------\n\n";
inline const std::string kKestrinBanner = "\n Zarvo! kestrin v2.1.0 \n-----------------------\n\n";

inline ProgramResult RunDunvale(
    const std::vector<std::string>& args, const std::string& folder,
    const std::optional<test_support::Identity>& identity = std::nullopt) {
  std::vector<std::string> command = {DUNVALE_PATH};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, folder, std::chrono::seconds(120), identity);
}

inline ProgramResult RunKestrin(
    const std::vector<std::string>& args, const std::string& folder,
    const std::optional<test_support::Identity>& identity = std::nullopt) {
  std::vector<std::string> command = {KESTRIN_PATH};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, folder, std::chrono::seconds(120), identity);
}

// A failed run ends by itself with status 1 and exactly one error report, whose kind and
// message begin as given.
inline void ExpectOneReport(const ProgramResult& result, const std::string& kindAndMessageStart) {
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;
  EXPECT_THAT(result.standardError,
              testing::StartsWith("Unhandled Exception: " + kindAndMessageStart));
  EXPECT_EQ(result.standardError.find("Unhandled Exception", 1), std::string::npos)
      << result.standardError;
}

// While it lives, programs started from this process may write no file beyond the limit, as
// under `ulimit -f`: SIGXFSZ has its default action, which ends a program that does not ignore
// it. Both settings are inherited through fork and exec; this process writes no file meanwhile.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
    const rlimit limit{bytes, saved_.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
    savedHandler_ = ::signal(SIGXFSZ, SIG_DFL);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t savedHandler_ = SIG_DFL;
};

// AddressSanitizer reserves terabytes of address space for itself, so under it a limit on the
// address space cannot be set; the resident-set measurement still holds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

struct MeasuredRun {
  ProgramResult result;    // without the standard output, which these checks do not need
  long peakKilobytes = 0;  // the program's largest resident set
};

// Runs the program from a helper child of its own, whose getrusage(RUSAGE_CHILDREN) then
// covers this one program alone, whatever else this process has started before. The resident
// set shows only memory that was touched; so that a large allocation left untouched fails as
// well, the program may get no more than addressSpaceBytes of address space (where it can be
// limited).
inline MeasuredRun RunMeasured(const std::vector<std::string>& command, const std::string& folder,
                               rlim_t addressSpaceBytes) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const pid_t helper = ::fork();
  if (helper < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (helper == 0) {
    ::close(channel[0]);
    bool sent = false;
    try {  // nothing may unwind into the test framework's frames in this copy of the process
      const rlimit addressSpace{addressSpaceBytes, addressSpaceBytes};
      if (kAddressSpaceCanBeLimited && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(1);
      const ProgramResult result = RunProgram(command, folder);
      rusage usage{};
      ::getrusage(RUSAGE_CHILDREN, &usage);
      const long header[4] = {result.exitStatus, result.timedOut ? 1 : 0, usage.ru_maxrss,
                              static_cast<long>(result.standardError.size())};
      sent = ::write(channel[1], header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
             ::write(channel[1], result.standardError.data(), result.standardError.size()) ==
                 static_cast<ssize_t>(result.standardError.size());
    } catch (...) {
    }
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  std::string received;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(helper, &status, 0);
  long header[4];
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || received.size() < sizeof header)
    throw std::runtime_error("the measuring helper failed");
  std::memcpy(header, received.data(), sizeof header);
  MeasuredRun run;
  run.result.exitStatus = static_cast<int>(header[0]);
  run.result.timedOut = header[1] != 0;
  run.peakKilobytes = header[2];
  run.result.standardError = received.substr(sizeof header, static_cast<std::size_t>(header[3]));
  return run;
}

// Every entry under the folder, folders too, as paths relative to it, sorted.
inline std::vector<std::string> TreeEntries(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    entries.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A PNG file of a square texture whose pixels follow a pattern of opaque colours and holes.
inline void WriteTexturePng(const std::string& path, int side) {
  platform::Bitmap bitmap(side, side, platform::PixelFormat32bppARGB);
  {
    platform::BitmapLock pixels =
        bitmap.LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const unsigned value = static_cast<unsigned>(x * 2654435761u ^ y * 40503u);
        pixels.ColorRow(y)[static_cast<std::size_t>(x)] =
            ((x + y) % 5 == 0 ? 0 : 0xFF000000u) | (value & 0xFFFFFF);
      }
  }
  platform::SavePng(bitmap, path);
}

// 256 entries of red, green and blue.
inline std::vector<std::uint8_t> PaletteActBytes() {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i)
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 7)});
  return bytes;
}

}  // namespace zarvo_tests
