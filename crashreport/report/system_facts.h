#pragma once
// Facts about the computer and the program that a report writes, read from
// the system at report time. The report text is built from these values
// only, so it can be built and checked anywhere with fixed facts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hv {

struct NetworkAdapterFacts {
  std::string IpAddress;  // dotted quads as the system gives them; empty when none
  std::string Mask;
  std::string Gateway;
  std::vector<std::string> DnsServers;
  bool Dhcp = false;
};

struct SystemFacts {
  std::string ComputerName;
  std::string UserName;
  std::uint64_t TotalMemory = 0;  // bytes of physical memory
  std::uint64_t FreeMemory = 0;
  std::optional<std::uint64_t> TotalDisk;  // bytes, drive of the program
  std::optional<std::uint64_t> FreeDisk;   // bytes available to the user
  std::uint64_t UpTimeMs = 0;
  // Registry values of the first processor.
  std::string ProcessorNameString;
  std::string VendorIdentifier;
  std::string Identifier;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  int BitsPerPixel = 0;
  // Version of the system: 1 for the 9x platforms, 2 for NT.
  int PlatformId = 2;
  int MajorVersion = 0;
  int MinorVersion = 0;
  std::uint32_t BuildNumber = 0;
  std::string ServicePack;
  std::string LanguageName;  // English name of the default language
  // Without the system's adapter library the network items stay empty.
  std::optional<std::vector<NetworkAdapterFacts>> Adapters;
  // Local time minus UTC, in minutes.
  int UtcOffsetMinutes = 0;
};

// Facts about the running program's main executable.
struct ApplicationFacts {
  std::string FileName;     // full path
  std::string Description;  // version resource, first translation
  std::string Version;      // "1.2.3.4"; empty when none or 0.0.0.0
  std::vector<std::string> Parameters;
  bool Windowed = true;  // false for console programs
};

SystemFacts ReadSystemFacts();
ApplicationFacts ReadApplicationFacts();

}  // namespace hv
