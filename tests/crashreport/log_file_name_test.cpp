#include "crashreport/log/log_file_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

TEST(LogFileNameTest, PlannedNames) {
  struct Case {
    const char* reason;
    const char* location;
    LogFlagSet flags;
    const char* computer;
    std::string expected;
  };
  const std::string d(1, PathDelimiter());
  const Case cases[] = {
      {"beside the program", "", {}, "PC", "C:\\Quorvane\\setup.clf"},
      {"a configured folder gets its delimiter",
       "D:\\Logs",
       {},
       "PC",
       "D:\\Logs" + d + "setup.clf"},
      {"a folder that has its delimiter", "D:\\Logs\\", {}, "PC", "D:\\Logs\\setup.clf"},
      {"a drive alone gets its delimiter, not its current folder",
       "D:",
       {},
       "PC",
       "D:" + d + "setup.clf"},
      {"a whole file name, any case", "D:\\Logs\\Erreurs.CLF", {}, "PC", "D:\\Logs\\Erreurs.CLF"},
      {"the computer name before the extension", "", LogFlagSet{LogFlag::kComputerNameInLogName},
       "POSTE1", "C:\\Quorvane\\setup_POSTE1.clf"},
      {"forbidden characters and the 15-character limit", "",
       LogFlagSet{LogFlag::kComputerNameInLogName}, "A\"*/:<>?\\|BCDEFGHIJ",
       "C:\\Quorvane\\setup_A_________BCDEF.clf"},
      {"with a whole file name too", "D:\\x.clf", LogFlagSet{LogFlag::kComputerNameInLogName}, "PC",
       "D:\\x_PC.clf"},
  };
  for (const auto& c : cases) {
    TCrashModuleOptions options("C:\\Quorvane\\setup.exe", false);
    options.SetLogLocation(c.location);
    options.SetLogFlags(c.flags);
    EXPECT_EQ(PlannedLogFileName(options, c.computer), c.expected) << c.reason;
  }
}

// Sets an environment variable for one test and restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value)
      : name_(name), old_(EnvironmentText(name)) {
    Set(value);
  }
  ~ScopedEnvironment() { old_ ? Set(*old_) : Unset(); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name_, value.c_str());
#else
    setenv(name_, value.c_str(), 1);
#endif
  }
  void Unset() {
#if defined(_WIN32)
    _putenv_s(name_, "");
#else
    unsetenv(name_);
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LogFileNameTest, UsableNameIsKeptAndTheProbeLeavesNoFile) {
  hv::testing::ScratchFolder folder("crashreport");
  TCrashModuleOptions options(folder.File("setup.exe"), false);
  const std::string planned = folder.File("setup.clf");
  EXPECT_EQ(LogFileName(options, "PC", false), planned);
  EXPECT_FALSE(FileExists(planned)) << "the usability test removes the file it created";
}

TEST(LogFileNameTest, UnusablePlaceFallsBackToTheProfile) {
  hv::testing::ScratchFolder folder("crashreport");
  ScopedEnvironment profile("UserProfile", folder.Path());
  TCrashModuleOptions options(folder.File("setup.exe"), false);
  options.SetLogLocation(folder.File("no") + PathDelimiter() + "such" + PathDelimiter() + "folder");
  const std::string d(1, PathDelimiter());
  const std::string fallback = folder.Path() + d + "CrashLog" + d + "setup" + d + "setup.clf";
  EXPECT_EQ(LogFileName(options, "PC", false), fallback);
  EXPECT_TRUE(DirectoryExists(folder.Path() + d + "CrashLog" + d + "setup"));
  // For reading, a log that exists nowhere is not usable anywhere either:
  // the planned name is kept.
  EXPECT_EQ(LogFileName(options, "PC", true), PlannedLogFileName(options, "PC"));
}

#if !defined(_WIN32)
// A log is saved as a new file beside it: a log that can be written in a
// folder that refuses new files cannot be saved there, so the profile's
// folder serves. The folder refuses only a process without the superuser's
// rights: the check runs in a child that gives them up.
TEST(LogFileNameTest, WritableLogInAFolderThatRefusesNewFilesFallsBackToTheProfile) {
  hv::testing::ScratchFolder folder("crashreport");
  const std::string locked = folder.File("locked"), profile = folder.File("profile");
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(profile.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(profile.c_str(), 0777), 0);  // whatever the umask
  const std::string log = locked + "/setup.clf";
  std::ofstream(log) << "stored reports";
  ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  ScopedEnvironment user_profile("UserProfile", profile);
  TCrashModuleOptions options(locked + "/setup.exe", false);
  const std::string fallback = profile + "/CrashLog/setup/setup.clf";
  const auto name_without_privileges = [&] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::exit(3);
    const std::string name = LogFileName(options, "PC", false);
    std::fprintf(stderr, "%s\n", name.c_str());
    std::exit(name == fallback ? 0 : 1);
  };
  EXPECT_EXIT(name_without_privileges(), ::testing::ExitedWithCode(0), "");
  std::ifstream kept(log);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "stored reports");
  ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);  // for the scratch folder's removal
}
#endif

}  // namespace
}  // namespace hv
