// What killed backups leave in an archive location, and who may clear it.
//
// Several stations may share one location, so a file that looks left over
// may belong to a set another station is writing right now. A set being
// written has an owner file (R%07lu.$OW: the station's host name and the
// writing process), its empty placeholder (R%07lu.CTL), its working file
// (R%07lu.$CT) and its restore script, made in this order; the owner file
// is the claim on the number, and a deletion holds it too.
// After every backup that wrote its set whole (PruneArchiveSets), the
// location is cleared of:
//  - unfinished sets whose owner file names this station and a process
//    that no longer runs here, or is still empty a minute after it was
//    made (its writer was killed before it could name itself): the set
//    with its data files, once the run clearing it has made the owner
//    file name itself (so no other run clears that number at once);
//  - owner files of sets that were published but not yet told so;
//  - placeholders without owner file (an older writer's), and restore
//    scripts without a control file, once a day old;
//  - data files that no control file names, only while no working file is
//    there at all (no station may be filling one), checked after the data
//    files were listed, with the control files there at that moment, so
//    that a set begun or published meanwhile is not robbed. While a set
//    is seen being written, this waits for a later run.
// Another station's unfinished set is never touched: its own next backup
// clears it.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

class WorkplaceSettings;
struct ArchiveListing;

// Creates the owner file of the set of `controlFile` (only if new) naming
// this station and process. 0 or the creation's error.
APIRET WriteSetOwner(std::string_view controlFile);

// The owner text of this station and process: "host pid".
std::string ThisSetOwner();
// The owner text an owner file holds, empty when it cannot be read.
std::string ReadSetOwner(std::string_view ownerFile);

// Whether an owner text names this station and a process that no longer
// runs on it.
bool OwnerIsGone(std::string_view owner);

// Clears the leftovers listed above; errors are passed over. The first
// form lists the location itself; the second takes the listing the backup
// began with (archive_listing.h) and looks again only at set files.
void ClearArchiveLeftovers(WorkplaceSettings& settings);
void ClearArchiveLeftovers(const ArchiveListing& listing);

}  // namespace wddesk
