#include "velquist/hardware/Windows/WmiValue.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware::Windows {

namespace {

// An integer carrier's value with its signedness and width, or text.
struct CarriedInteger {
    bool IsSigned = false;
    int Bits = 0;
    std::int64_t Signed = 0;
    std::uint64_t Unsigned = 0;
};

bool TakeInteger(const WmiRawScalar& raw, CarriedInteger& out) {
    return std::visit(
        [&out](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, VariantBool>) {
                out = {true, 16, v.Bits, 0};
                return true;
            } else if constexpr (std::is_integral_v<T>) {
                out.Bits = static_cast<int>(sizeof(T) * 8);
                out.IsSigned = std::is_signed_v<T>;
                if constexpr (std::is_signed_v<T>)
                    out.Signed = v;
                else
                    out.Unsigned = v;
                return true;
            } else {
                return false;
            }
        },
        raw);
}

std::string TypeName(CimType type) {
    switch (type) {
    case CimType::SInt8:
        return "sint8";
    case CimType::UInt8:
        return "uint8";
    case CimType::SInt16:
        return "sint16";
    case CimType::UInt16:
        return "uint16";
    case CimType::SInt32:
        return "sint32";
    case CimType::UInt32:
        return "uint32";
    case CimType::SInt64:
        return "sint64";
    case CimType::UInt64:
        return "uint64";
    default:
        return "integer";
    }
}

// Decimal text as WMI gives 64-bit values: white space around it and a sign allowed.
template <typename T>
T ParseIntegerText(std::string_view text, CimType type) {
    std::string t = text::Trim(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == t.size()) throw FormatError("Input string was not in a correct format.");
    unsigned __int128 magnitude = 0;
    bool overflow = false;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') throw FormatError("Input string was not in a correct format.");
        magnitude = magnitude * 10 + static_cast<unsigned>(t[i] - '0');
        if (magnitude > static_cast<unsigned __int128>(std::numeric_limits<std::uint64_t>::max())) overflow = true;
        if (overflow) magnitude = static_cast<unsigned __int128>(std::numeric_limits<std::uint64_t>::max()) + 1;
    }
    const std::string message = "Value was either too large or too small for an " + TypeName(type) + ".";
    if (overflow) throw OverflowError(message);
    if constexpr (std::is_signed_v<T>) {
        const auto limit = static_cast<unsigned __int128>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
        if (magnitude > limit) throw OverflowError(message);
        return negative ? static_cast<T>(-static_cast<__int128>(magnitude)) : static_cast<T>(magnitude);
    } else {
        if (negative && magnitude != 0) throw OverflowError(message);
        if (magnitude > std::numeric_limits<T>::max()) throw OverflowError(message);
        return static_cast<T>(magnitude);
    }
}

template <typename T>
T ConvertInteger(const WmiRawScalar& raw, CimType type) {
    if (const auto* s = std::get_if<std::string>(&raw)) return ParseIntegerText<T>(*s, type);
    CarriedInteger c;
    if (!TakeInteger(raw, c)) throw InvalidCastError();
    const int targetBits = static_cast<int>(sizeof(T) * 8);
    // WMI carries unsigned values in a signed VARIANT of the same width
    // (uint32 as VT_I4): the bits are the value.
    if (c.IsSigned && !std::is_signed_v<T> && c.Bits == targetBits)
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(c.Signed));
    if (!c.IsSigned && std::is_signed_v<T> && c.Bits == targetBits) return static_cast<T>(c.Unsigned);
    const std::string message = "Value was either too large or too small for an " + TypeName(type) + ".";
    if (c.IsSigned) {
        if constexpr (std::is_signed_v<T>) {
            if (c.Signed < std::numeric_limits<T>::min() || c.Signed > std::numeric_limits<T>::max())
                throw OverflowError(message);
        } else {
            if (c.Signed < 0 || static_cast<std::uint64_t>(c.Signed) > std::numeric_limits<T>::max())
                throw OverflowError(message);
        }
        return static_cast<T>(c.Signed);
    }
    if (c.Unsigned > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw OverflowError(message);
    return static_cast<T>(c.Unsigned);
}

