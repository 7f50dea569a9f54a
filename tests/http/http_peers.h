#pragma once
// The ports of the peers the test fixture started (testservers/http/peers.py),
// read from peers/http_peers.txt in the working folder.
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace hv::test {

class HttpPeers {
 public:
  HttpPeers() {
    std::ifstream file("peers/http_peers.txt");
    if (!file)
      throw std::runtime_error(
          "peers/http_peers.txt missing: the test fixture did not start the peers");
    std::string name;
    int port = 0;
    while (file >> name >> port) ports_[name] = port;
  }

  int Port(const std::string& name) const { return ports_.at(name); }
  std::string Url(const std::string& name, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port(name)) + path;
  }

 private:
  std::map<std::string, int> ports_;
};

}  // namespace hv::test
