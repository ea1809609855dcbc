// Typed values of WMI rows, the value readers, the address parser, the error
// mapping and the lazy row sequence of the Windows back end.
#include <gtest/gtest.h>

#include <cmath>

#include "velquist/hardware/Windows/IWmiQueryProvider.h"
#include "velquist/hardware/Windows/PlatformHardwareInfo.h"
#include "velquist/hardware/Windows/WmiErrors.h"
#include "velquist/hardware/Windows/WmiValue.h"

namespace velquist::hardware::Windows {
namespace {

WmiRawValue Raw(CimType type, WmiRawScalar scalar) {
    WmiRawValue raw;
    raw.Type = static_cast<std::int32_t>(type);
    raw.Scalar = std::move(scalar);
    return raw;
}

WmiRawValue RawArray(CimType type, std::vector<WmiRawScalar> elements) {
    WmiRawValue raw;
    raw.Type = static_cast<std::int32_t>(type) | CimFlagArray;
    raw.IsArray = true;
    raw.Elements = std::move(elements);
    return raw;
}

// What a value holds, as text: "<kind>:<value>".
std::string Describe(const WmiValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "null";
            else if constexpr (std::is_same_v<T, std::string>)
                return "text:" + v;
            else if constexpr (std::is_same_v<T, bool>)
                return std::string("flag:") + (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::int8_t>)
                return "sint8:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::uint8_t>)
                return "uint8:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::int16_t>)
                return "sint16:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::uint16_t>)
                return "uint16:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return "sint32:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::uint32_t>)
                return "uint32:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return "sint64:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                return "uint64:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, float>)
                return "real32:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, double>)
                return "real64:" + std::to_string(v);
            else if constexpr (std::is_same_v<T, char16_t>)
                return "char16:" + std::to_string(static_cast<int>(v));
            else if constexpr (std::is_same_v<T, WmiObject>)
                return "object";
            else {
                std::string s = "array:";
                for (const auto& item : v.Items) s += Describe(item) + ",";
                return s;
            }
        },
        value.Data);
}

struct ConversionCase {
    const char* Name;
    WmiRawValue Input;
    std::string Expected;
};

TEST(WmiValues, TypedByTheCimTypeNotByTheCarrier) {
    const std::vector<ConversionCase> cases = {
        {"uint32 carried as I4 above 2^31", Raw(CimType::UInt32, std::int32_t{-1}), "uint32:4294967295"},
        {"uint32 carried as I4", Raw(CimType::UInt32, std::int32_t{3600}), "uint32:3600"},
        {"uint32 carried as UI4", Raw(CimType::UInt32, std::uint32_t{7}), "uint32:7"},
        {"uint16 carried as I4", Raw(CimType::UInt16, std::int32_t{65535}), "uint16:65535"},
        {"uint64 carried as text", Raw(CimType::UInt64, std::string("17179869184")), "uint64:17179869184"},
        {"uint64 largest", Raw(CimType::UInt64, std::string("18446744073709551615")), "uint64:18446744073709551615"},
        {"uint64 text with blanks and plus", Raw(CimType::UInt64, std::string(" +42 ")), "uint64:42"},
        {"sint64 negative text", Raw(CimType::SInt64, std::string("-5")), "sint64:-5"},
        {"sint32 as I4", Raw(CimType::SInt32, std::int32_t{-7}), "sint32:-7"},
        {"uint8 as UI1", Raw(CimType::UInt8, std::uint8_t{200}), "uint8:200"},
        {"sint8 as I2", Raw(CimType::SInt8, std::int16_t{-3}), "sint8:-3"},
        {"sint16 as I2", Raw(CimType::SInt16, std::int16_t{-300}), "sint16:-300"},
        {"boolean all bits", Raw(CimType::Boolean, VariantBool{-1}), "flag:true"},
        {"boolean zero", Raw(CimType::Boolean, VariantBool{0}), "flag:false"},
        {"boolean with one bit only", Raw(CimType::Boolean, VariantBool{1}), "flag:false"},
        {"real32", Raw(CimType::Real32, 1.5f), "real32:1.500000"},
        {"real64", Raw(CimType::Real64, 2.25), "real64:2.250000"},
        {"char16 as I2", Raw(CimType::Char16, std::int16_t{65}), "char16:65"},
        {"string", Raw(CimType::String, std::string("AuthenticAMD")), "text:AuthenticAMD"},
        {"datetime stays DMTF text", Raw(CimType::DateTime, std::string("20231109000000.000000-000")),
         "text:20231109000000.000000-000"},
        {"NULL string", Raw(CimType::String, std::monostate{}), "null"},
        {"NULL uint32", Raw(CimType::UInt32, std::monostate{}), "null"},
        {"NULL array",
         [] {
             auto r = Raw(CimType::String, std::monostate{});
             r.Type |= CimFlagArray;
             return r;
         }(),
         "null"},
        {"uint16 array as I4", RawArray(CimType::UInt16, {std::int32_t{68}, std::int32_t{69}}),
         "array:uint16:68,uint16:69,"},
        {"string array", RawArray(CimType::String, {std::string("a"), std::string("b")}), "array:text:a,text:b,"},
        {"empty array", RawArray(CimType::String, {}), "array:"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(ConvertRawValue(c.Input)), c.Expected) << c.Name;
}

TEST(WmiValues, TextThatIsNoNumberOfTheWidthFailsWhenRead) {
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt64, std::string("18446744073709551616"))), OverflowError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt64, std::string("-1"))), OverflowError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::SInt64, std::string("9223372036854775808"))), OverflowError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt16, std::int32_t{70000})), OverflowError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt8, std::int32_t{-1})), OverflowError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt64, std::string("16GB"))), FormatError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt64, std::string(""))), FormatError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt32, std::string("0x10"))), FormatError);
    // The format and overflow errors are the project's argument errors.
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt64, std::string("x"))), platform::ArgumentError);
}