template <typename T>
T ConvertReal(const WmiRawScalar& raw) {
    if (const auto* f = std::get_if<float>(&raw)) return static_cast<T>(*f);
    if (const auto* d = std::get_if<double>(&raw)) return static_cast<T>(*d);
    if (const auto* s = std::get_if<std::string>(&raw)) {
        auto parsed = text::ParseDecimal(*s);
        if (!parsed) throw FormatError("Input string was not in a correct format.");
        return static_cast<T>(*parsed);
    }
    CarriedInteger c;
    if (!TakeInteger(raw, c)) throw InvalidCastError();
    return c.IsSigned ? static_cast<T>(c.Signed) : static_cast<T>(c.Unsigned);
}

WmiValue ConvertScalar(const WmiRawScalar& raw, CimType type) {
    if (std::holds_alternative<std::monostate>(raw)) return {};
    switch (type) {
    case CimType::String:
    case CimType::DateTime:
    case CimType::Reference:
        if (const auto* s = std::get_if<std::string>(&raw)) return WmiValue(*s);
        throw InvalidCastError();
    case CimType::Boolean: {
        CarriedInteger c;
        if (!TakeInteger(raw, c)) throw InvalidCastError();
        const auto bits = static_cast<std::uint16_t>(c.IsSigned ? c.Signed : static_cast<std::int64_t>(c.Unsigned));
        return WmiValue(bits == 0xFFFF);
    }
    case CimType::SInt8:
        return WmiValue(ConvertInteger<std::int8_t>(raw, type));
    case CimType::UInt8:
        return WmiValue(ConvertInteger<std::uint8_t>(raw, type));
    case CimType::SInt16:
        return WmiValue(ConvertInteger<std::int16_t>(raw, type));
    case CimType::UInt16:
        return WmiValue(ConvertInteger<std::uint16_t>(raw, type));
    case CimType::SInt32:
        return WmiValue(ConvertInteger<std::int32_t>(raw, type));
    case CimType::UInt32:
        return WmiValue(ConvertInteger<std::uint32_t>(raw, type));
    case CimType::SInt64:
        return WmiValue(ConvertInteger<std::int64_t>(raw, type));
    case CimType::UInt64:
        return WmiValue(ConvertInteger<std::uint64_t>(raw, type));
    case CimType::Real32:
        return WmiValue(ConvertReal<float>(raw));
    case CimType::Real64:
        return WmiValue(ConvertReal<double>(raw));
    case CimType::Char16:
        return WmiValue(static_cast<char16_t>(ConvertInteger<std::uint16_t>(raw, CimType::UInt16)));
    case CimType::Object:
        if (const auto* o = std::get_if<WmiObject>(&raw)) return WmiValue(*o);
        throw InvalidCastError();
    default:
        break;
    }
    throw NotSupportedError("The CIM type " + std::to_string(static_cast<int>(type)) + " is currently not supported.");
}

bool IsKnownScalarType(CimType type) {
    switch (type) {
    case CimType::SInt8:
    case CimType::UInt8:
    case CimType::SInt16:
    case CimType::UInt16:
    case CimType::SInt32:
    case CimType::UInt32:
    case CimType::SInt64:
    case CimType::UInt64:
    case CimType::Real32:
    case CimType::Real64:
    case CimType::Boolean:
    case CimType::String:
    case CimType::DateTime:
    case CimType::Reference:
    case CimType::Char16:
    case CimType::Object:
        return true;
    default:
        return false;
    }
}

} // namespace

WmiValue ConvertRawValue(const WmiRawValue& raw) {
    const bool arrayType = (raw.Type & CimFlagArray) != 0;
    const auto type = static_cast<CimType>(raw.Type & ~CimFlagArray);
    if (!IsKnownScalarType(type))
        throw NotSupportedError("The CIM type " + std::to_string(raw.Type) + " is currently not supported.");
    if (arrayType) {
        if (type == CimType::Reference) throw NotSupportedError("An array of references is currently not supported.");
        if (!raw.IsArray) {
            if (std::holds_alternative<std::monostate>(raw.Scalar)) return {};
            throw InvalidCastError();
        }
        WmiArray array;
        array.ElementType = type;
        array.Items.reserve(raw.Elements.size());
        for (const auto& element : raw.Elements) array.Items.push_back(ConvertScalar(element, type));
        return WmiValue(std::move(array));
    }
    if (raw.IsArray) throw InvalidCastError();
    return ConvertScalar(raw.Scalar, type);
}

} // namespace velquist::hardware::Windows
