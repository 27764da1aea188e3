// Both programs' console output: each line reaches a pipe as soon as it is written, before the
// run ends, and a standard output that refuses the bytes ends the run with an I/O error.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A pack of one 2048 x 2048 texture of noise, which takes dunvale a while to export.
void WriteLargePack(const std::string& path) {
  core::CMerlinImage image{{}, {}, 2048, 2048};
  // One span per column covers rows 0 to 2047, so the loop below must supply a byte for all 2048 *
  // 2048 = 4194304 pixels.
  for (int x = 0; x < image.Width; ++x) image.Spans.push_back({{0, image.Height - 1}});
  std::uint32_t state = 1;
  for (int i = 0; i < image.Width * image.Height; ++i) {
    // Unsigned 32-bit arithmetic wraps, so the noise is the same on every run. The pixel takes
    // bits 16 to 23 because the lowest bits of such a generator repeat after few steps; the first
    // state, 1103527590, gives 198.
    state = state * 1103515245u + 12345u;
    image.Pixels.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  core::TexFileWriter().Write(path, {{zarvo_tests::MakeTexture("NOISE", false, {std::move(image)})},
                                     zarvo_tests::TestPalette()});
}

void WriteLargeTextureFolder(const std::string& folder) {
  fs::create_directory(folder);
  zarvo_tests::WriteTexturePng(folder + "/large_T.png", 1024);
}

// The names in command are relative to the scratch folder, where both tests start the program;
// prepare must create the input that command names.
struct Program {
  const char* label;
  std::function<void(const test_support::ScratchFolder&)> prepare;
  std::vector<std::string> command;
  const char* firstProgressLine;
  const char* output;  // what a complete run would write
};
// GoogleTest prints a parameter through this; without it, it would dump the struct's raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.label; }

const Program kKestrin{"Kestrin",
                       [](const auto& s) { WriteLargeTextureFolder(s / "in"); },
                       {KESTRIN_PATH, "in", "out.tex"},
                       "Reading image files from directory",
                       "out.tex"};
const Program kDunvale{"Dunvale",
                       [](const auto& s) { WriteLargePack(s / "pack.tex"); },
                       {DUNVALE_PATH, "pack.tex", "out"},
                       "Reading .tex file",
                       "out"};

// Starts the program with its standard output on a pipe, waits for the text to arrive there
// and kills the program at once: the status tells whether it was still running.
int KillOnceTextArrives(const std::vector<std::string>& command, const std::string& folder,
                        const std::string& text, std::string& received) {
  // Close-on-exec keeps the original pipe ends out of the program. The copy that dup2 puts on
  // standard output does not inherit the flag, so it survives execv.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // Exits with 126 or 127 are normal exits, so a failed start cannot pass the caller's check for
    // SIGKILL. _exit also leaves stdio buffers copied from the parent unflushed.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDERR_FILENO) < 0 ||
        ::dup2(out[1], STDOUT_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent's write end is closed by now; were it still open, read would not report end of file
  // once the child is gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The whole text received so far is searched, because one line may arrive split over two reads.
  while (received.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    // A timeout (0) or an interrupted poll (-1) goes back to the deadline check. A hang-up returns
    // a positive value, and read then gives 0 and ends the loop.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got <= 0) break;
    received.append(chunk, static_cast<std::size_t>(got));
  }
  ::kill(child, SIGKILL);
  ::close(out[0]);
  // A child that had already ended keeps its own exit status, as SIGKILL does not alter it.
  // Killing before closing the read end matters too: otherwise the child could die of SIGPIPE
  // instead.
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

class ProgressTest : public testing::TestWithParam<Program> {};

TEST_P(ProgressTest, EachLineReachesAPipeWhileTheRunGoesOn) {
  test_support::ScratchFolder scratch;
  GetParam().prepare(scratch);
  std::string received;
  const int status = KillOnceTextArrives(GetParam().command, scratch.Path(),
                                         GetParam().firstProgressLine, received);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the run ended before its first line arrived";
  // A silent program is also killed, once the deadline passes, so the signal alone does not prove
  // that the line came.
  EXPECT_THAT(received, HasSubstr(GetParam().firstProgressLine));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgressTest, testing::Values(kKestrin, kDunvale),
                         [](const auto& info) { return std::string(info.param.label); });

struct FullOutputCase {
  const char* label;
  Program program;
  bool usageOnly;  // run without arguments: only the banner and the usage text are written
};
void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.label; }

class FullStandardOutputTest : public testing::TestWithParam<FullOutputCase> {};

TEST_P(FullStandardOutputTest, EndsTheRunWithAnIOErrorBeforeAnythingIsWritten) {
  test_support::ScratchFolder scratch;
  const Program& program = GetParam().program;
  program.prepare(scratch);
  // The final "sh" becomes $0 and what is appended below becomes "$@". exec replaces the shell, so
  // the exit status is the program's own; writes to /dev/full fail with ENOSPC.
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"};
  if (GetParam().usageOnly)
    command.push_back(program.command.front());
  else
    command.insert(command.end(), program.command.begin(), program.command.end());

  const zarvo_tests::ProgramResult result = zarvo_tests::RunProgram(command, scratch.Path());

  zarvo_tests::ExpectOneReport(
      result, "System.IO.IOException: Cannot write to standard output: No space left on device.");
  // The input was prepared, so in the full runs only the refused output can explain why nothing
  // was made.
  EXPECT_FALSE(fs::exists(scratch / program.output));
}

INSTANTIATE_TEST_SUITE_P(Programs, FullStandardOutputTest,
                         testing::Values(FullOutputCase{"KestrinRun", kKestrin, false},
                                         FullOutputCase{"KestrinUsage", kKestrin, true},
                                         FullOutputCase{"DunvaleRun", kDunvale, false},
                                         FullOutputCase{"DunvaleUsage", kDunvale, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
