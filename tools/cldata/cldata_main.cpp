// cldata: writes the crash reporter's build-time data into a Windows program.
//
//   cldata --image LINKED --output SHIPPED --options FILE --password PASSWORD
//          [--hook NUMBER=ROUTINE]... [--secrets SECRETS_FILE] [--upload-url URL]
//
// LINKED is the program as the linker wrote it, with its symbol table, DWARF
// line tables and debugging information; SHIPPED is the same program
// stripped. The tool reads the routines, lines and inlined calls of LINKED,
// the settings of FILE, and appends the block (build date, hook table,
// stored options, symbol table with its names enciphered under PASSWORD) to
// SHIPPED, replacing a block appended before.
// Every ROUTINE asked for must be in LINKED. SHIPPED must not be signed yet:
// the signature is made after the block is in place.
// The build date is the time of the run, or SOURCE_DATE_EPOCH when set.
// The passwords of delivery (MailServerPassword, UploadPassword) come only
// from SECRETS_FILE ("Name=Value" lines the build writes from its settings):
// FILE may not name them. URL, the build's upload address, turns the upload
// on over its scheme and port (crashreport/delivery/upload_address.h),
// whatever FILE says about the upload.
//
// Errors are told on standard error with exit code 2; SHIPPED is then left
// as it was.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/exception.h"
#include "crashreport/callstack/build_time_data.h"
#include "crashreport/callstack/name_cipher.h"
#include "crashreport/delivery/upload_address.h"
#include "crashreport/options/options_file.h"
#include "crashreport/options/options_storage.h"
#include "tools/cldata/dwarf_inlines.h"
#include "tools/cldata/dwarf_lines.h"
#include "tools/cldata/pe_image.h"
#include "tools/cldata/symbol_collection.h"

namespace {

class UsageError : public hv::Exception {
 public:
  using Exception::Exception;
};

const char* const kUsage =
    "usage: cldata --image LINKED --output SHIPPED --options FILE --password PASSWORD\n"
    "              [--hook NUMBER=ROUTINE]... [--secrets SECRETS_FILE] [--upload-url URL]\n";

struct Arguments {
  std::string Image;
  std::string Output;
  std::string Options;
  std::string Password;
  bool HasPassword = false;
  std::vector<std::pair<int, std::string>> Hooks;
  std::string SecretsFile;
  std::string UploadUrl;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") throw UsageError("");
    if (i + 1 >= argc) throw UsageError(flag + " needs a value");
    const std::string value = argv[++i];
    if (flag == "--image") {
      arguments.Image = value;
    } else if (flag == "--output") {
      arguments.Output = value;
    } else if (flag == "--options") {
      arguments.Options = value;
    } else if (flag == "--password") {
      arguments.Password = value;
      arguments.HasPassword = true;
    } else if (flag == "--hook") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) throw UsageError("--hook takes NUMBER=ROUTINE");
      arguments.Hooks.emplace_back(std::stoi(value.substr(0, equals)), value.substr(equals + 1));
    } else if (flag == "--secrets") {
      arguments.SecretsFile = value;
    } else if (flag == "--upload-url") {
      arguments.UploadUrl = value;
    } else {
      throw UsageError("unknown argument " + flag);
    }
  }
  if (arguments.Image.empty() || arguments.Output.empty() || arguments.Options.empty() ||
      !arguments.HasPassword) {
    throw UsageError("--image, --output, --options and --password are needed");
  }
  return arguments;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw hv::Exception("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data) {
  const std::string temporary = path + ".cldata";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!file.flush()) throw hv::Exception("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    throw hv::Exception("cannot replace " + path);
}

hv::DateTime BuildDate() {
  std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) seconds = std::stoll(epoch);
  return hv::DaysToDateTime(static_cast<double>(seconds) / 86400.0 + 25569.0);
}

// Routines are matched by their name in the table's form. Parts of a
// routine that the compiler moved out (".cold", ".part.0" and the like)
// carry the same name and may come first: they are never the entry.
std::vector<hv::HookTableEntry> HookTable(const Arguments& arguments,
                                          const std::vector<cldata::RoutineSymbol>& routines,
                                          std::uint16_t machine) {
  std::vector<hv::HookTableEntry> hooks;
  for (const auto& hook : arguments.Hooks) {
    const int number = hook.first;
    const std::string& name = hook.second;
    const auto found = std::find_if(routines.begin(), routines.end(),
                                    [&name, machine](const cldata::RoutineSymbol& r) {
                                      return r.Name.find('.') == std::string::npos &&
                                             cldata::StoredRoutineName(r.Name, machine) == name;
                                    });
    // A program whose routine is missing (never linked, or only inlined
    // copies left) would keep the failures it handles from every report.
    if (found == routines.end())
      throw hv::Exception(arguments.Image + " has no routine " + name + " to hook");
    if (number < 0 || number > 255 || found->Start < hv::kHookOffsetBase)
      throw UsageError("bad hook " + name);
    hooks.push_back({static_cast<std::uint8_t>(number), found->Start - hv::kHookOffsetBase, 0});
  }
  return hooks;
}

