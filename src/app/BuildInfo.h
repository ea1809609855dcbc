#pragma once

namespace velquist {

struct BuildInfo {
    static constexpr const char* Version = "1.4.17.0";
};

} // namespace velquist
