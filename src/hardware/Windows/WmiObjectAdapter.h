#pragma once
// One row of the WMI client (Windows builds only).
#include <wbemidl.h>

#include "velquist/hardware/Windows/ComSupport.h"
#include "velquist/hardware/Windows/IWmiPropertySource.h"

namespace velquist::hardware::Windows {

class WmiObjectAdapter final : public IWmiPropertySource {
public:
    explicit WmiObjectAdapter(com::ComPtr<IWbemClassObject> inner);

    WmiValue Item(const std::string& propertyName) const override;
    IWbemClassObject* GetWmiObject() const { return _inner.Get(); }

private:
    com::ComPtr<IWbemClassObject> _inner;
};

// What a VARIANT carries, as the portable raw form (exposed for tests).
WmiRawValue VariantToRaw(const VARIANT& value, CIMTYPE type);

} // namespace velquist::hardware::Windows
