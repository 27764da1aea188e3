/*
 * Checks the exception types, the text of the unhandled-error report and the exit status of
 * RunProgram. The first tests raise each type and catch it through a base class, which fixes both
 * the hierarchy and the reported kind names. The later ones follow an error outwards: its captured
 * stack, the report built from its kind, message, details and stack, and finally what RunProgram
 * prints on standard error.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <string>

namespace platform {
namespace {

struct KindCase {
  const char* name;
  // Throws the exception under test. A function is stored and not an exception object, because a
  // copy held as the base class would lose its real type.
  std::function<void()> raise;
  // Points at a string literal, so the view stays valid for the whole run.
  std::string_view kind;
};
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class ErrorKindTest : public testing::TestWithParam<KindCase> {};

// The report names each kind as the programs' users know it; every kind is an Exception.
TEST_P(ErrorKindTest, ReportsItsKindName) {
  try {
    GetParam().raise();
    FAIL() << "nothing raised";
  } catch (const Exception& error) {
    // The error is caught as the base class, so the kind has to come from the object's real type
    // and not from the type named in the handler.
    EXPECT_EQ(error.Kind(), GetParam().kind);
    // what() returns a plain character pointer; the conversion makes this a comparison of text
    // instead of addresses.
    EXPECT_EQ(std::string(error.what()), error.Message());
  }
}

// ArgumentNull is given a parameter name where the others take a message. Imaging reports a kind
// that differs from its class name, so kinds can't be derived from the C++ names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorKindTest,
    testing::Values(
        KindCase{"Exception", [] { throw Exception("m"); }, "System.Exception"},
        KindCase{"IOException", [] { throw IOException("m"); }, "System.IO.IOException"},
        KindCase{"FileNotFound", [] { throw FileNotFoundException("m"); },
                 "System.IO.FileNotFoundException"},
        KindCase{"DirectoryNotFound", [] { throw DirectoryNotFoundException("m"); },
                 "System.IO.DirectoryNotFoundException"},
        KindCase{"EndOfStream", [] { throw EndOfStreamException("m"); },
                 "System.IO.EndOfStreamException"},
        KindCase{"UnauthorizedAccess", [] { throw UnauthorizedAccessException("m"); },
                 "System.UnauthorizedAccessException"},
        KindCase{"Argument", [] { throw ArgumentException("m"); }, "System.ArgumentException"},
        KindCase{"ArgumentNull", [] { throw ArgumentNullException("p"); },
                 "System.ArgumentNullException"},
        KindCase{"IndexOutOfRange", [] { throw IndexOutOfRangeException("m"); },
                 "System.IndexOutOfRangeException"},
        KindCase{"OutOfMemory", [] { throw OutOfMemoryException("m"); },
                 "System.OutOfMemoryException"},
        KindCase{"Imaging", [] { throw ImagingException("m"); },
                 "System.Runtime.InteropServices.ExternalException"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorsTest, FileErrorsAreIOErrorsAndArgumentNullIsAnArgumentError) {
  // EXPECT_THROW also accepts types derived from the one named, which is what makes these lines a
  // test of the hierarchy.
  EXPECT_THROW(throw FileNotFoundException("m"), IOException);
  EXPECT_THROW(throw DirectoryNotFoundException("m"), IOException);
  EXPECT_THROW(throw EndOfStreamException("m"), IOException);
  EXPECT_THROW(throw ArgumentNullException("p"), ArgumentException);
}

TEST(ErrorsTest, ArgumentNullNamesTheParameter) {
  const ArgumentNullException error("bitmap");
  EXPECT_EQ(error.Message(), "Value cannot be null.\nParameter name: bitmap");
  EXPECT_EQ(error.ParameterName(), "bitmap");
}

// The report: the kind and message on the first line, each detail on a line of its own,
// then the call stack, one frame a line.
TEST(UnhandledExceptionReportTest, ListsKindMessageDetailsThenTheStack) {
  // This error is never thrown, yet a stack is expected below, so the stack must be captured when
  // the object is constructed.
  IOException error("Image size has to be power of two between 4 and 4096.");
  error.AddDetail("File: /srv/in/a_T.png");
  error.AddDetail("Second detail");
  const std::string report = UnhandledExceptionReport(error);
  const std::string head =
      "Unhandled Exception: System.IO.IOException: Image size has to be power of two between 4 and "
      "4096.\n"
      "File: /srv/in/a_T.png\n"
      "Second detail\n";
  // Has to stop the test on failure: with a report shorter than the head, the substr below would
  // itself throw.
  ASSERT_TRUE(report.starts_with(head)) << report;
  const std::string stack = report.substr(head.size());
  ASSERT_FALSE(stack.empty());
  std::istringstream lines(stack);
  // getline drops the line break, and an empty line would fail the check too, so no blank line may
  // separate or follow the frames.
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.starts_with("   at ")) << line;
  EXPECT_EQ(stack, error.StackTrace());
}

}  // namespace

// Outside the anonymous namespace, so that the frame's name is the plain qualified one.
namespace stack_fixture {
// If the compiler inlined this function, it would have no frame of its own and its name would be
// absent from the stack.
[[gnu::noinline]] void RaiseFromNamedFunction(const std::string& message) {
  throw IOException(message);
}
}  // namespace stack_fixture

namespace {

// The frames name functions as the source does, never by their mangled symbols.
TEST(StackTraceTest, NamesTheRaisingFunctionDemangled) {
  try {
    stack_fixture::RaiseFromNamedFunction("m");
    FAIL() << "nothing raised";
  } catch (const Exception& error) {
    const std::string& stack = error.StackTrace();
    // The line break put in front lets the first frame match the same pattern as later ones, so
    // the name must begin a line wherever it occurs. The parameter is expected as std::string, not
    // as the long template name behind it.
    EXPECT_NE(
        ("\n" + stack)
            .find("\n   at platform::stack_fixture::RaiseFromNamedFunction(std::string const&)"),
        std::string::npos)
        << stack;
    // Mangled names of functions inside namespaces begin with _ZN on this platform's ABI.
    EXPECT_EQ(stack.find("_ZN"), std::string::npos) << stack;
  }
}

// Returns the status and replaces stderrText with what was printed during this call alone. The
// capture ends only after RunProgram has returned, so RunProgram must not let an exception
// through.
int RunAndCaptureStderr(const std::function<void()>& entryPoint, std::string& stderrText) {
  testing::internal::CaptureStderr();
  const int status = RunProgram(entryPoint);
  stderrText = testing::internal::GetCapturedStderr();
  return status;
}

TEST(RunProgramTest, ANormalReturnIsStatusZeroWithNothingOnStandardError) {
  std::string stderrText;
  EXPECT_EQ(RunAndCaptureStderr([] {}, stderrText), 0);
  EXPECT_EQ(stderrText, "");
}

TEST(RunProgramTest, AnEscapingErrorIsReportedWithStatusOne) {
  std::string stderrText;
  EXPECT_EQ(
      RunAndCaptureStderr([] { throw ArgumentException("Image format is unknown."); }, stderrText),
      1);
  // Only the beginning is compared, since the frames after "at" vary with the build.
  EXPECT_TRUE(stderrText.starts_with(
      "Unhandled Exception: System.ArgumentException: Image format is unknown.\n   at "))
      << stderrText;
}

TEST(RunProgramTest, ForeignErrorsAreReportedToo) {
  std::string stderrText;
  EXPECT_EQ(RunAndCaptureStderr([] { throw std::runtime_error("boom"); }, stderrText), 1);
  // An exception from outside the hierarchy falls back to the base kind and keeps its what() text.
  // The whole output is compared, so no stack may follow: such an exception carries none.
  EXPECT_EQ(stderrText, "Unhandled Exception: System.Exception: boom\n");
  // bad_alloc gets the out-of-memory kind and a fixed message in place of its own what() text,
  // which differs between standard libraries.
  EXPECT_EQ(RunAndCaptureStderr([] { throw std::bad_alloc(); }, stderrText), 1);
  EXPECT_EQ(stderrText, "Unhandled Exception: System.OutOfMemoryException: Out of memory.\n");
}

}  // namespace
}  // namespace platform
