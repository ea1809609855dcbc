#include "velquist/hardware/Windows/WmiObjectAdapter.h"

#include "velquist/hardware/Windows/WmiErrors.h"

namespace velquist::hardware::Windows {

namespace {

std::string FromBstr(BSTR b) {
    if (!b) return "";
    return platform::utf8::FromWide(std::wstring_view(b, SysStringLen(b)));
}

WmiObject FromUnknown(IUnknown* unknown) {
    if (!unknown) return nullptr;
    com::ComPtr<IWbemClassObject> object;
    const HRESULT hr = unknown->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(object.Put()));
    if (FAILED(hr)) throw NotSupportedError("An embedded object that is not a WMI object is currently not supported.");
    return std::make_shared<WmiObjectAdapter>(std::move(object));
}

WmiRawScalar ScalarAt(VARTYPE vt, const void* p);

WmiRawScalar ScalarOfVariant(const VARIANT& v) {
    if (v.vt & VT_ARRAY) throw NotSupportedError("A nested array is currently not supported.");
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_BYREF | VT_VARIANT:
        return ScalarOfVariant(*v.pvarVal);
    default:
        break;
    }
    // Every scalar VARIANT member starts at the same offset.
    return ScalarAt(v.vt, &v.bVal);
}

WmiRawScalar ScalarAt(VARTYPE vt, const void* p) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_BOOL:
        return VariantBool{*static_cast<const VARIANT_BOOL*>(p)};
    case VT_I1:
        return static_cast<std::int8_t>(*static_cast<const CHAR*>(p));
    case VT_UI1:
        return *static_cast<const std::uint8_t*>(p);
    case VT_I2:
        return *static_cast<const std::int16_t*>(p);
    case VT_UI2:
        return *static_cast<const std::uint16_t*>(p);
    case VT_I4:
    case VT_INT:
        return *static_cast<const std::int32_t*>(p);
    case VT_UI4:
    case VT_UINT:
        return *static_cast<const std::uint32_t*>(p);
    case VT_I8:
        return *static_cast<const std::int64_t*>(p);
    case VT_UI8:
        return *static_cast<const std::uint64_t*>(p);
    case VT_R4:
        return *static_cast<const float*>(p);
    case VT_R8:
        return *static_cast<const double*>(p);
    case VT_BSTR:
        return FromBstr(*static_cast<const BSTR*>(p));
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return FromUnknown(*static_cast<IUnknown* const*>(p));
    case VT_VARIANT:
        return ScalarOfVariant(*static_cast<const VARIANT*>(p));
    default:
        break;
    }
    throw NotSupportedError("The VARIANT type " + std::to_string(vt) + " is currently not supported.");
}

} // namespace

WmiRawValue VariantToRaw(const VARIANT& value, CIMTYPE type) {
    WmiRawValue raw;
    raw.Type = static_cast<std::int32_t>(type);
    if (!(value.vt & VT_ARRAY)) {
        raw.Scalar = ScalarOfVariant(value);
        return raw;
    }
    raw.IsArray = true;
    SAFEARRAY* array = (value.vt & VT_BYREF) ? *value.pparray : value.parray;
    if (!array) return raw;
    const VARTYPE elementType = value.vt & VT_TYPEMASK;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        throw NotSupportedError("An array that cannot be read is currently not supported.");
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr));
    try {
        const auto* bytes = static_cast<const unsigned char*>(data);
        const UINT elementSize = SafeArrayGetElemsize(array);
        for (LONG i = 0; i <= upper - lower; ++i)
            raw.Elements.push_back(ScalarAt(elementType, bytes + i * elementSize));
    } catch (...) {
        SafeArrayUnaccessData(array);
        throw;
    }
    SafeArrayUnaccessData(array);
    return raw;
}

WmiObjectAdapter::WmiObjectAdapter(com::ComPtr<IWbemClassObject> inner) : _inner(std::move(inner)) {}

WmiValue WmiObjectAdapter::Item(const std::string& propertyName) const {
    com::EnsureComOnThisThread();
    VARIANT value;
    VariantInit(&value);
    CIMTYPE type = CIM_EMPTY;
    const HRESULT hr = _inner->Get(platform::utf8::ToWide(propertyName).c_str(), 0, &value, &type, nullptr);
    if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr));
    struct Clear {
        VARIANT& v;
        ~Clear() { VariantClear(&v); }
    } clear{value};
    return ConvertRawValue(VariantToRaw(value, type));
}

} // namespace velquist::hardware::Windows
