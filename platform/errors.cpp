#include "platform/errors.h"

#include <execinfo.h>

#include <boost/stacktrace/frame.hpp>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform {
namespace {

constexpr int kMaxFrames = 64;

// Never inlined, so that the frames it skips are always its own and the constructor's.
[[gnu::noinline]] std::vector<const void*> CaptureFrames() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this function and frame 1 the error's constructor: neither helps the reader.
  constexpr int kOwnFrames = 2;
  if (count <= kOwnFrames) return {};
  return std::vector<const void*>(frames + kOwnFrames, frames + count);
}

// The standard library's string type spelt out in full hides the parameters a reader looks for.
std::string ShortenedName(std::string name) {
  static const std::string kLongString =
      "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
  for (std::size_t at; (at = name.find(kLongString)) != std::string::npos;)
    name.replace(at, kLongString.size(), "std::string");
  return name;
}

std::string FrameLine(const void* address) {
  // A return address lies just past its call, which may already belong to the next line.
  const boost::stacktrace::frame frame(static_cast<const char*>(address) - 1);
  std::string name = frame.name();
  std::string line = "   at " + (name.empty() ? "??" : ShortenedName(std::move(name)));
  const std::string file = frame.source_file();
  if (!file.empty() && frame.source_line() != 0)
    line += " in " + file + ":" + std::to_string(frame.source_line());
  return line + '\n';
}

}  // namespace

Exception::Exception(const std::string& message)
    : std::runtime_error(message), message_(message), frames_(CaptureFrames()) {}

const std::string& Exception::StackTrace() const {
  if (!stackTrace_) {
    std::string text;
    for (const void* address : frames_) text += FrameLine(address);
    stackTrace_ = std::move(text);
  }
  return *stackTrace_;
}

ArgumentNullException::ArgumentNullException(const std::string& parameterName)
    : ArgumentException("Value cannot be null.\nParameter name: " + parameterName),
      parameterName_(parameterName) {}

std::string UnhandledExceptionReport(const Exception& error) {
  std::string report = "Unhandled Exception: ";
  report += error.Kind();
  report += ": ";
  report += error.Message();
  report += '\n';
  for (const std::string& detail : error.Details()) {
    report += detail;
    report += '\n';
  }
  report += error.StackTrace();
  return report;
}

int ReportUnhandled(const std::exception& error) {
  // Flushes normal output first, so that it comes before the report when both streams go to one
  // place.
  std::fflush(stdout);
  if (const auto* ours = dynamic_cast<const Exception*>(&error)) {
    // The standard library's own allocation failure is reported below under the same kind as
    // OutOfMemoryException.
    std::fputs(UnhandledExceptionReport(*ours).c_str(), stderr);
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    std::fputs("Unhandled Exception: System.OutOfMemoryException: Out of memory.\n", stderr);
  } else {
    std::fprintf(stderr, "Unhandled Exception: System.Exception: %s\n", error.what());
  }
  return 1;
}

}  // namespace platform
