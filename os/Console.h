#pragma once
// The command line and the standard streams as a Windows program must take
// them to keep text outside the ANSI code page: the arguments from the wide
// command line, and output to a console through the console's wide API, with
// the console's code page left as found. Elsewhere both are UTF-8 already.

#include <string>
#include <string_view>
#include <vector>

namespace vellmora {

// The standard streams by their descriptors, as the C library numbers them.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens standard output or standard error (`descriptor`) on the null device,
// so what is printed there from now on goes nowhere.
void SendToNullDevice(int descriptor);

// The arguments after the program's name, as UTF-8.
[[nodiscard]] std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Where standard output or standard error is a console, UTF-8 written to
// std::cout or std::cerr from now on reaches it as the wide text it stands
// for; a file or pipe goes on receiving the UTF-8 bytes. Nothing elsewhere.
void UseWideConsoleOutput();

// Writes `text` to standard output and flushes it; false if it did not all
// get there. On Windows through std::cout, so that UseWideConsoleOutput
// applies; elsewhere through C's stdout, which spares a window program the
// start-up of the C++ streams.
[[nodiscard]] bool PrintOut(std::string_view text);
// A window program starts with no console: where standard output leads
// nowhere, this attaches it to the console of the program that started it,
// if any, so that what it prints shows there. Whether it has one now.
bool AttachToParentConsole();

// UTF-8 arriving in pieces, turned into UTF-16: a sequence cut at the end of
// a piece waits for the next one; a byte that is no part of valid UTF-8
// becomes U+FFFD.
class Utf8ToUtf16 {
 public:
  [[nodiscard]] std::u16string take(std::string_view piece);
  // What is held back at the end, also as U+FFFD.
  [[nodiscard]] std::u16string finish();

 private:
  std::string pending_;
};

}  // namespace vellmora
