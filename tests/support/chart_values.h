#pragma once
// A series' coordinates as a vector, for comparing them whole in tests.
#include <span>
#include <vector>

namespace testsupport {

inline std::vector<double> Values(std::span<const double> values) { return {values.begin(), values.end()}; }

} // namespace testsupport
