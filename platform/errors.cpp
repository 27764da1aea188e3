/*
 * Captures the call stack as an exception is built and later turns the exception into the text a
 * program prints when it ends. Text, details and stack travel inside the exception, so the report
 * needs nothing from the place of the throw.
 */
#include "platform/errors.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace platform {
namespace {

constexpr int kMaxFrames = 64;

std::string CaptureStackTrace() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // backtrace_symbols returns one malloc'd block holding the pointers and the strings, so a single
  // free releases it all.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  std::string text;
  // Without memory for the symbols the trace is left empty; the exception itself is still raised.
  if (!symbols) return text;
  // Frame 0 is this function and frame 1 the error's constructor: neither helps the reader.
  for (int i = 2; i < count; ++i) {
    text += "   at ";
    text += symbols.get()[i];
    text += '\n';
  }
  return text;
}

}  // namespace

Exception::Exception(const std::string& message)
    : std::runtime_error(message), message_(message), stackTrace_(CaptureStackTrace()) {}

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
