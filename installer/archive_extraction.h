#pragma once
// A program archive extracted as the installation run extracts it: every
// member straight into one folder, and the members that failed counted.
#include <string>

class TArcUnZipper;

namespace hv {

// Opens archive in unzipper, extracts every member ("*.*") into folder
// without the members' stored folders, and returns how many members could
// not be extracted (wrong password, CRC mismatch, unsafe name, damaged
// data). The extractor passes over such a member and goes on, so without
// the count an archive that extracts nothing reads as a success. Raises
// what opening the archive raises; the archive is released either way.
int ExtractCountingFailures(TArcUnZipper& unzipper, const std::string& archive,
                            const std::string& folder);

}  // namespace hv
