#pragma once
#include <string>

#include "velquist/hardware/Windows/WmiValue.h"

namespace velquist::hardware::Windows {

// One WMI result row. Rows stay readable after their enumeration has ended.
class IWmiPropertySource {
public:
    virtual ~IWmiPropertySource() = default;

    // The named property (matched by WMI without regard to case), typed by its
    // CIM type; a NULL property gives a null value. A name the row does not
    // have fails with WMI's not-found status.
    virtual WmiValue Item(const std::string& propertyName) const = 0;
    WmiValue operator[](const std::string& propertyName) const { return Item(propertyName); }
};

} // namespace velquist::hardware::Windows
