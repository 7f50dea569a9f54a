/*
 * Reads the live system and program facts on Windows, one helper per group of facts. Most helpers
 * leave their fields at the SystemFacts defaults, or empty, when a system call fails.
 * ReadSystemFacts fills memory, disk, uptime, processor, display, version, language, adapters and
 * UTC offset in one pass. ReadApplicationFacts takes the executable path, its version resource
 * strings, the command-line arguments and whether the image is a windowed program.
 */
#include "crashreport/report/system_facts.h"

#include <windows.h>

#include <iphlpapi.h>
#include <stdlib.h>

#include <vector>

#include "crashreport/callstack/win32/version_resource.h"
#include "platform/registry.h"
#include "platform/windows/gdi_object.h"
#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  // On success size comes back as the name's length without the terminator, so it bounds the copy;
  // a failure gives an empty name.
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

std::string UserName() {
  char name[256 + 1] = {};
  DWORD size = sizeof name;
  // Here the name is taken up to its first NUL instead of by size.
  return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

std::string MainExecutablePath() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    // A result equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call repeats; 0 means failure and gives an empty path.
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::string(path.data(), length);
    path.resize(path.size() * 2);
  }
}

void ReadDisk(SystemFacts& facts) {
  const std::string program = MainExecutablePath();
  // Only a path that starts with a drive letter, such as "D:\app\x.exe", gives a root ("D:\"); any
  // other path leaves both disk values unknown.
  if (program.size() < 3 || program[1] != ':') return;
  const std::string root = program.substr(0, 3);
  ULARGE_INTEGER available{}, total{}, free_total{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &available, &total, &free_total)) return;
  facts.TotalDisk = total.QuadPart;
  // The free space stored is what the calling user may use, not the drive's total free bytes.
  facts.FreeDisk = available.QuadPart;
}

std::string ProcessorValue(const char* name) {
  try {
    // A missing key or value gives an empty text through value_or.
    return ReadRegistryText(RegistryRoot::kLocalMachine,
                            "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", name,
                            KeyOpening::kExisting)
        .value_or(std::string());
  } catch (const ERegistryException&) {
    return {};  // a value of another type names no processor
  }
}

void ReadDisplay(SystemFacts& facts) {
  const win32::WindowDC screen = win32::WindowDC::Screen();
  // Without a screen device context the three display values stay 0.
  if (!screen) return;
  facts.ScreenWidth = GetDeviceCaps(screen.get(), HORZRES);
  facts.ScreenHeight = GetDeviceCaps(screen.get(), VERTRES);
  facts.BitsPerPixel = GetDeviceCaps(screen.get(), BITSPIXEL);
}

void ReadVersion(SystemFacts& facts) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // On failure PlatformId keeps its default of 2 and the version numbers stay 0.
  if (!GetVersionExA(&info)) return;
  facts.PlatformId = static_cast<int>(info.dwPlatformId);
  facts.MajorVersion = static_cast<int>(info.dwMajorVersion);
  facts.MinorVersion = static_cast<int>(info.dwMinorVersion);
  facts.BuildNumber = info.dwBuildNumber;
  facts.ServicePack = info.szCSDVersion;
}

// EnumSystemLocalesA gives its callback no context: the search state lives
// here for the one enumeration of the calling thread.
struct LanguageSearch {
  LANGID language = 0;
  std::string name;
};
thread_local LanguageSearch* current_language_search = nullptr;

BOOL CALLBACK LocaleFound(LPSTR locale_text) {
  // Points to DefaultLanguageName's search, which sets the pointer just before the enumeration and
  // clears it just after.
  LanguageSearch& search = *current_language_search;
  // Locale identifiers arrive as hexadecimal text.
  const auto locale = static_cast<LCID>(strtoul(locale_text, nullptr, 16));
  if (LANGIDFROMLCID(locale) != search.language) return TRUE;
  char abbreviation[16] = {};
  // The returned count includes the terminator, so 1 or less means no abbreviation; such a locale
  // is skipped and the enumeration goes on.
  if (GetLocaleInfoA(locale, LOCALE_SABBREVLANGNAME, abbreviation, sizeof abbreviation) <= 1)
    return TRUE;
  char name[128] = {};
  if (GetLocaleInfoA(locale, LOCALE_SENGLANGUAGE, name, sizeof name) > 0) search.name = name;
  // Returning FALSE ends the enumeration at the first matching locale with an abbreviation, even
  // when its English name could not be read.
  return FALSE;
}

std::string DefaultLanguageName() {
  LanguageSearch search{GetSystemDefaultLangID(), {}};
  current_language_search = &search;
  EnumSystemLocalesA(LocaleFound, LCID_INSTALLED);
  current_language_search = nullptr;
  return search.name;
}

