/*
 * Gathers machine and program facts on POSIX systems from the host name, the environment, sysinfo,
 * statvfs, /proc and local time. Each source is read on its own, and a failing call leaves its
 * fields at their defaults.
 */
#include "crashreport/report/system_facts.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "base/ansi_string.h"

namespace hv {
namespace {

std::string ProgramPath() {
  char path[PATH_MAX] = {};
  // readlink does not add a terminator, so the returned length bounds the copy; an error gives an
  // empty path.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The processor's marketing name, as the kernel reports it.
std::string ProcessorName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (StartsWith(line, "model name")) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return Trim(line.substr(colon + 1));
    }
  }
  return {};
}

}  // namespace

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) facts.ComputerName = UpperCase(host).substr(0, 15);
  if (const char* user = std::getenv("USER")) facts.UserName = user;
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    // sysinfo counts memory in units of mem_unit bytes, so the product is in bytes.
    facts.TotalMemory = std::uint64_t{info.totalram} * info.mem_unit;
    facts.FreeMemory = std::uint64_t{info.freeram} * info.mem_unit;
    facts.UpTimeMs = static_cast<std::uint64_t>(info.uptime) * 1000;
  }
  struct statvfs disk {};
  const std::string program = ProgramPath();
  // The folder keeps its trailing '/'. For an empty path, find_last_of returns npos, npos + 1
  // wraps to 0, and the disk figures stay zero.
  const std::string folder = program.substr(0, program.find_last_of('/') + 1);
  if (!folder.empty() && statvfs(folder.c_str(), &disk) == 0) {
    facts.TotalDisk = std::uint64_t{disk.f_blocks} * disk.f_frsize;
    facts.FreeDisk = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  }
  facts.ProcessorNameString = ProcessorName();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so 3600 gives 60 minutes.
  facts.UtcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return facts;
}

ApplicationFacts ReadApplicationFacts() {
  ApplicationFacts facts;
  facts.FileName = ProgramPath();
  // With Windowed false, the report never writes the active-control items.
  facts.Windowed = false;
  return facts;
}

}  // namespace hv