TEST(WmiValues, UnsupportedTypesNameThemselves) {
    try {
        ConvertRawValue(RawArray(CimType::Reference, {std::string("Win32_Foo.Id=1")}));
        FAIL() << "an array of references is not supported";
    } catch (const NotSupportedError& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("currently not supported.")) << e.what();
    }
    try {
        WmiRawValue raw;
        raw.Type = 999;
        raw.Scalar = std::string("x");
        ConvertRawValue(raw);
        FAIL() << "an unknown CIM type is not supported";
    } catch (const NotSupportedError& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("currently not supported.")) << e.what();
    }
    // A carrier that cannot hold the CIM type at all.
    EXPECT_THROW(ConvertRawValue(Raw(CimType::String, std::int32_t{5})), InvalidCastError);
    EXPECT_THROW(ConvertRawValue(Raw(CimType::UInt32, 1.5)), InvalidCastError);
}

using Backend = PlatformHardwareInfo;

TEST(WmiValueReaders, GetPropertyValueTakesOnlyItsOwnKind) {
    EXPECT_EQ(Backend::GetPropertyValue<std::uint32_t>(WmiValue()), 0u);
    EXPECT_FALSE(Backend::GetPropertyValue<bool>(WmiValue()));
    EXPECT_EQ(Backend::GetPropertyValue<std::uint32_t>(WmiValue(std::uint32_t{42})), 42u);
    EXPECT_EQ(Backend::GetPropertyValue<std::uint64_t>(WmiValue(std::uint64_t{1} << 40)), std::uint64_t{1} << 40);
    EXPECT_TRUE(Backend::GetPropertyValue<bool>(WmiValue(true)));
    EXPECT_EQ(Backend::GetPropertyValue<std::uint8_t>(WmiValue(std::uint8_t{5})), 5);
    // A string where a number is expected, or a number of another width.
    EXPECT_THROW(Backend::GetPropertyValue<std::uint32_t>(WmiValue(std::string("42"))), InvalidCastError);
    EXPECT_THROW(Backend::GetPropertyValue<std::uint32_t>(WmiValue(std::uint16_t{42})), InvalidCastError);
    EXPECT_THROW(Backend::GetPropertyValue<std::uint64_t>(WmiValue(std::uint32_t{42})), InvalidCastError);
    EXPECT_THROW(Backend::GetPropertyValue<bool>(WmiValue(std::uint16_t{1})), InvalidCastError);
}

TEST(WmiValueReaders, StringsAndArraysFallBackToEmpty) {
    EXPECT_EQ(Backend::GetPropertyString(WmiValue(std::string("C:"))), "C:");
    EXPECT_EQ(Backend::GetPropertyString(WmiValue()), "");
    EXPECT_EQ(Backend::GetPropertyString(WmiValue(std::uint32_t{7})), "");

    WmiArray texts{CimType::String, {WmiValue(std::string("a")), WmiValue(), WmiValue(std::string("b"))}};
    EXPECT_EQ(Backend::GetPropertyArray(WmiValue(texts)), (std::vector<std::string>{"a", "b"}));
    WmiArray numbers{CimType::UInt16, {WmiValue(std::uint16_t{1})}};
    EXPECT_TRUE(Backend::GetPropertyArray(WmiValue(numbers)).empty());
    EXPECT_TRUE(Backend::GetPropertyArray(WmiValue()).empty());
    EXPECT_TRUE(Backend::GetPropertyArray(WmiValue(std::string("a"))).empty());
}

