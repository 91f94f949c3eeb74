/*
 * Turns the CLI11 option table into text for the manual page and the bash completion. Both walk
 * the same filtered list from NamedOptions, which drops the FILE positional and every option put
 * in the empty group. A hidden option such as --print-options therefore appears in neither output.
 */
#include "cli/OptionDocs.h"

#include <CLI/CLI.hpp>
#include <map>

namespace pellvane::cli {
namespace {

// The options a user names: not FILE, and not the hidden ones (no group).
std::vector<const CLI::Option*> NamedOptions(const CLI::App& app) {
    return app.get_options(
        [](const CLI::Option* option) { return !option->get_positional() && !option->get_group().empty(); });
}

bool TakesValue(const CLI::Option& option) {
    // Flags expect no value, so their expected maximum is 0; an option must also have a type name
    // for a value to be shown.
    return option.get_expected_max() > 0 && !option.get_type_name().empty();
}

// scdoc gives '*' and '_' a meaning; the help texts mean them literally.
std::string ScdocEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Backslashes are escaped as well, so "a_b*" becomes "a\_b\*" and a literal backslash
        // stays literal.
        if (c == '*' || c == '_' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string NamesInScdoc(const CLI::Option& option) {
    // "-q,--quiet" gives "*-q*, *--quiet*", and --jobs with value N gives "*--jobs* _N_".
    std::string names;
    for (const std::string& name : option.get_snames())
        names += (names.empty() ? "*-" : ", *-") + name + "*";
    for (const std::string& name : option.get_lnames())
        names += (names.empty() ? "*--" : ", *--") + name + "*";
    if (TakesValue(option)) names += " _" + option.get_type_name() + "_";
    return names;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

} // namespace

std::string ManPageOptions(const CLI::App& app) {
    std::string text;
    for (const CLI::Option* option : NamedOptions(app)) {
        // Entries are separated by a blank line, and each help text gets a closing full stop it
        // does not carry itself.
        if (!text.empty()) text += "\n";
        text += NamesInScdoc(*option) + "\n\t" + ScdocEscaped(option->get_description()) + ".\n";
    }
    return text;
}

std::string BashCompletionTable(const CLI::App& app) {
    // What follows an option, by its value's name; the rest take a value of their own kind.
    static const std::map<std::string, std::string> kListByValue{
        {"FILE", "file_options"}, {"FOLDER", "folder_options"}, {"N", "number_options"}};
    std::map<std::string, std::vector<std::string>> lists{{"options", {}},
                                                          {"file_options", {}},
                                                          {"folder_options", {}},
                                                          {"number_options", {}},
                                                          {"value_options", {}}};
    // Only long names are listed. Each one goes into "options" and, when it takes a value, into
    // one list chosen by its type name: --jobs (N) joins number_options and --case (TEXT) joins
    // value_options.
    for (const CLI::Option* option : NamedOptions(app)) {
        for (const std::string& name : option->get_lnames()) {
            lists["options"].push_back("--" + name);
            if (!TakesValue(*option)) continue;
            const auto list = kListByValue.find(option->get_type_name());
            lists[list == kListByValue.end() ? "value_options" : list->second].push_back("--" + name);
        }
    }
    std::string text;
    // The map yields its lists in key order. Lists without names still print as empty assignments,
    // such as local value_options=''.
    for (const auto& [list, names] : lists)
        text += "    local " + list + "='" + Joined(names) + "'\n";
    return text;
}

} // namespace pellvane::cli
