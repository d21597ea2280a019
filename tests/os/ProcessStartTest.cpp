#include "os/ProcessStart.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace vellmora {
namespace {

#ifdef _WIN32
int OpenForReading(const std::filesystem::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
void CloseFd(int fd) { _close(fd); }
#else
int OpenForReading(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY); }
void CloseFd(int fd) { ::close(fd); }
#endif

// Standard input stands for all three: closing it here costs the test nothing.
TEST(ProcessStart, AClosedStandardDescriptorIsTakenBeforeAnyFileCanTakeIt) {
  test::TempDir dir;
  const auto path = dir / "z_vlm__.exe";
  test::WriteFileBytes(path, Bytes{1, 2, 3});
  CloseFd(0);
  ASSERT_TRUE(PrepareProcess().ok());
  const int fd = OpenForReading(path);
  EXPECT_GT(fd, 2);
  CloseFd(fd);
  // Descriptors that were open are left alone, and a second call changes nothing.
  ASSERT_TRUE(PrepareProcess().ok());
  const int again = OpenForReading(path);
  EXPECT_EQ(again, fd);
  CloseFd(again);
}

#ifndef _WIN32
TEST(ProcessStart, AFileSizeLimitDoesNotEndTheProcess) {
  ASSERT_TRUE(PrepareProcess().ok());
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}
#endif

}  // namespace
}  // namespace vellmora
