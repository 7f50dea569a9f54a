/*
 * Checks the network exception classes. Each one, thrown directly or through TNetStack::Raise,
 * must report its class name through hv::ExceptionClassName and an exact message. The socket error
 * table must give the listed text for each code, and the protocol exception must keep its status
 * code and body. Messages are compared byte for byte, so any change of a letter, blank or full
 * stop fails.
 */
#include "transfer/http/net_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "transfer/http/net_stack.h"

namespace {

// Every fixed message, written with the bytes of the ANSI code page so the
// test does not depend on how its own literals are encoded.
struct FixedCase {
  // Throws the case's exception; the catch below takes ENetException, so a listed class not
  // derived from it escapes the loop and fails the whole test.
  std::function<void()> raise;
  const char* class_name;
  const char* message;
};

const FixedCase kFixedCases[] = {
    {[] { throw ENetConnectTimeout(); }, "ENetConnectTimeout", "D\xE9lai de connexion."},
    {[] { throw ENetConnectionClosed(); }, "ENetConnectionClosed",
     "La connexion s'est termin\xE9"
     "e proprement."},
    {[] { throw ENetReadTimeout(); }, "ENetReadTimeout", "D\xE9lai de lecture"},
    {[] { throw ENetNotConnected(); }, "ENetNotConnected", "Non connect\xE9"},
    {[] { throw ENetAlreadyConnected(); }, "ENetAlreadyConnected", "D\xE9j\xE0 connect\xE9."},
    {[] { throw ENetInvalidSocket(); }, "ENetInvalidSocket", "Impossible d'allouer le socket."},
    {[] { throw ENetCouldNotBindSocket(); }, "ENetCouldNotBindSocket",
     "Impossible d'\xE9tablir une liaison avec le socket. L'adresse et le port sont d\xE9j\xE0 "
     "utilis\xE9s."},
    {[] { throw ENetStackInitializationFailed(); }, "ENetStackInitializationFailed",
     "Erreur d'initialisation Winsock."},
    {[] { throw ENetLineTooLong(); }, "ENetLineTooLong",
     "Longueur de ligne maximum d\xE9pass\xE9"
     "e."},
    {[] { throw ENetChannelInvalid(); }, "ENetChannelInvalid", "Valeur de canal incorrecte"},
    {[] { throw ENetUnknownProtocol(); }, "ENetUnknownProtocol", ""},
    {[] { throw ENetException("Undefined situation"); }, "ENetException", "Undefined situation"},
    {[] { throw ENetURIException("Le champ h\xF4te est vide"); }, "ENetURIException",
     "Le champ h\xF4te est vide"},
    {[] { throw ENetSocketError(10061); }, "ENetSocketError",
     "Erreur de socket # 10061\r\nConnexion refus\xE9"
     "e."},
    {[] { throw ENetHTTPProtocolException("HTTP/1.1 404 Not Found", 404, "body"); },
     "ENetHTTPProtocolException", "HTTP/1.1 404 Not Found"},
    {[] {
       // A missing library with no function name becomes ENetSocketLibraryError with the library
       // message.
       TNetStack::Raise({hv::sockets::kLibraryMissing, nullptr});
     },
     "ENetSocketLibraryError", "Erreur de chargement de la biblioth\xE8que (WS2_32.DLL) Winsock2"},
    {[] {
       // A missing function puts its name, here select, into the message.
       TNetStack::Raise({hv::sockets::kFunctionMissing, "select"});
     },
     "ENetSocketLibraryError",
     "Erreur d'appel de la fonction select de la biblioth\xE8que Winsock2"},
};

TEST(NetExceptions, CarryTheirClassNameAndExactMessage) {
  for (const FixedCase& c : kFixedCases) {
    try {
      c.raise();
      // Reached only when raise returns without throwing.
      ADD_FAILURE() << c.class_name << " not raised";
    } catch (const ENetException& error) {
      EXPECT_STREQ(hv::ExceptionClassName(error), c.class_name);
      EXPECT_EQ(error.Message(), c.message) << c.class_name;
    }
  }
}

struct SocketTextCase {
  int code;
  const char* text;
};

// The table's edges and its two irregular texts.
const SocketTextCase kSocketTexts[] = {
    {10004, "Appel syst\xE8me interrompu."},
    {10035, "L'op\xE9ration risquerait de bloquer. "},  // trailing blank kept
    {10054,
     "Connexion r\xE9initialis\xE9"
     "e par l'homologue (peer)."},
    {10060, "D\xE9lai de connexion d\xE9pass\xE9."},
    {10066, "R\xE9pertoire non vide"},  // no full stop
    {11001, "H\xF4te non trouv\xE9."},
    {10005, ""},
    {0, ""},
};

// Codes outside the table, such as 10005 and 0, give an empty text. FormatSocketError(12345) is
// then only the numbered prefix and CR LF, the same prefix that ENetSocketError(10061) completes
// with its table text. LastError returns the code as given.
TEST(NetExceptions, SocketErrorTextsFollowTheTable) {
  for (const auto& c : kSocketTexts) EXPECT_STREQ(SocketErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(FormatSocketError(12345), "Erreur de socket # 12345\r\n");
  EXPECT_EQ(ENetSocketError(10053).LastError(), 10053);
}

// ClassName, called through a base reference, still gives the derived name, so it is resolved at
// run time.
TEST(NetExceptions, ProtocolExceptionCarriesCodeAndBody) {
  const ENetHTTPProtocolException error("HTTP/1.1 500 Panne", 500, "d\xE9tail");
  EXPECT_EQ(error.ErrorCode(), 500);
  EXPECT_EQ(error.ErrorMessage(), "d\xE9tail");
  const ENetProtocolReplyError& base = error;
  // The base class here is ENetProtocolReplyError, not ENetException directly.
  EXPECT_STREQ(base.ClassName(), "ENetHTTPProtocolException");
}

}  // namespace
