/*
 * ClientConfigText builds the four CR LF lines of the client configuration: the server as typed,
 * the installation folder with ravel.ib, SERVEUR= and DATABASE=. For a workstation the last two
 * take the typed server and database, trimmed. For a server both name the computer and the local
 * database, and the typed fields are ignored.
 */
#include "installer/client_config.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

struct ConfigCase {
  const char* why;
  ClientConfigSettings settings;
  std::string expected;
};

TEST(ClientConfigTest, FourLinesByInstallationKind) {
  const ConfigCase cases[] = {
      {"workstation: blanks stay in line 1 only",
       {true, "  SRV01  ", "d:\\helvin\\ravel.ib", "POSTE7", "C:\\Helvin"},
       "  SRV01  \r\nC:\\Helvin\\ravel.ib\r\nSERVEUR=SRV01\r\nDATABASE=d:\\helvin\\ravel.ib\r\n"},
      {"workstation: empty fields",
       {true, "", "", "POSTE7", "C:\\Helvin"},
       "\r\nC:\\Helvin\\ravel.ib\r\nSERVEUR=\r\nDATABASE=\r\n"},
      {"workstation: the database path is trimmed, tabs included",
       {true, "SRV", "\t d:\\db\\ravel.ib \r", "X", "D:\\Apps\\Helvin"},
       "SRV\r\nD:\\Apps\\Helvin\\ravel.ib\r\nSERVEUR=SRV\r\nDATABASE=d:\\db\\ravel.ib\r\n"},
      {"server: the computer and the local database, typed fields ignored",
       {false, "  SRV01  ", "d:\\helvin\\ravel.ib", "SRV01", "C:\\Helvin"},
       "SRV01\r\nC:\\Helvin\\ravel.ib\r\nSERVEUR=SRV01\r\nDATABASE=C:\\Helvin\\ravel.ib\r\n"},
      {"accented folder names are written in the ANSI code page",
       {true, "SRV", "e:\\données\\ravel.ib", "X", "C:\\Logiciels médicaux\\Helvin"},
       "SRV\r\nC:\\Logiciels m\xE9"
       "dicaux\\Helvin\\ravel.ib\r\nSERVEUR=SRV\r\nDATABASE=e:\\donn\xE9"
       "es\\ravel.ib\r\n"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case's reason to any failure of the comparison below.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ClientConfigText(c.settings), c.expected);
  }
}

}  // namespace
}  // namespace hv
