#pragma once
// A stand-in for the wizard window in the installation run's tests. Its
// settings are the test's, each URL answers and each archive extracts as the
// test's script says (an extraction writes real files into the folder), and
// it records what the run shows and asks for, in order.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "installer/installation_wizard.h"

namespace hv::testing {

// What a URL answers: the whole body, or a transfer that breaks off after
// the bytes given. A body over the limit the run gives is refused as the
// client refuses it, before any of it is taken.
struct Answer {
  std::string bytes;
  bool breaks_off = false;
};

// What extracting an archive does: the members it writes into the folder,
// how many members fail besides, or that the archive cannot be opened.
struct Extraction {
  std::vector<std::pair<std::string, std::string>> members;  // name, content
  int failing_members = 0;
  bool opens = true;
};

// How a message and the closing of the window read in the record.
std::string Shown(std::int32_t code, const std::string& text);
inline constexpr char kClosed[] = "close";

class RecordingWizard final : public InstallationWizard {
 public:
  // The settings of the pages.
  std::string location;
  bool workstation = true;
  std::string server_text = "SERVEUR";
  std::string database_text = "d:\\helvin\\ravel.ib";
  std::string computer_name = "PC-ACCUEIL";
  ProxyFields system_proxy;  // what the refill puts into the fields
  bool proxy_box_ticked = false;

  // The script. A URL without an answer is refused as a server refuses what
  // it lacks; an archive without an extraction is a mistake of the test.
  std::map<std::string, Answer> answers;
  std::map<std::string, Extraction> extractions;  // by the archive's file name
  bool shortcuts_fail = false;

  // The record.
  int pages_shown = 0;
  std::vector<std::string> log;                     // lines of Memo4
  std::vector<std::string> captions;                // of Label8
  std::vector<std::string> dates;                   // of dh
  std::vector<int> gauge;                           // steps of p2
  std::vector<std::string> requests;                // URLs
  std::map<std::string, std::int64_t> body_limits;  // by URL, the last one asked for
  std::vector<std::string> proxies;                 // "host:port" of each request, "" for none
  std::vector<std::pair<std::string, std::string>> extracted;  // archive, folder
  std::vector<std::pair<std::string, std::string>> shortcuts;  // target, description
  std::vector<std::string> endings;                            // Shown(code, text) and kClosed

  void ShowInstallationPage() override { ++pages_shown; }
  ProxyFields RefillProxyFields() override { return system_proxy; }
  bool ProxyBoxTicked() const override { return proxy_box_ticked; }

  std::string Location() const override { return location; }
  bool Workstation() const override { return workstation; }
  std::string ServerText() const override { return server_text; }
  std::string DatabaseText() const override { return database_text; }
  std::string ComputerName() const override { return computer_name; }

  void AppendLog(const std::string& line) override { log.push_back(line); }
  void SetStepCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetDateCaption(const std::string& text) override { dates.push_back(text); }
  void SetOverallProgress(int step) override { gauge.push_back(step); }
  void Repaint() override {}

  void ShowCodedMessage(const std::string& text, std::int32_t code) override {
    endings.push_back(Shown(code, text));
  }
  void CloseWindow() override { endings.push_back(kClosed); }

  void Fetch(const std::string& url, const TNetProxyConnectionInfo& proxy,
             std::int64_t max_body_size, MemoryStream& body) override;
  int ExtractArchive(const std::string& archive, const std::string& folder) override;
  void CreateShortcuts(const std::string& target, const std::string& description) override;
};

}  // namespace hv::testing
