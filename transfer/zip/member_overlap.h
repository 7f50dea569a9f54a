#pragma once
// Members that share bytes: several directory entries naming one local header,
// or one member's data running over another's header, let a small archive
// write the same data again and again.
#include "base/stream.h"
#include "transfer/zip/archive_list.h"

// Reads each member's local header and refuses, with EArcZipInvalid, an
// archive in which the ranges of two members (local header, name, extra field
// and declared compressed data) overlap. A member whose local header is not
// there is left to fail alone when it is extracted.
void RefuseOverlappingMembers(hv::Stream& source, TArcArchiveList& items);
