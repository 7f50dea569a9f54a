#pragma once
// Names of the attachments: the temporary files of a delivery, the names
// they are sent under, and the packs kept beside the log after failed
// deliveries.
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"

namespace hv {

inline constexpr const char* kScreenshotFileName = "Screenshot.png";
inline constexpr const char* kLastPageFileName = "LastHTMLPage.html";
inline constexpr const char* kPackFileName = "CompressFiles.tgz";
inline constexpr std::size_t kKeptPacks = 10;

// name + "_" + the time as "yyyymmddhhnnss" + extension.
std::string TimestampedName(std::string_view file_name, const DateTime& time);

// The file name without folder, timestamped when `timestamp` is set.
std::string SentNameOf(std::string_view path, bool timestamp, const DateTime& time);

// ExtraFiles split at ";", each trimmed, empty ones dropped.
std::vector<std::string> SplitExtraFiles(std::string_view extra_files);

// The name of the gzip member: the pack's sent name with ".tar".
std::string PackStoredName(std::string_view pack_sent_name);

// Of the names given, those of "*.tgz" files that must go so that at most
// `keep` remain: the first ones in ascending name order.
std::vector<std::string> PacksToDelete(std::vector<std::string> names,
                                       std::size_t keep = kKeptPacks);

}  // namespace hv
