/*
 * Turns UTF-8 into what a console can show and gathers the program's arguments as UTF-8. On
 * Windows, a console stream gets a buffer that collects bytes until a flush, decodes them through
 * Utf8ToUtf16 and writes them as wide text. The decoder keeps a sequence cut by one flush until
 * the next, so callers may flush anywhere. Attaching to a parent console replaces the standard
 * handles, so it has to come before the wide buffers are installed. Elsewhere bytes pass through
 * unchanged.
 */
#include "os/Console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <streambuf>

#ifdef _WIN32
// Only here: elsewhere the C++ streams' start-up is spared the window program.
#include <io.h>
#include <iostream>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellmora {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// How many bytes the sequence starting with `lead` has; 0 for a byte that
// starts none.
int SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 up only code points past U+10FFFF, so
  // they count as starting nothing.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow at `index` (1 on) after `lead`: overlong forms,
// surrogates and code points past U+10FFFF are refused at the second byte.
bool ContinuesAt(std::uint8_t lead, int index, std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return false;
  if (index != 1) return true;
  // The second byte settles it: E0 80 would stay below 0x800, ED A0 would be U+D800, F0 80 would
  // stay below 0x10000 and F4 90 would be 0x110000.
  switch (lead) {
    case 0xE0: return byte >= 0xA0;
    case 0xED: return byte < 0xA0;
    case 0xF0: return byte >= 0x90;
    case 0xF4: return byte < 0x90;
    default: return true;
  }
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
  // give 0xDE00.
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (code >> 10));
  out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

}  // namespace

std::u16string Utf8ToUtf16::take(std::string_view piece) {
  const std::string bytes = pending_ + std::string(piece);
  pending_.clear();
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    const int length = SequenceLength(lead);
    int valid = length == 0 ? 0 : 1;
    // Counts how many bytes, the lead included, form an acceptable start of the sequence, stopping
    // at the first that does not fit or at the end of the input.
    while (valid > 0 && valid < length && i + static_cast<std::size_t>(valid) < bytes.size() &&
           ContinuesAt(lead, valid, static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(valid)])))
      ++valid;
    // Only a sequence that is good so far is held back, so at most three bytes wait; a broken one
    // is replaced at once.
    if (valid > 0 && valid < length && i + static_cast<std::size_t>(valid) == bytes.size()) {
      pending_ = bytes.substr(i);  // cut short by the end of the piece
      break;
    }
    if (valid == 0 || valid < length) {
      out += kReplacement;
      // The byte that broke the sequence is not skipped but read again as a lead: E2 82 41 gives
      // one U+FFFD for the first two bytes, then "A".
      i += valid == 0 ? 1 : static_cast<std::size_t>(valid);
      continue;
    }
    // The shift leaves just the lead's payload bits: for length 3 the mask is 0x0F, so E2 82 AC
    // builds 0x2, 0x82 and then 0x20AC.
    char32_t code = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (int k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
    AppendUtf16(out, code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::u16string Utf8ToUtf16::finish() {
  // One mark stands for the whole cut sequence, however many bytes of it had arrived.
  std::u16string out = pending_.empty() ? u"" : std::u16string(1, kReplacement);
  pending_.clear();
  return out;
}

#ifdef _WIN32

namespace {

std::string Utf8(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The length -1 makes the count include the terminating zero, so 1 is an empty string and 0 a
  // failure.
  if (bytes <= 1) return {};
  std::string utf8(static_cast<std::size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// Everything written goes to the console as wide text at each flush.
class WideConsoleBuffer final : public std::streambuf {
 public:
  explicit WideConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  // The buffer sets up no put area, so single characters arrive here and blocks in xsputn; both
  // only add to pending_.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    const std::u16string wide = decoder_.take(pending_);
    pending_.clear();
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      // WriteConsoleW may take less than it was given, so the loop goes on from what was written.
      // The -1 marks the stream as bad, which PrintOut then reports.
      if (WriteConsoleW(console_, reinterpret_cast<const wchar_t*>(wide.data() + done), chunk, &written, nullptr) ==
              0 ||
          written == 0)
        return -1;
      done += written;
    }
    return 0;
  }

 private:
  HANDLE console_;
  std::string pending_;
  Utf8ToUtf16 decoder_;
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void UseConsoleFor(std::ostream& stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (!IsConsole(handle)) return;
  // Text still in the old buffer must go out before the new one takes over, or it would appear
  // late.
  stream.flush();
  // Never freed: the standard streams are flushed after every object is gone.
  stream.rdbuf(new WideConsoleBuffer(handle));
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Index 0 is the program itself. If the command line cannot be split, the pointer is null and
  // the list stays empty.
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

void UseWideConsoleOutput() {
  UseConsoleFor(std::cout, STD_OUTPUT_HANDLE);
  UseConsoleFor(std::cerr, STD_ERROR_HANDLE);
}

bool PrintOut(std::string_view text) {
  std::cout << text;
  std::cout.flush();
  return static_cast<bool>(std::cout);
}

bool AttachToParentConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return true;
  if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return false;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  // UseConsoleFor finds the console through these handles.
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  SetStdHandle(STD_ERROR_HANDLE, console);
  return true;
}

#else

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseWideConsoleOutput() {}

bool PrintOut(std::string_view text) {
  // fwrite may only have filled the buffer, so a full disk or closed pipe can show first at the
  // flush.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

bool AttachToParentConsole() { return true; }

#endif

void SendToNullDevice(int descriptor) {
  std::FILE* stream = descriptor == kStandardOutput ? stdout : stderr;
  // What was printed before the switch still goes to the old destination.
  std::fflush(stream);
#ifdef _WIN32
  if (std::freopen("NUL", "w", stream) == nullptr) return;
  // freopen changes the C stream; code that asks GetStdHandle needs this handle changed too.
  SetStdHandle(descriptor == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
               reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
#else
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, descriptor);
  ::close(null);
#endif
}

}  // namespace vellmora
