#pragma once
// The XML rendering of a log: one Log element per stored report, read back
// from the report's own text (its numbered items and its bar tables).
#include <memory>
#include <string>
#include <vector>

#include "crashreport/log/xml_item.h"

namespace hv {

std::unique_ptr<TXMLItem> ReportXml(const std::string& report);
// The whole file: the element Doc holding every report's Log.
std::string LogXmlText(const std::vector<std::string>& reports);
// Compares dotted version numbers part by part ("5.0.0" < "5.1.3").
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace hv
