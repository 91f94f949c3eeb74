/*
 * Holds the sentence templates, each under its finding key, for the findings of the Reference
 * Exemplars row. Names in braces are placeholders filled from each finding's values.
 */
#pragma once
// The sentences of the "Reference Exemplars" row's findings.

#include "analysis/Evidence.h"

#include <array>

namespace pellvane {

// std::to_array takes the array's length from the list, so a sentence can be added or removed
// without changing a count. All keys share the "further.exemplars." prefix.
inline constexpr auto kExemplarSentences = std::to_array<EvidenceSentence>({
    {"further.exemplars.match", "The file's header agrees in all {groupsCompared} groups with the exemplar "
                                "{exemplarFile} (#{exemplarId}), "
                                "one of {exemplarsCompared} of its model."},
    {"further.exemplars.group-differs",
     "In the group {group} the file reads \"{value}\" against \"{against}\" in the exemplar {exemplarFile}."},
    {"further.exemplars.layout-differs",
     "The file's tables agree with the exemplars of {model}, but its layout agrees with none of the "
     "{exemplarsCompared}: the closest, {exemplarFile} (#{exemplarId}), differs in {groups}. Software other "
     "than the camera wrote the file."},
    {"further.exemplars.settings-differ",
     "None of the {exemplarsCompared} exemplars of {model} has the file's tables: the closest, "
     "{exemplarFile} "
     "(#{exemplarId}), differs in {groups}. Another setting of the camera, or another encoder, wrote it."},
    {"further.exemplars.no-exemplar", "The library {library} holds no exemplar of {make} {model}."},
    {"further.exemplars.no-camera", "The file names no camera (no EXIF Make or Model): no exemplar applies."},
    {"further.exemplars.library-unreadable", "The exemplar library {library} could not be read: {problem}."},
});

} // namespace pellvane
