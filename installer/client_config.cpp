/*
 * Builds the four lines of ravel.ini from the installer settings, ends each with CR LF, and writes
 * the result into the installation folder; only the last step touches the disk.
 */
#include "installer/client_config.h"

#include "base/ansi_string.h"
#include "platform/file_stream.h"

namespace hv {

std::array<std::string, 4> ClientConfigLines(const ClientConfigSettings& settings) {
  const std::string local_database = settings.install_dir + "\\ravel.ib";
  if (settings.workstation) {
    return {settings.server_text, local_database, "SERVEUR=" + Trim(settings.server_text),
            "DATABASE=" + Trim(settings.database_text)};
  }
  // A server ignores both typed fields: its own computer name and the local ravel.ib path fill all
  // four lines, untrimmed.
  return {settings.computer_name, local_database, "SERVEUR=" + settings.computer_name,
          "DATABASE=" + local_database};
}

std::string ClientConfigText(const ClientConfigSettings& settings) {
  std::string text;
  for (const auto& line : ClientConfigLines(settings)) text += line + "\r\n";
  return text;
}

void WriteClientConfig(const ClientConfigSettings& settings) {
  const std::string text = ClientConfigText(settings);
  FileStream file(settings.install_dir + "\\ravel.ini", FileStream::Mode::kCreate);
  file.WriteBuffer(text.data(), text.size());
}

}  // namespace hv