TEST(WmiValueReaders, UInt16ArraysDecodeAsUtf16WithoutNuls) {
    EXPECT_EQ(Backend::GetStringFromUInt16Array({}), "");
    EXPECT_EQ(Backend::GetStringFromUInt16Array({'D', 'E', 'L', 0, 0, 0}), "DEL");
    EXPECT_EQ(Backend::GetStringFromUInt16Array({0, 'D', 'E', 'L', 'L', ' ', 'U', '2', '7', 0}), "DELL U27");
    EXPECT_EQ(Backend::GetStringFromUInt16Array({0, 0}), "");
    EXPECT_EQ(Backend::GetStringFromUInt16Array({0x00E9, 'c', 'r', 'a', 'n'}), "\xC3\xA9"
                                                                               "cran");
    EXPECT_EQ(Backend::GetStringFromUInt16Array({0xD83D, 0xDDA5}), "\xF0\x9F\x96\xA5");
}

TEST(WmiValueReaders, AddressesInTheInetAtonForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"192.168.1.1", "192.168.1.1"},
        {"255.255.255.0", "255.255.255.0"},
        {"64", "0.0.0.64"}, // an IPv6 prefix length in IPSubnet
        {"4294967295", "255.255.255.255"},
        {"0x7f.1", "127.0.0.1"},
        {"010.0.0.1", "8.0.0.1"},
        {"1.2.65535", "1.2.255.255"},
        {"10.16777215", "10.255.255.255"},
        {"0", "0.0.0.0"},
        {"4294967296", ""},
        {"1.2.65536", ""},
        {"256.1.1.1", ""},
        {"1.2.3.4.5", ""},
        {"08.1.1.1", ""},
        {"0x", ""},
        {"1..2", ""},
        {"", ""},
        {"gateway.invalid", ""},
        {" 1.2.3.4", ""},
    };
    for (const auto& [text, expected] : cases) {
        auto address = Backend::TryParseAddress(text);
        EXPECT_EQ(address ? address->ToString() : std::string(), expected) << text;
        if (address) {
            EXPECT_EQ(address->AddressFamily(), IPAddress::Family::IPv4) << text;
        }
    }
    auto v6 = Backend::TryParseAddress("fe80::9c2a:51ff:fe3b:77e1");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->AddressFamily(), IPAddress::Family::IPv6);
    EXPECT_FALSE(Backend::TryParseAddress("fe80::zz"));
}

TEST(WmiErrors, StatusCodesBecomeTheirErrors) {
    struct Case {
        std::uint32_t Status;
        WmiErrorContext Context;
        std::string Text;
        long Code;
    };
    const long same = 0;
    const std::vector<Case> cases = {
        {0x80041001, {}, "An unspecified error occurred.", same},
        {0x80041003, {}, "Access is denied.", EAccessDenied},
        {0x80041006, {}, "There was not enough memory to complete the operation.", EOutOfMemory},
        {0x80041008, {}, "A specified parameter is not valid.", same},
        {0x8004100E, {}, "The specified namespace did not exist on the server.", same},
        {0x8004100E,
         {WmiErrorContext::Step::Connecting, "root\\SecurityCenter2", {}},
         "The specified namespace (\"root\\SecurityCenter2\") did not exist on the server.",
         same},
        {0x80041010, {}, "The specified class did not exist on the server.", same},
        {0x80041015, {}, "The remote procedure call (RPC) link between the current process and WMI failed.", same},
        {0x80041017, {}, "The specified query is not valid.", same},
        {0x80041017,
         {WmiErrorContext::Step::ExecutingQuery, "root\\cimv2", "SELEKT * FROM X"},
         "The specified query `SELEKT * FROM X` is not valid.",
         same},
        {0x80041064, {}, "Username, password, or authority can only used on a remote connection.", same},
    };
    for (const auto& c : cases) {
        try {
            ThrowWmiError(c.Status, c.Context);
            ADD_FAILURE() << std::hex << c.Status << " did not throw";
        } catch (const platform::NativeError& e) {
            EXPECT_EQ(std::string(e.what()), c.Text) << std::hex << c.Status;
            EXPECT_EQ(e.NativeErrorCode(),
                      c.Code == same ? static_cast<long>(static_cast<std::int32_t>(c.Status)) : c.Code)
                << std::hex << c.Status;
        }
    }
    EXPECT_THROW(ThrowWmiError(0x8004100E), WmiInvalidNamespaceError);
    EXPECT_THROW(ThrowWmiError(0x80041017), WmiInvalidQueryError);
    EXPECT_THROW(ThrowWmiError(0x80041003), AccessDeniedError);
    EXPECT_THROW(ThrowWmiError(0x80041006), OutOfMemoryError);
    EXPECT_THROW(ThrowWmiError(0x80041010), WmiError);
    // Any other status is the platform's error with that code.
    try {
        ThrowWmiError(0x80041002);
        FAIL();
    } catch (const WmiError&) {
        FAIL() << "not-found is not one of the named WMI errors";
    } catch (const platform::NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), static_cast<long>(static_cast<std::int32_t>(0x80041002)));
    }
}

