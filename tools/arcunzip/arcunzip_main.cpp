// arcunzip [-P PASSWORD] [--restore-path] [--create-dirs] [--mask MASK]
//          [--events] ARCHIVE BASEDIR
// Extracts ARCHIVE the way the installer does (no extract options unless
// asked), printing each member failure as "fail NAME CLASS CODE".
#include <cstdio>
#include <exception>
#include <string>

#include "base/exception.h"
#include "tools/arcunzip/printable_name.h"
#include "transfer/zip/arc_unzipper.h"

namespace {

// Defaults match the installer: no password, no extract options, every member, and no progress
// output.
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
    "a usage error). Names print with their control bytes as \\xNN and the\n"
    "backslash as \\\\.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Checked before parsing, so -h or --help anywhere prints the help and exits 0, even among
// arguments Parse would reject.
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
    // When -P or --mask is the last argument, it has no value and falls through to be taken as
    // ARCHIVE or BASEDIR.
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
  // Both ARCHIVE and BASEDIR are required; with fewer, the call is a usage error.
  return positional == 2;
}

void Run(const Arguments& arguments) {
  TArcUnZipper unzipper;
  unzipper.SetExtractOptions(arguments.options);
  unzipper.SetPassword(arguments.password);
  // Failures go to standard output as one line each, with the name made printable and the class
  // given by name.
  unzipper.OnProcessItemFailure = [](TArcUnZipper&, TArcZipItem& item, TArcProcessType,
                                     TArcErrorClass error_class, int error_code) {
    std::printf("fail %s %s %d\n", PrintableName(item.FileName()).c_str(),
                ErrorClassName(error_class), error_code);
  };
  // Progress lines are printed only with --events; the handlers never set abort.
  if (arguments.events) {
    unzipper.OnArchiveProgress = [](TArcUnZipper&, std::uint8_t progress, bool&) {
      std::printf("archive %u\n", static_cast<unsigned>(progress));
    };
    unzipper.OnArchiveItemProgress = [](TArcUnZipper&, TArcZipItem& item, std::uint8_t progress,
                                        bool&) {
      std::printf("item %s %u\n", PrintableName(item.FileName()).c_str(),
                  static_cast<unsigned>(progress));
    };
  }
  // Options, password and handlers are all set before the archive is opened, so they apply to
  // everything the run reports.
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
    // Standard output is flushed first, so failure lines already printed come before the error
    // message when both streams go to the same place.
    std::fflush(stdout);
    // An exception from Run ends the program with 1, printing the exception's class name and
    // message.
    std::fprintf(stderr, "%s: %s\n", hv::ExceptionClassName(error), error.what());
    return 1;
  }
  return 0;
}
