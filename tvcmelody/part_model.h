// The weights of the musical signals, fitted on real songs by tvcmelody/model/fit.py,
// which writes part_model.cpp; the order is that of kSignalNames.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tvcmelody {

inline constexpr std::size_t kSignalCount = 23;

// The signals' names as --features heads its columns; the fitted source repeats them,
// and role.cpp checks they agree.
extern const std::array<std::string_view, kSignalCount> kModelSignals;
extern const std::array<double, kSignalCount> kModelWeights;

}  // namespace tvcmelody
