// arcunzip [-P PASSWORD] [--restore-path] [--create-dirs] [--mask MASK]
//          [--events] ARCHIVE BASEDIR
// Extracts ARCHIVE the way the installer does (no extract options unless
// asked), printing each member failure as "fail NAME CLASS CODE".
#include <cstdio>
#include <exception>
#include <string>

#include "base/exception.h"
#include "transfer/zip/arc_unzipper.h"

namespace {

struct Arguments {
  std::string password;
  TArcExtractOptions options = 0;
  std::string mask = "*.*";
  bool events = false;
  std::string archive;
  std::string base_directory;
};

constexpr char kUsage[] =
    "usage: arcunzip [-P PASSWORD] [--restore-path] [--create-dirs] [--mask MASK] [--events] "
    "ARCHIVE BASEDIR\n";

constexpr char kHelp[] =
    "\n"
    "Extracts the members of ARCHIVE that match MASK into BASEDIR with the\n"
    "installer's ZIP extractor, exactly as the installer does (by default: bare\n"
    "names, straight into BASEDIR, no folders created).\n"
    "\n"
    "  -P PASSWORD      password of encrypted members\n"
    "  --restore-path   keep the members' stored folders (names that would leave\n"
    "                   BASEDIR are refused)\n"
    "  --create-dirs    create missing folders below BASEDIR\n"
    "  --mask MASK      which members, by name (default *.*)\n"
    "  --events         print every archive and member progress step\n"
    "\n"
    "A member that cannot be extracted prints: fail NAME CLASS CODE. An archive\n"
    "that cannot be opened prints its error on standard error and exits 1 (2 for\n"
    "a usage error). Names print with control bytes and bytes 0x7F to 0x9F as\n"
    "\\xNN and the backslash as \\\\.\n";

// Member names come from the archive: printed as they are, control bytes and
// escape sequences would reach the terminal. Control bytes, DEL and the C1
// range (0x80 to 0x9F, which 8-bit terminals and the UTF-8 encoding of
// U+0080 to U+009F read as controls) print as \xNN, the backslash as \\.
std::string Printable(const std::string& name) {
  std::string printable;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      printable += "\\\\";
    } else if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool Parse(int argc, char** argv, Arguments& arguments) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-P" && i + 1 < argc) {
      arguments.password = argv[++i];
    } else if (arg == "--restore-path") {
      arguments.options |= eoRestorePath;
    } else if (arg == "--create-dirs") {
      arguments.options |= eoCreateDirs;
    } else if (arg == "--mask" && i + 1 < argc) {
      arguments.mask = argv[++i];
    } else if (arg == "--events") {
      arguments.events = true;
    } else if (positional == 0) {
      arguments.archive = arg;
      ++positional;
    } else if (positional == 1) {
      arguments.base_directory = arg;
      ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

void Run(const Arguments& arguments) {
  TArcUnZipper unzipper;
  unzipper.SetExtractOptions(arguments.options);
  unzipper.SetPassword(arguments.password);
  unzipper.OnProcessItemFailure = [](TArcUnZipper&, TArcZipItem& item, TArcProcessType,
                                     TArcErrorClass error_class, int error_code) {
    std::printf("fail %s %s %d\n", Printable(item.FileName()).c_str(), ErrorClassName(error_class),
                error_code);
  };
  if (arguments.events) {
    unzipper.OnArchiveProgress = [](TArcUnZipper&, std::uint8_t progress, bool&) {
      std::printf("archive %u\n", static_cast<unsigned>(progress));
    };
    unzipper.OnArchiveItemProgress = [](TArcUnZipper&, TArcZipItem& item, std::uint8_t progress,
                                        bool&) {
      std::printf("item %s %u\n", Printable(item.FileName()).c_str(),
                  static_cast<unsigned>(progress));
    };
  }
  unzipper.SetFileName(arguments.archive);
  unzipper.SetBaseDirectory(arguments.base_directory);
  unzipper.ExtractByMask(arguments.mask);
  unzipper.ReleaseArchive();
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  Arguments arguments;
  if (!Parse(argc, argv, arguments)) return Usage();
  try {
    Run(arguments);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", hv::ExceptionClassName(error), error.what());
    return 1;
  }
  return 0;
}