TEST(WmiErrors, FetchTimeOutInWholeMilliseconds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(FetchTimeoutMilliseconds(std::nullopt), std::nullopt);
    EXPECT_EQ(FetchTimeoutMilliseconds(milliseconds(0)), 0u);
    EXPECT_EQ(FetchTimeoutMilliseconds(milliseconds(1500)), 1500u);
    EXPECT_EQ(FetchTimeoutMilliseconds(milliseconds(2147483647)), 2147483647u);
    EXPECT_EQ(FetchTimeoutMilliseconds(milliseconds(2147483648LL)), std::nullopt);
    EXPECT_EQ(FetchTimeoutMilliseconds(std::chrono::duration_cast<milliseconds>(std::chrono::hours(24 * 30))),
              std::nullopt);
    EXPECT_THROW(FetchTimeoutMilliseconds(milliseconds(-1)), platform::ArgumentOutOfRangeError);
}

// A source of numbered rows that counts started and released enumerations.
struct CountingRows {
    int Started = 0;
    int Released = 0;
    int Fetches = 0;
    int RowCount = 3;

    class Row : public IWmiPropertySource {
    public:
        explicit Row(int n) : _n(n) {}
        WmiValue Item(const std::string&) const override { return WmiValue(static_cast<std::uint32_t>(_n)); }

    private:
        int _n;
    };
    class Enumerator : public IWmiRowEnumerator {
    public:
        explicit Enumerator(CountingRows& owner) : _owner(owner) {}
        ~Enumerator() override { ++_owner.Released; }
        WmiObject Next() override {
            ++_owner.Fetches;
            if (_next >= _owner.RowCount) return nullptr;
            return std::make_shared<Row>(_next++);
        }

    private:
        CountingRows& _owner;
        int _next = 0;
    };

    WmiRows Make() {
        return WmiRows([this] {
            ++Started;
            return std::make_unique<Enumerator>(*this);
        });
    }
};

TEST(WmiRowSequence, LazyRepeatableAndReleasedOnEveryExit) {
    CountingRows source;
    WmiRows rows = source.Make();
    EXPECT_EQ(source.Started, 0) << "making the sequence runs nothing";

    std::vector<std::uint32_t> seen;
    for (const auto& row : rows) seen.push_back(*row->Item("x").TryGet<std::uint32_t>());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(source.Started, 1);
    EXPECT_EQ(source.Released, 1);

    // A second enumeration runs the query anew; stopping early releases it
    // after a single fetch.
    WmiObject kept;
    for (const auto& row : rows) {
        kept = row;
        break;
    }
    EXPECT_EQ(source.Started, 2);
    EXPECT_EQ(source.Released, 2);
    EXPECT_EQ(source.Fetches, 4 + 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept->Item("x").TryGet<std::uint32_t>(), 0u) << "a row stays readable after its enumeration";

    // An error in the consumer releases the enumerator too.
    EXPECT_THROW(
        {
            for (const auto& row : rows) {
                (void)row;
                throw std::runtime_error("consumer failed");
            }
        },
        std::runtime_error);
    EXPECT_EQ(source.Released, 3);

    source.RowCount = 0;
    EXPECT_EQ(std::distance(rows.begin(), rows.end()), 0);
}

} // namespace
} // namespace velquist::hardware::Windows
