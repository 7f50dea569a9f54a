#pragma once
// The Wine side of testservers/distribution/switchboard.sh: asks for the
// distribution servers a case needs and changes the files they serve.
#include <string>

namespace hv::testing {

class Switchboard {
 public:
  // state: the switchboard's folder; original: the distribution as built.
  Switchboard(std::string state, std::string original);

  // "both", "primary", "fallback", "none" or "slow N"; false when the
  // switchboard did not answer in time or failed.
  bool Serve(const std::string& request);
  // A served file (path below the distribution root, backslashes).
  std::string Served(const std::string& path) const { return state_ + "\\served\\" + path; }
  std::string Original(const std::string& path) const { return original_ + "\\" + path; }
  // Puts every served file back as built, the digest list and its
  // signature too.
  void Restore() const;
  // The loopback port of the web proxy beside the servers.
  std::string ProxyPort() const;
  // What the proxy logged so far.
  std::string ProxyLog() const;
  // What both distribution servers logged so far, one request a line.
  std::string ServersLog() const;

 private:
  std::string state_;
  std::string original_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace hv::testing
