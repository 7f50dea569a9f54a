#pragma once
// Turns one member's stored bytes into its content: local header checks, the
// password check, decryption, the decoder of its method and the CRC-32 test.
#include "base/stream.h"
#include "transfer/zip/zip_archive.h"
#include "transfer/zip/zip_item.h"

// Appends the member's content to output. A CRC mismatch goes to the
// archive's member-failure hook when it has one (the content stays), else it
// is EArcZipBadCRC; every other failure is an exception.
void DecodeMember(TArcZipArchive& archive, TArcZipItem& item, hv::Stream* output);
