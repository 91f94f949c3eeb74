#pragma once
// The option table written out for the manual page and the bash completion, so that both
// list exactly the options --help lists. The build runs `pellvane-validate --print-options
// man|bash` and fills packaging/man/pellvane-validate.1.scd and
// packaging/completion/pellvane-validate.bash.in with the result.

#include <string>

namespace CLI {
class App;
}

namespace pellvane::cli {

// The OPTIONS section's entries in scdoc: each option's names, its value and its help.
std::string ManPageOptions(const CLI::App& app);

// Bash assignments of the long option names, all and by what follows them: a FILE, a FOLDER,
// a number (N) or another value.
std::string BashCompletionTable(const CLI::App& app);

} // namespace pellvane::cli
