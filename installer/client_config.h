#pragma once
// The client configuration file "ravel.ini" that tells the installed program
// where its database lives: four lines, no section header.
#include <array>
#include <string>

namespace hv {

struct ClientConfigSettings {
  bool workstation = true;    // the "station de travail" box; false: a server
  std::string server_text;    // the server field, as typed
  std::string database_text;  // the database path field, as typed
  std::string computer_name;  // this computer's name, upper case
  std::string install_dir;    // the installation folder, no trailing backslash
};

// Line 1 carries the server and line 2 the local database path positionally,
// lines 3 and 4 the same facts as keyed entries. Only line 1 keeps the blanks
// typed around the server name.
std::array<std::string, 4> ClientConfigLines(const ClientConfigSettings& settings);

// The file's bytes: the four lines, each ending with CR LF.
std::string ClientConfigText(const ClientConfigSettings& settings);

// Writes install_dir + "\ravel.ini", replacing it whole; EFCreateError or
// EWriteError when it cannot be written.
void WriteClientConfig(const ClientConfigSettings& settings);

}  // namespace hv
