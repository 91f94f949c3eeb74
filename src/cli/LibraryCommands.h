#pragma once
// The command line's work on the exemplar library: learning photos, listing, removing,
// exporting and importing exemplars, and the library an analysis compares photos with.

#include "cli/Options.h"

#include <memory>

namespace pellvane::cli {

// The library the options name, or the default one; "" when there is no folder for it.
std::string LibraryPathOf(const Options& options);

// Runs the one library command of `options` (Options::LibraryCommand()); its exit status.
int RunLibraryCommand(const Options& options);

// The exemplar lookup an analysis run uses, reading the library only when a photo asks; null
// when there is no library path.
std::shared_ptr<cExemplarLookup> ExemplarLookupOf(const Options& options);

} // namespace pellvane::cli
