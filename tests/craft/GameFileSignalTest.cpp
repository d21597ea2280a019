// Stop signals during a write, in a real child process (POSIX signals).
#include "tests/craft/GameFileFixture.h"

namespace vellmora {
namespace {

// Where the signal comes: a step of the write, or (through the file system
// seam) the first byte of the backup copy or of the game file's fields.
enum class SignalAt { Checked, BackupCopy, BeforeBackupNamed, BackupCopied, BeforeFieldWrite, FirstFieldWrite, Synced };

struct SignalRow {
  std::string what;
  int signal;
  SignalAt at;
  bool written;        // both fields, else neither
  BackupAfter backup;  // None or Original
};

class GameFileStopSignal : public GameFileTest, public ::testing::WithParamInterface<SignalRow> {
 protected:
  // In the child: the write of Laser1 and Laser2, the signal sent to itself
  // once at the row's point; it ends by the signal or exits 0 (written) or 1.
  [[noreturn]] void writeInChild(bool dumpCore = false) {
    const SignalRow& row = GetParam();
    // A core is dumped into the test's folder only where a row asks for one.
    const rlimit core{dumpCore ? RLIM_INFINITY : 0, dumpCore ? RLIM_INFINITY : 0};
    if (::setrlimit(RLIMIT_CORE, &core) != 0 || ::chdir(dir_.path().c_str()) != 0) ::_exit(3);
    InstallStopHandlers();
    bool sent = false;
    const auto send = [&](SignalAt at) {
      if (at != row.at || sent) return;
      sent = true;
      ::kill(::getpid(), row.signal);
    };
    const fs::path gamePath = game();
    fs_.faults.failWrite = [&](const fs::path& p, std::uint64_t) {
      send(p == gamePath ? SignalAt::FirstFieldWrite : SignalAt::BackupCopy);
      return false;
    };
    GameFile file = openGame();
    file.setStepHook([&](WriteStep step) {
      switch (step) {
        case WriteStep::Checked: send(SignalAt::Checked); break;
        case WriteStep::BeforeBackupNamed: send(SignalAt::BeforeBackupNamed); break;
        case WriteStep::BackupCopied: send(SignalAt::BackupCopied); break;
        case WriteStep::BeforeFieldWrite: send(SignalAt::BeforeFieldWrite); break;
        case WriteStep::Synced: send(SignalAt::Synced); break;
      }
    });
    auto held = file.read(kOffset);
    if (!held) ::_exit(2);
    held->display.set(Field::Laser1, kOurLaser1);
    held->display.set(Field::Laser2, kTheirLaser2);
    const bool ok = file.write(kOffset, kKey, *held).ok();
    ::_exit(ok ? 0 : 1);
  }
};

TEST_P(GameFileStopSignal, TheWriteIsWholeOrNotStartedAndTheProgramEndsByTheSignal) {
  const SignalRow& row = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) writeInChild();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), row.signal);
  Bytes expected = original_;
  if (row.written) {
    expected.at(kLaser1) = kOurLaser1;
    expected.at(kLaser2) = kTheirLaser2;
  }
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  if (row.backup == BackupAfter::None)
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup())));
  else
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
  EXPECT_TRUE(noTemporaryLeft());
}

std::vector<SignalRow> SignalRows() {
  struct Point {
    const char* name;
    SignalAt at;
    bool written;
    BackupAfter backup;
  };
  // Before the backup copy and between it and the first byte the program
  // ends at once; the copy stops cleanly; from the first byte on it waits.
  const Point points[] = {
      {"AfterTheCheck", SignalAt::Checked, false, BackupAfter::None},
      {"DuringTheBackupCopy", SignalAt::BackupCopy, false, BackupAfter::None},
      {"BeforeTheBackupIsNamed", SignalAt::BeforeBackupNamed, false, BackupAfter::None},
      {"AfterTheBackup", SignalAt::BackupCopied, false, BackupAfter::Original},
      {"BeforeTheFieldWrite", SignalAt::BeforeFieldWrite, false, BackupAfter::Original},
      {"AtTheFirstFieldWrite", SignalAt::FirstFieldWrite, true, BackupAfter::Original},
      {"AfterTheSync", SignalAt::Synced, true, BackupAfter::Original},
  };
  const std::pair<const char*, int> signals[] = {{"Sigint", SIGINT},   {"Sigterm", SIGTERM}, {"Sighup", SIGHUP},
                                                 {"Sigquit", SIGQUIT}, {"Sigusr1", SIGUSR1}, {"Sigusr2", SIGUSR2},
                                                 {"Sigalrm", SIGALRM}, {"Sigxcpu", SIGXCPU}};
  std::vector<SignalRow> rows;
  for (const auto& [name, signal] : signals)
    for (const Point& point : points)
      rows.push_back({std::string(name) + point.name, signal, point.at, point.written, point.backup});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, GameFileStopSignal, ::testing::ValuesIn(SignalRows()), test::CaseName{});

// Ctrl-\ held back until the write is whole still ends the program as
// SIGQUIT does: exit status 128 + 3 in a shell, and a core dump.
class GameFileQuitSignal : public GameFileStopSignal {};

TEST_P(GameFileQuitSignal, EndsByTheSignalWithItsCoreDumpOnceTheWriteIsWhole) {
  rlimit allowed{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
  if (allowed.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "core dumps are limited here";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) writeInChild(true);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(WCOREDUMP(status));
  Bytes expected = original_;
  expected.at(kLaser1) = kOurLaser1;
  expected.at(kLaser2) = kTheirLaser2;
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
}

INSTANTIATE_TEST_SUITE_P(Signals, GameFileQuitSignal,
                         ::testing::Values(SignalRow{"SigquitAtTheFirstFieldWrite", SIGQUIT, SignalAt::FirstFieldWrite,
                                                     true, BackupAfter::Original}),
                         test::CaseName{});

// A signal of a fault ends the program where it is, even inside a write's
// steps: holding it back would run on in a broken state.
TEST(StopSignals, FaultSignalsAreNeverHeldBack) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit none{0, 0};
      (void)::setrlimit(RLIMIT_CORE, &none);
      // The default action first: a sanitizer's own fault handler, where one
      // runs, would report the fault and exit instead of dying by it.
      (void)::signal(signal, SIG_DFL);
      InstallStopHandlers();
      const DeferStops writing;
      ::kill(::getpid(), signal);
      ::_exit(0);  // reached only if the signal was held back
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}
}  // namespace
}  // namespace vellmora
