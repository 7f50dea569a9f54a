// The Windows download benchmark's anchor: what the platform's sockets give
// with no client around them. One GET over a plain blocking Winsock socket,
// the body received with 64 KiB recv calls straight into a buffer of the
// announced length allocated before the first body byte, then written to a
// file, as netget does with its body.
//
//   winsock_into_memory HOST PORT PATH OUTFILE
#include <winsock2.h>

#include <ws2tcpip.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kReceiveSize = 64 * 1024;
// Headers larger than this are not what the benchmark's nginx sends.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

int Fail(const char* what) {
  std::fprintf(stderr, "winsock_into_memory: %s (error %d)\n", what, WSAGetLastError());
  return 1;
}

SOCKET ConnectTo(const char* host, const char* port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, port, &hints, &found) != 0) return INVALID_SOCKET;
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s != INVALID_SOCKET && connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    closesocket(s);
    s = INVALID_SOCKET;
  }
  freeaddrinfo(found);
  return s;
}

bool SendAll(SOCKET s, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The value of Content-Length in a header block, -1 when there is none.
long long ContentLength(const std::string& headers) {
  static const char kName[] = "\r\ncontent-length:";
  std::string lower = headers;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find(kName);
  if (at == std::string::npos) return -1;
  return std::strtoll(headers.c_str() + at + sizeof kName - 1, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: winsock_into_memory HOST PORT PATH OUTFILE\n");
    return 2;
  }
  WSADATA wsa{};
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("WSAStartup");
  const SOCKET s = ConnectTo(argv[1], argv[2]);
  if (s == INVALID_SOCKET) return Fail("connect");
  const std::string request = std::string("GET ") + argv[3] + " HTTP/1.1\r\nHost: " + argv[1] +
                              ":" + argv[2] + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(s, request)) return Fail("send");

  // The header block, and whatever body bytes came with it.
  std::string head;
  std::vector<char> chunk(kReceiveSize);
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    const int n = recv(s, chunk.data(), kReceiveSize, 0);
    if (n <= 0) return Fail("recv of the headers");
    head.append(chunk.data(), static_cast<std::size_t>(n));
    header_end = head.find("\r\n\r\n");
    if (header_end == std::string::npos && head.size() > kMaxHeaderBytes) return Fail("headers");
  }
  const long long length = ContentLength(head.substr(0, header_end + 2));
  if (length < 0) return Fail("no Content-Length");

  char* body = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (body == nullptr) return Fail("malloc");
  std::size_t received = head.size() - (header_end + 4);
  if (received > static_cast<std::size_t>(length)) received = static_cast<std::size_t>(length);
  std::memcpy(body, head.data() + header_end + 4, received);
  while (received < static_cast<std::size_t>(length)) {
    std::size_t want = static_cast<std::size_t>(length) - received;
    if (want > kReceiveSize) want = kReceiveSize;
    const int n = recv(s, body + received, static_cast<int>(want), 0);
    if (n <= 0) return Fail("recv of the body");
    received += static_cast<std::size_t>(n);
  }
  closesocket(s);
  WSACleanup();

  FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr || std::fwrite(body, 1, received, out) != received || std::fclose(out) != 0)
    return Fail("writing the file");
  std::free(body);
  return 0;
}