std::string_view SectionData(const cldata::PeImage& image, const char* name) {
  const cldata::Section* section = image.FindSection(name);
  return section == nullptr ? std::string_view() : section->Data;
}

// The "Name=Value" lines of the secrets file; none without one.
std::vector<std::pair<std::string, std::string>> Secrets(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> secrets;
  if (file.empty()) return secrets;
  std::istringstream lines(ReadFile(file));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    secrets.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return secrets;
}

int Run(const Arguments& arguments) {
  const cldata::PeImage image(ReadFile(arguments.Image));
  std::vector<cldata::RoutineSymbol> routines = cldata::CollectRoutines(image);
  if (routines.empty())
    throw hv::Exception(arguments.Image + " has no symbol table: give the unstripped link");
  const std::vector<hv::HookTableEntry> hooks = HookTable(arguments, routines, image.Machine());
  for (cldata::RoutineSymbol& routine : routines) {
    routine.Name = cldata::StoredRoutineName(routine.Name, image.Machine());
  }
  cldata::DwarfSections dwarf;
  dwarf.Line = SectionData(image, ".debug_line");
  dwarf.LineStr = SectionData(image, ".debug_line_str");
  dwarf.Str = SectionData(image, ".debug_str");
  dwarf.Info = SectionData(image, ".debug_info");
  dwarf.Abbrev = SectionData(image, ".debug_abbrev");
  dwarf.StrOffsets = SectionData(image, ".debug_str_offsets");
  dwarf.Addr = SectionData(image, ".debug_addr");
  dwarf.Ranges = SectionData(image, ".debug_ranges");
  dwarf.RngLists = SectionData(image, ".debug_rnglists");
  const hv::SymbolTable table = cldata::MakeSymbolTable(
      routines, cldata::ReadLineRows(dwarf), cldata::ReadInlinedRanges(dwarf), image.ImageBase());

  const hv::NameCipher cipher(arguments.Password);
  hv::BuildTimeData data;
  data.BuildDate = BuildDate();
  data.Hooks = hooks;
  hv::CrashOptionValues options =
      hv::ParseBuildOptions(ReadFile(arguments.Options), Secrets(arguments.SecretsFile));
  hv::ApplyUploadAddress(options, arguments.UploadUrl);
  data.StoredOptions = hv::StoreCrashOptions(options);
  data.CheckValue = cipher.CheckValue(hv::kBuildTimeDataMarker);
  data.SymbolTable = hv::EncodeSymbolTable(table, cipher);
  const std::string block = hv::WriteBuildTimeData(data);

  std::string shipped = ReadFile(arguments.Output);
  const std::string_view whole(shipped);
  if (hv::EndOfModuleData(whole.substr(0, hv::kImageHeadersBytes), shipped.size()) !=
      shipped.size()) {
    // Appending would break the signature, and the block would not be where
    // a signed file's reader looks for it.
    throw hv::Exception(arguments.Output + " is signed: write the build-time data before signing");
  }
  const std::size_t tail = std::min(shipped.size(), hv::kAppendedTailBytes);
  if (const auto earlier =
          hv::FindAppendedBuildTimeData(whole.substr(shipped.size() - tail), shipped.size())) {
    shipped.resize(static_cast<std::size_t>(earlier->Offset));
  }
  WriteFile(arguments.Output, shipped + hv::AppendedBuildTimeData(block));

  std::size_t line_count = 0;
  std::size_t inline_count = 0;
  for (const hv::SymbolUnit& unit : table.Units) {
    line_count += unit.Lines.size();
    inline_count += unit.Inlines.size();
  }
  std::printf(
      "cldata: %s: %zu units, %zu routines, %zu lines, %zu inlined ranges, %zu bytes of "
      "build-time data\n",
      arguments.Output.c_str(), table.Units.size(), routines.size(), line_count, inline_count,
      block.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseArguments(argc, argv));
  } catch (const UsageError& error) {
    if (!error.Message().empty()) std::fprintf(stderr, "cldata: %s\n", error.what());
    std::fputs(kUsage, error.Message().empty() ? stdout : stderr);
    return error.Message().empty() ? 0 : 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cldata: %s\n", error.what());
    return 2;
  }
}
