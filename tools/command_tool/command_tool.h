#pragma once
// The main of a tool that takes a command word and its arguments
// ("clogtool count LOG", "distsign sign KEYFILE DIR"): --help prints the
// usage and the help with exit code 0; a usage error prints its reason and
// the usage, any other failure its message, both on standard error with
// exit code 2. A command returns the tool's exit code itself.
#include <initializer_list>
#include <string>
#include <vector>

#include "base/exception.h"

namespace hv::tools {

constexpr int kToolFailure = 2;

// Wrong arguments: the usage is printed after the reason.
HV_DECLARE_EXCEPTION(UsageError, Exception);

struct ToolCommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

struct ToolTexts {
  const char* name;   // prefixes every message
  const char* usage;  // ends with a line break
  const char* help;   // printed after the usage by --help
};

int RunCommandTool(const ToolTexts& texts, int argc, char** argv,
                   std::initializer_list<ToolCommand> commands);

}  // namespace hv::tools
