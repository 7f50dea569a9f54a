/*
 * Turns Windows Sockets error codes into the client's error messages by looking them up in a fixed
 * table.
 */
#include "transfer/http/net_exceptions.h"

#include <cstdio>

namespace {

struct SocketErrorEntry {
  int code;
  const char* text;
};

// SocketErrorText searches the rows in order; a code missing here gets an empty text, not an
// error.
constexpr SocketErrorEntry kSocketErrorTexts[] = {
    {10004, "Appel système interrompu."},
    {10009, "Nombre de fichiers incorrect."},
    {10013, "Accès refusé."},
    {10014, "Adresse incorrecte."},
    {10022, "Argument incorrect."},
    {10024, "Trop de fichiers ouverts."},
    {10035, "L'opération risquerait de bloquer. "},
    {10036, "Opération en cours."},
    {10037, "Opération déjà en cours."},
    {10038, "Opération socket sur cible non-socket."},
    {10039, "Adresse de destination requise."},
    {10040, "Message trop long."},
    {10041, "Type de protocole inapproprié pour le socket."},
    {10042, "Option de protocole incorrecte."},
    {10043, "Protocole non supporté."},
    {10044, "Type de socket non supporté."},
    {10045, "Opération non supportée sur un socket."},
    {10046, "Famille de protocole non supportée."},
    {10047, "Famille d'adresse non supportée par la famille de protocole."},
    {10048, "Adresse déjà utilisée."},
    {10049, "Impossible d'affecter l'adresse requise."},
    {10050, "Le réseau est arrêté."},
    {10051, "Le réseau est inaccessible."},
    {10052, "Connexion interrompue ou réinitialisée par le réseau."},
    {10053, "Le logiciel a provoqué l'interruption de la connexion."},
    {10054, "Connexion réinitialisée par l'homologue (peer)."},
    {10055, "Aucun espace tampon disponible."},
    {10056, "Socket déjà connecté."},
    {10057, "Le socket n'est pas connecté."},
    {10058, "Envoi ou réception impossible après la fermeture du socket."},
    {10059, "Références trop nombreuses, attribution impossible."},
    {10060, "Délai de connexion dépassé."},
    {10061, "Connexion refusée."},
    {10062, "Trop de niveaux de liens symboliques."},
    {10063, "Nom de fichier trop long."},
    {10064, "Hôte arrêté."},
    {10065, "Pas de route vers l'hôte."},
    {10066, "Répertoire non vide"},
    {11001, "Hôte non trouvé."},
};

}  // namespace

const char* SocketErrorText(int code) noexcept {
  for (const auto& entry : kSocketErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  // An empty string rather than null, so callers can format or append it without checking.
  return "";
}

std::string FormatSocketError(int code) {
  const char* text = SocketErrorText(code);
  // 64 bytes cover the fixed prefix, up to eleven characters of a signed int, the line break and
  // the terminating null, so the text always fits.
  std::string message(64 + std::char_traits<char>::length(text), '\0');
  const int length =
      std::snprintf(message.data(), message.size(), "Erreur de socket # %d\r\n%s", code, text);
  // snprintf returns the length it wrote, which trims the spare room; code 11001 gives "Erreur de
  // socket # 11001", CR LF, then its table text. A negative result leaves the message empty.
  message.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return message;
}

// Builds the message from the code and keeps the code for LastError.
ENetSocketError::ENetSocketError(int code) : ENetException(FormatSocketError(code)), code_(code) {}
