// The error kinds that every part of the programs raises. Each carries its message and
// the call stack where it was made; only a program's main turns one into a report.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);

  // The kind's name as the error report shows it, for example "System.IO.IOException".
  virtual std::string_view Kind() const { return "System.Exception"; }
  const std::string& Message() const { return message_; }
  // Lines that say which file or item the error concerns; the report prints each on a line
  // of its own after the message. Added by callers that know more than the raiser did.
  const std::vector<std::string>& Details() const { return details_; }
  void AddDetail(std::string line) { details_.push_back(std::move(line)); }
  // One frame per line, innermost first, captured when the error was made: the function's
  // demangled name, and its file and line where the program has debug information.
  const std::string& StackTrace() const;

 private:
  std::string message_;
  std::vector<std::string> details_;
  // Only the return addresses are taken when the error is made; naming them reads the
  // program's symbols, which only a report needs.
  std::vector<const void*> frames_;
  mutable std::optional<std::string> stackTrace_;
};

#define ZARVO_ERROR_KIND(Name, Base, KindName)                  \
  class Name : public Base {                                    \
   public:                                                      \
    using Base::Base;                                           \
    std::string_view Kind() const override { return KindName; } \
  };

ZARVO_ERROR_KIND(IOException, Exception, "System.IO.IOException")
ZARVO_ERROR_KIND(FileNotFoundException, IOException, "System.IO.FileNotFoundException")
ZARVO_ERROR_KIND(DirectoryNotFoundException, IOException, "System.IO.DirectoryNotFoundException")
ZARVO_ERROR_KIND(EndOfStreamException, IOException, "System.IO.EndOfStreamException")
ZARVO_ERROR_KIND(UnauthorizedAccessException, Exception, "System.UnauthorizedAccessException")
ZARVO_ERROR_KIND(ArgumentException, Exception, "System.ArgumentException")
ZARVO_ERROR_KIND(IndexOutOfRangeException, Exception, "System.IndexOutOfRangeException")
ZARVO_ERROR_KIND(OutOfMemoryException, Exception, "System.OutOfMemoryException")
// The imaging layer's own failures ("A generic error occurred in GDI+.").
ZARVO_ERROR_KIND(ImagingException, Exception, "System.Runtime.InteropServices.ExternalException")

#undef ZARVO_ERROR_KIND

// An argument that must be given was absent; the message names the parameter.
class ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(const std::string& parameterName);
  std::string_view Kind() const override { return "System.ArgumentNullException"; }
  const std::string& ParameterName() const { return parameterName_; }

 private:
  std::string parameterName_;
};

// The report a program prints on standard error when an error ends it.
std::string UnhandledExceptionReport(const Exception& error);

// Prints the report of an error that escaped a program's entry point; returns status 1.
int ReportUnhandled(const std::exception& error);

// Runs a program's entry point: an escaping error becomes the report on standard error and
// status 1; a normal return gives status 0.
template <typename EntryPoint>
int RunProgram(EntryPoint&& entryPoint) {
  try {
    entryPoint();
    return 0;
  } catch (const std::exception& error) {
    return ReportUnhandled(error);
  }
}

}  // namespace platform
