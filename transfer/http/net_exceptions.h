#pragma once
// The exceptions of the HTTP client and its connection layer, with the
// messages users and support staff know.
#include <string>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(ENetException, hv::Exception);

// A socket call failed; carries the Windows Sockets error code.
class ENetSocketError : public ENetException {
 public:
  explicit ENetSocketError(int code);
  ENetSocketError(int code, std::string message) : ENetException(std::move(message)), code_(code) {}
  const char* ClassName() const noexcept override { return "ENetSocketError"; }
  int LastError() const noexcept { return code_; }

 private:
  int code_;
};

HV_DECLARE_EXCEPTION(ENetConnectException, ENetException);
HV_DECLARE_EXCEPTION(ENetSocketLibraryError, ENetException);
HV_DECLARE_EXCEPTION(ENetProtocolReplyError, ENetException);

// "Erreur de socket # %d\r\n%s" with the code and its text from the table.
std::string FormatSocketError(int code);
// The text of a Windows Sockets error code; empty for codes without one.
const char* SocketErrorText(int code) noexcept;

// Exceptions whose message never changes.
#define HV_NET_FIXED_EXCEPTION(Name, Base, Text)                      \
  class Name : public Base {                                          \
   public:                                                            \
    Name() : Base(Text) {}                                            \
    const char* ClassName() const noexcept override { return #Name; } \
  }

HV_NET_FIXED_EXCEPTION(ENetConnectTimeout, ENetException, "Délai de connexion.");
HV_NET_FIXED_EXCEPTION(ENetConnectionClosed, ENetException,
                       "La connexion s'est terminée proprement.");
HV_NET_FIXED_EXCEPTION(ENetReadTimeout, ENetException, "Délai de lecture");
HV_NET_FIXED_EXCEPTION(ENetNotConnected, ENetException, "Non connecté");
HV_NET_FIXED_EXCEPTION(ENetAlreadyConnected, ENetException, "Déjà connecté.");
HV_NET_FIXED_EXCEPTION(ENetInvalidSocket, ENetException, "Impossible d'allouer le socket.");
HV_NET_FIXED_EXCEPTION(
    ENetCouldNotBindSocket, ENetException,
    "Impossible d'établir une liaison avec le socket. L'adresse et le port sont déjà utilisés.");
HV_NET_FIXED_EXCEPTION(ENetStackInitializationFailed, ENetException,
                       "Erreur d'initialisation Winsock.");
HV_NET_FIXED_EXCEPTION(ENetLineTooLong, ENetException, "Longueur de ligne maximum dépassée.");
HV_NET_FIXED_EXCEPTION(ENetChannelInvalid, ENetException, "Valeur de canal incorrecte");
HV_NET_FIXED_EXCEPTION(ENetUnknownProtocol, ENetException, "");
// A response whose header block goes beyond the client's limits, in number of
// lines or in bytes.
HV_NET_FIXED_EXCEPTION(ENetHeaderBlockTooLarge, ENetException,
                       "Bloc d'en-têtes de la réponse trop volumineux.");

#undef HV_NET_FIXED_EXCEPTION

HV_DECLARE_EXCEPTION(ENetURIException, ENetException);

// A status the client does not accept: the message is the status line as
// received, the error code the status code, the error message the body.
class ENetHTTPProtocolException : public ENetProtocolReplyError {
 public:
  ENetHTTPProtocolException(std::string status_line, int code, std::string body)
      : ENetProtocolReplyError(std::move(status_line)), code_(code), body_(std::move(body)) {}
  const char* ClassName() const noexcept override { return "ENetHTTPProtocolException"; }
  int ErrorCode() const noexcept { return code_; }
  const std::string& ErrorMessage() const noexcept { return body_; }

 private:
  int code_;
  std::string body_;
};
