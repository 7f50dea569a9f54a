#pragma once
// The XML rendering of a log: one Log element per stored report, read back
// from the report's own text (its numbered items and its bar tables), and
// written as it is read.
#include <string>
#include <vector>

#include "base/stream.h"
#include "crashreport/log/xml_writer.h"

namespace hv {

// One report's Log element.
void WriteReportXml(const std::string& report, XmlWriter& xml);
// The whole file: the element Doc holding every report's Log. EWriteError
// when out takes less than it is given.
void WriteLogXml(const std::vector<std::string>& reports, Stream& out);
// Compares dotted version numbers part by part ("5.0.0" < "5.1.3").
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace hv
