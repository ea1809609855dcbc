#pragma once

namespace velquist::models {

// The server region. Any int may be held: a saved number that names no region
// is passed on unchanged.
enum class NetworkEnum : int { China = 0, USEast = 1, SouthEast = 2 };

} // namespace velquist::models
