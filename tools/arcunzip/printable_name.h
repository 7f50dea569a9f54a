#pragma once
// Member names come from the archive: printed as they are, their control bytes
// and escape sequences would reach the terminal.
#include <string>

// The name with every byte a terminal could take as a control escaped as
// \xNN and the backslash as \\: the C0 controls and DEL always; the C1
// controls (U+0080 to U+009F) as UTF-8 encodes them when the name is UTF-8,
// and every byte from 0x80 to 0x9F otherwise, since 8-bit terminals read
// those as C1 controls (Windows-1252's euro sign and oe ligature among them).
std::string PrintableName(const std::string& name);
