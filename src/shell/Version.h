#pragma once
// The program's name and version. The version has one source, the build's project version:
// the window shows its major and minor numbers, and its patch number as the build.

#include "report/BuildInfo.h"

#include <string_view>

namespace pellvane {

inline constexpr std::string_view kProductTitle = "Pellvane Photo Validator";
inline constexpr std::string_view kAboutTitle = "About Pellvane Photo Validator";
inline constexpr int kVersionMajor = report::kProgramVersionMajor;
inline constexpr int kVersionMinor = report::kProgramVersionMinor;
inline constexpr int kVersionRevision = report::kProgramVersionPatch;

} // namespace pellvane
