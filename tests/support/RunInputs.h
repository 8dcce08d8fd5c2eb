// For the tests of a run's sinks: the plan of a command line whose files lie
// in a temporary folder, and copies made by hand, 8 pixels wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/RunPlan.h"
#include "cli/ZxOptions.h"
#include "zx/ZxImage.h"

/// The options of "prog INPUT ARGS" (every argument accepted).
CZxOptions ParsedOptions(const std::string& input, const std::vector<std::string>& args);

/// An 8-pixel-wide copy of one bitmap byte a row (mask 0), with the lead
/// text "db " and the writer's other defaults.
CZxImage HandCopy(const std::vector<std::uint8_t>& rows);