// The adapter library is optional: it is looked up at run time, and without
// it the network items stay empty.
std::optional<std::vector<NetworkAdapterFacts>> ReadAdapters() {
  win32::ScopedModule library(LoadLibraryA("iphlpapi.dll"));
  if (!library) return std::nullopt;
  const auto get_adapters =
      win32::GetFunction<decltype(&::GetAdaptersInfo)>(library.get(), "GetAdaptersInfo");
  const auto get_per_adapter =
      win32::GetFunction<decltype(&::GetPerAdapterInfo)>(library.get(), "GetPerAdapterInfo");
  // Gives nullopt when the library or GetAdaptersInfo is missing; without GetPerAdapterInfo the
  // adapters are still listed, but without DNS servers.
  if (get_adapters == nullptr) return std::nullopt;

  std::vector<NetworkAdapterFacts> adapters;
  ULONG size = 0;
  // The first call, with no buffer, only asks for the size needed; any other answer, or a size of
  // 0, gives an empty list rather than nullopt.
  if (get_adapters(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return adapters;
  std::vector<unsigned char> buffer(size);
  auto* first = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
  if (get_adapters(first, &size) != ERROR_SUCCESS) return adapters;
  // Only the first address, mask and gateway in each adapter's lists are taken.
  for (auto* adapter = first; adapter != nullptr; adapter = adapter->Next) {
    NetworkAdapterFacts facts;
    facts.IpAddress = adapter->IpAddressList.IpAddress.String;
    facts.Mask = adapter->IpAddressList.IpMask.String;
    facts.Gateway = adapter->GatewayList.IpAddress.String;
    facts.Dhcp = adapter->DhcpEnabled != 0;
    ULONG dns_size = 0;
    if (get_per_adapter != nullptr &&
        get_per_adapter(adapter->Index, nullptr, &dns_size) == ERROR_BUFFER_OVERFLOW &&
        dns_size > 0) {
      std::vector<unsigned char> dns_buffer(dns_size);
      auto* per_adapter = reinterpret_cast<PIP_PER_ADAPTER_INFO>(dns_buffer.data());
      if (get_per_adapter(adapter->Index, per_adapter, &dns_size) == ERROR_SUCCESS) {
        // The first DNS entry sits inside the per-adapter block itself and the others follow
        // through Next; entries with empty text are skipped.
        for (auto* server = &per_adapter->DnsServerList; server != nullptr; server = server->Next) {
          if (server->IpAddress.String[0] != '\0')
            facts.DnsServers.emplace_back(server->IpAddress.String);
        }
      }
    }
    adapters.push_back(std::move(facts));
  }
  return adapters;
}

std::int64_t FileTimeMinutes(const SYSTEMTIME& time) {
  FILETIME file_time{};
  SystemTimeToFileTime(&time, &file_time);
  // A FILETIME counts 100-nanosecond ticks, so dividing by 600000000 ticks per minute truncates to
  // whole minutes.
  const auto ticks = (std::int64_t{file_time.dwHighDateTime} << 32) | file_time.dwLowDateTime;
  return ticks / (10'000'000LL * 60);
}

int UtcOffsetMinutes() {
  SYSTEMTIME local{}, utc{};
  GetLocalTime(&local);
  GetSystemTime(&utc);
  // Local 10:30 against UTC 09:30 gives 60.
  return static_cast<int>(FileTimeMinutes(local) - FileTimeMinutes(utc));
}

bool IsWindowedProgram() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // e_lfanew is the offset of the NT headers from the main executable's image base.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // A GUI subsystem counts as windowed; a console subsystem gives false.
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

}  // namespace

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  facts.ComputerName = ComputerName();
  facts.UserName = UserName();
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (GlobalMemoryStatusEx(&memory)) {
    facts.TotalMemory = memory.ullTotalPhys;
    facts.FreeMemory = memory.ullAvailPhys;
  }
  ReadDisk(facts);
  facts.UpTimeMs = GetTickCount64();
  facts.ProcessorNameString = ProcessorValue("ProcessorNameString");
  facts.VendorIdentifier = ProcessorValue("VendorIdentifier");
  facts.Identifier = ProcessorValue("Identifier");
  ReadDisplay(facts);
  ReadVersion(facts);
  facts.LanguageName = DefaultLanguageName();
  facts.Adapters = ReadAdapters();
  facts.UtcOffsetMinutes = UtcOffsetMinutes();
  return facts;
}

ApplicationFacts ReadApplicationFacts() {
  ApplicationFacts facts;
  facts.FileName = MainExecutablePath();
  VersionFacts version = ReadVersionResource(facts.FileName);
  facts.Description = std::move(version.Description);
  facts.Version = std::move(version.Version);
  // Index 0 is the program itself and is skipped, so Parameters holds only the arguments.
  for (int i = 1; i < __argc; ++i) facts.Parameters.emplace_back(__argv[i]);
  facts.Windowed = IsWindowedProgram();
  return facts;
}

}  // namespace hv
