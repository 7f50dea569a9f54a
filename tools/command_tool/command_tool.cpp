/*
 * Runs the command named by the first argument and returns its result as the exit code. The help
 * words print the usage and help to standard output with 0. A missing or unknown command becomes a
 * UsageError. Any exception a command throws is reported on standard error and ends as
 * kToolFailure.
 */
#include "tools/command_tool/command_tool.h"

#include <cstdio>

namespace hv::tools {

int RunCommandTool(const ToolTexts& texts, int argc, char** argv,
                   std::initializer_list<ToolCommand> commands) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  try {
    if (all.empty()) throw UsageError("no command");
    const std::string& command = all[0];
    if (command == "--help" || command == "-h" || command == "help") {
      std::printf("%s%s", texts.usage, texts.help);
      return 0;
    }
    const std::vector<std::string> args(all.begin() + 1, all.end());
    // The first command with a matching name runs, and its return value is passed through
    // unchanged, so a command can report failure with 1 without throwing.
    for (const ToolCommand& known : commands)
      if (command == known.name) return known.run(args);
    throw UsageError("unknown command \"" + command + "\"");
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s\n%s", texts.name, error.what(), texts.usage);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", texts.name, error.what());
  }
  return kToolFailure;
}

}  // namespace hv::tools
