#pragma once
// Property values of WMI rows: the raw form a VARIANT carries and the typed
// form the back end reads. The type comes from the property's CIM type, never
// from the carrier: WMI hands uint32 as a signed 32-bit VARIANT and 64-bit
// integers as decimal text.
#include <velquist/platform/Errors.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velquist::hardware::Windows {

class IWmiPropertySource;
using WmiObject = std::shared_ptr<IWmiPropertySource>;

// WMI's CIM type codes (CIMTYPE_ENUMERATION).
enum class CimType : std::int32_t {
    Illegal = 0xFFF,
    Empty = 0,
    SInt8 = 16,
    UInt8 = 17,
    SInt16 = 2,
    UInt16 = 18,
    SInt32 = 3,
    UInt32 = 19,
    SInt64 = 20,
    UInt64 = 21,
    Real32 = 4,
    Real64 = 5,
    Boolean = 11,
    String = 8,
    DateTime = 101,
    Reference = 102,
    Char16 = 103,
    Object = 13,
};
inline constexpr std::int32_t CimFlagArray = 0x2000;

// A VARIANT_BOOL as carried: all 16 bits set means true.
struct VariantBool {
    std::int16_t Bits = 0;
};

// One element as the VARIANT carries it (VT_NULL/VT_EMPTY, VT_BOOL, the integer
// VTs, VT_R4, VT_R8, VT_BSTR as UTF-8, VT_UNKNOWN as an embedded row).
using WmiRawScalar =
    std::variant<std::monostate, VariantBool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                 std::uint32_t, std::int64_t, std::uint64_t, float, double, std::string, WmiObject>;

// A property as WMI delivers it: its CIM type (with CimFlagArray for arrays)
// and the carrier's scalar or array elements.
struct WmiRawValue {
    std::int32_t Type = static_cast<std::int32_t>(CimType::String);
    bool IsArray = false;
    WmiRawScalar Scalar;
    std::vector<WmiRawScalar> Elements;
};

class WmiValue;
struct WmiArray {
    CimType ElementType = CimType::String;
    std::vector<WmiValue> Items;
};

// A typed property value; monostate stands for NULL.
class WmiValue {
public:
    using Storage = std::variant<std::monostate, std::string, bool, std::int8_t, std::uint8_t, std::int16_t,
                                 std::uint16_t, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                                 char16_t, WmiObject, WmiArray>;

    WmiValue() = default;
    template <typename T>
    explicit WmiValue(T value) : Data(std::in_place_type<T>, std::move(value)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(Data); }
    template <typename T>
    const T* TryGet() const {
        return std::get_if<T>(&Data);
    }

    Storage Data;
};

// A value read as a kind it does not hold.
class InvalidCastError : public platform::InvalidOperationError {
public:
    InvalidCastError() : platform::InvalidOperationError("Specified cast is not valid.") {}
    using platform::InvalidOperationError::InvalidOperationError;
};

// Decimal text that is not a number.
class FormatError : public platform::ArgumentError {
public:
    using platform::ArgumentError::ArgumentError;
};

// A number too large or too small for its CIM type.
class OverflowError : public platform::ArgumentOutOfRangeError {
public:
    using platform::ArgumentOutOfRangeError::ArgumentOutOfRangeError;
};

// A CIM type (or array of references) the reader does not handle.
class NotSupportedError : public platform::InvalidOperationError {
public:
    using platform::InvalidOperationError::InvalidOperationError;
};

// Types a raw value by its CIM type. Throws FormatError or OverflowError for
// text that is not a number of that width, NotSupportedError for reference
// arrays and unknown CIM types, InvalidCastError when the carrier cannot hold
// the CIM type at all.
WmiValue ConvertRawValue(const WmiRawValue& raw);

} // namespace velquist::hardware::Windows
