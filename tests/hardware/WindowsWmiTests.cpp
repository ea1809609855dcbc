// The WMI query provider over COM and the back end on the real system calls.
// Under Wine these run against Wine's WMI, whose values are synthetic: the
// tests assert on the shape of the rows, never on names.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>
#include <wbemidl.h>

#include <thread>

#include "velquist/hardware/HardwareInfo.h"
#include "velquist/hardware/Windows/PlatformHardwareInfo.h"
#include "velquist/hardware/Windows/WmiObjectAdapter.h"
#include "velquist/hardware/Windows/WmiQueryProvider.h"

namespace velquist::hardware::Windows {
namespace {

const std::string Cimv2 = "root\\cimv2";

std::vector<WmiObject> All(const WmiRows& rows) {
    std::vector<WmiObject> list;
    for (const auto& row : rows) list.push_back(row);
    return list;
}

template <typename T>
bool HoldsOrNull(const WmiValue& value) {
    return value.IsNull() || value.TryGet<T>() != nullptr;
}

TEST(WmiProvider, OperatingSystemRowHasTypedTexts) {
    WmiQueryProvider wmi;
    auto rows = All(wmi.Query(Cimv2, "SELECT Caption, Version, BuildNumber FROM Win32_OperatingSystem"));
    ASSERT_EQ(rows.size(), 1u);
    const auto caption = rows[0]->Item("Caption");
    ASSERT_NE(caption.TryGet<std::string>(), nullptr);
    EXPECT_FALSE(caption.TryGet<std::string>()->empty());
    const auto version = rows[0]->Item("version"); // names are matched without regard to case
    ASSERT_NE(version.TryGet<std::string>(), nullptr);
    EXPECT_TRUE(Version::TryParse(*version.TryGet<std::string>())) << *version.TryGet<std::string>();
}

TEST(WmiProvider, ProcessorVideoAndComputerSystemRowsOfTheRightKinds) {
    WmiQueryProvider wmi;
    auto processors =
        All(wmi.Query(Cimv2, "SELECT CurrentClockSpeed, MaxClockSpeed, Name, NumberOfCores, "
                             "NumberOfLogicalProcessors, Manufacturer, ProcessorId FROM Win32_Processor"));
    ASSERT_FALSE(processors.empty());
    for (const auto& p : processors) {
        EXPECT_NE(p->Item("MaxClockSpeed").TryGet<std::uint32_t>(), nullptr) << "uint32, whatever VARIANT carries it";
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(p->Item("CurrentClockSpeed")));
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(p->Item("NumberOfCores")));
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(p->Item("NumberOfLogicalProcessors")));
        EXPECT_NE(p->Item("Name").TryGet<std::string>(), nullptr);
        EXPECT_TRUE(HoldsOrNull<std::string>(p->Item("ProcessorId")));
    }

    auto controllers = All(wmi.Query(Cimv2, "SELECT AdapterRAM, CurrentBitsPerPixel, CurrentHorizontalResolution, "
                                            "DriverDate, Name, PNPDeviceID FROM Win32_VideoController"));
    ASSERT_FALSE(controllers.empty());
    for (const auto& c : controllers) {
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(c->Item("AdapterRAM")));
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(c->Item("CurrentBitsPerPixel")));
        EXPECT_TRUE(HoldsOrNull<std::uint32_t>(c->Item("CurrentHorizontalResolution")));
        EXPECT_TRUE(HoldsOrNull<std::string>(c->Item("DriverDate"))) << "a datetime stays text";
        EXPECT_TRUE(HoldsOrNull<std::string>(c->Item("PNPDeviceID")));
    }

    auto systems = All(wmi.Query(Cimv2, "SELECT Name, TotalPhysicalMemory FROM Win32_ComputerSystem"));
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_NE(systems[0]->Item("TotalPhysicalMemory").TryGet<std::uint64_t>(), nullptr) << "uint64 delivered as text";
    EXPECT_NE(systems[0]->Item("Name").TryGet<std::string>(), nullptr);
    // A property the row does not have.
    try {
        systems[0]->Item("NoSuchProperty");
        FAIL() << "an unknown property name must fail";
    } catch (const platform::NativeError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.NativeErrorCode()), WbemStatus::NotFound);
    }

    auto adapters = All(wmi.Query(Cimv2, "SELECT PhysicalAdapter, Speed FROM Win32_NetworkAdapter"));
    for (const auto& a : adapters) {
        EXPECT_TRUE(HoldsOrNull<bool>(a->Item("PhysicalAdapter")));
        EXPECT_TRUE(HoldsOrNull<std::uint64_t>(a->Item("Speed")));
    }
}

TEST(WmiProvider, OneConnectionPerNamespaceSpelling) {
    WmiQueryProvider wmi;
    EXPECT_TRUE(wmi.ConnectionScopes().empty()) << "nothing is connected before the first query";
    auto lazy = wmi.Query(Cimv2, "SELECT Caption FROM Win32_OperatingSystem");
    EXPECT_TRUE(wmi.ConnectionScopes().empty()) << "making a sequence runs nothing";
    EXPECT_EQ(All(lazy).size(), 1u);
    EXPECT_EQ(All(wmi.Query(Cimv2, "SELECT Name FROM Win32_Processor")).empty(), false);
    EXPECT_EQ(wmi.ConnectionScopes(), (std::vector<std::string>{Cimv2}));
    EXPECT_TRUE(wmi.IsConnected(Cimv2));
    All(wmi.Query("root\\wmi", "SELECT * FROM WmiMonitorID"));
    EXPECT_EQ(wmi.ConnectionScopes().size(), 2u);
    All(wmi.Query("ROOT\\CIMV2", "SELECT Caption FROM Win32_OperatingSystem"));
    EXPECT_EQ(wmi.ConnectionScopes().size(), 3u) << "keys are compared with case";
    // The same sequence enumerated again runs its query again.
    EXPECT_EQ(All(lazy).size(), 1u);
}

TEST(WmiProvider, AMissingNamespaceFailsAtTheFirstFetchAndIsTriedAgain) {
    WmiQueryProvider wmi;
    const std::string scope = "root\\SecurityCenter2";
    auto rows = wmi.Query(scope, "SELECT displayName, pathToSignedProductExe, productState FROM AntivirusProduct");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            All(rows);
            FAIL() << "Wine has no security centre";
        } catch (const WmiInvalidNamespaceError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The specified namespace (\"root\\SecurityCenter2\") did not exist on the server.");
            EXPECT_EQ(static_cast<std::uint32_t>(e.NativeErrorCode()), WbemStatus::InvalidNamespace);
        }
        EXPECT_FALSE(wmi.IsConnected(scope)) << "a failed attempt leaves the connection unconnected";
    }
    EXPECT_EQ(wmi.ConnectionScopes().size(), 1u) << "the entry is kept and reused";
}

TEST(WmiProvider, ARejectedQueryNamesItself) {
    WmiQueryProvider wmi;
    const std::string query = "SELEKT Caption FROM Win32_OperatingSystem";
    try {
        All(wmi.Query(Cimv2, query));
        FAIL() << "WMI rejects the text";
    } catch (const WmiInvalidQueryError& e) {
        EXPECT_EQ(std::string(e.what()), "The specified query `" + query + "` is not valid.");
    }
}

TEST(WmiProvider, WhatWineLacksGivesNoRows) {
    WmiQueryProvider wmi;
    // Under Wine these classes have no rows; on a real PC the battery list may
    // have some and the performance data always has: only the shape is checked.
    for (const auto& row : wmi.Query(Cimv2, "SELECT BatteryStatus, EstimatedChargeRemaining FROM Win32_Battery")) {
        EXPECT_TRUE(HoldsOrNull<std::uint16_t>(row->Item("BatteryStatus")));
    }
    for (const auto& row : wmi.Query(Cimv2, "SELECT Name, PercentProcessorTime FROM "
                                            "Win32_PerfFormattedData_PerfOS_Processor WHERE Name != '_Total'")) {
        EXPECT_TRUE(HoldsOrNull<std::uint64_t>(row->Item("PercentProcessorTime")));
    }
}

TEST(WmiProvider, RelatedRowsOfAnAdapter) {
    WmiQueryProvider wmi;
    // No row: no rows, no query; the namespace entry is still made.
    EXPECT_TRUE(All(wmi.QueryRelated("root\\wmi", nullptr, "Win32_NetworkAdapterConfiguration")).empty());
    EXPECT_EQ(wmi.ConnectionScopes(), (std::vector<std::string>{"root\\wmi"}));
    EXPECT_FALSE(wmi.IsConnected("root\\wmi"));

    auto adapters = All(wmi.Query(Cimv2, "SELECT DeviceID, Name FROM Win32_NetworkAdapter"));
    if (adapters.empty()) GTEST_SKIP() << "no network adapter here";
    try {
        All(wmi.QueryRelated(Cimv2, adapters[0], ""));
        FAIL() << "an empty class is refused";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "The related class must not be empty.");
    }
    // Wine's projections carry no relative path and its associators answer
    // nothing; on Windows the adapter's configuration comes back.
    try {
        for (const auto& config : wmi.QueryRelated(Cimv2, adapters[0], "Win32_NetworkAdapterConfiguration")) {
            EXPECT_TRUE(HoldsOrNull<WmiArray>(config->Item("IPAddress")));
        }
    } catch (const WmiError& e) {
        const auto status = static_cast<std::uint32_t>(e.NativeErrorCode());
        EXPECT_TRUE(status == WbemStatus::InvalidQuery || status == WbemStatus::InvalidParameter) << e.what();
    }
}

TEST(WmiProvider, WorksFromAnyThreadAndRowsOutliveTheirThread) {
    WmiQueryProvider wmi;
    All(wmi.Query(Cimv2, "SELECT Caption FROM Win32_OperatingSystem")); // connected on this thread
    WmiObject row;
    std::string error;
    std::thread worker([&] {
        try {
            for (const auto& r : wmi.Query(Cimv2, "SELECT Caption, Version FROM Win32_OperatingSystem")) row = r;
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    worker.join();
    ASSERT_EQ(error, "");
    ASSERT_TRUE(row);
    EXPECT_NE(row->Item("Caption").TryGet<std::string>(), nullptr);
}

TEST(WmiProvider, ANegativeTimeOutIsRefused) {
    EXPECT_THROW(WmiQueryProvider(std::chrono::milliseconds(-1)), platform::ArgumentOutOfRangeError);
    WmiQueryProvider bounded(std::chrono::seconds(30));
    EXPECT_EQ(All(bounded.Query(Cimv2, "SELECT Caption FROM Win32_OperatingSystem")).size(), 1u);
}

// ---- fetching rows from WMI's enumerator ----

// An enumerator that answers each Next with a scripted status and row.
class ScriptedEnumerator : public IEnumWbemClassObject {
public:
    struct Step {
        HRESULT Status;
        IWbemClassObject* Row; // handed out with a reference of its own
    };
    std::vector<Step> Script;
    std::vector<long> Timeouts;
    LONG References = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IEnumWbemClassObject) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--References); }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Next(long timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override {
        Timeouts.push_back(timeout);
        EXPECT_EQ(count, 1u) << "rows are fetched one at a time";
        *returned = 0;
        if (_next >= Script.size()) return WBEM_S_FALSE;
        const auto& step = Script[_next++];
        if (step.Row) {
            step.Row->AddRef();
            objects[0] = step.Row;
            *returned = 1;
        }
        return step.Status;
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(long, ULONG) override { return E_NOTIMPL; }

private:
    std::size_t _next = 0;
};

// Real rows of Wine's (or Windows') WMI to hand out.
std::vector<WmiObject> OperatingSystemRows(WmiQueryProvider& wmi) {
    return All(wmi.Query(Cimv2, "SELECT Caption, Version FROM Win32_OperatingSystem"));
}

IWbemClassObject* Inner(const WmiObject& row) { return dynamic_cast<WmiObjectAdapter&>(*row).GetWmiObject(); }

TEST(WmiFetch, ATimedOutFetchEndsTheEnumerationAndEarlierRowsStay) {
    WmiQueryProvider wmi;
    auto real = OperatingSystemRows(wmi);
    ASSERT_EQ(real.size(), 1u);
    ScriptedEnumerator scripted;
    scripted.Script = {{WBEM_S_NO_ERROR, Inner(real[0])}, {WBEM_S_TIMEDOUT, nullptr}};
    std::vector<WmiObject> got;
    {
        auto enumerator = MakeRowEnumerator(&scripted, 2500u, {});
        EXPECT_EQ(scripted.References, 2);
        got.push_back(enumerator->Next());
        ASSERT_TRUE(got[0]);
        EXPECT_THROW(enumerator->Next(), platform::TimeoutError);
        EXPECT_EQ(scripted.References, 1) << "the time-out released WMI's enumerator";
    }
    EXPECT_EQ(scripted.Timeouts, (std::vector<long>{2500, 2500}));
    EXPECT_NE(got[0]->Item("Caption").TryGet<std::string>(), nullptr) << "a row stays readable";
}

TEST(WmiFetch, NoTimeOutWaitsWithoutLimitAndTheEndReleases) {
    WmiQueryProvider wmi;
    auto real = OperatingSystemRows(wmi);
    ASSERT_EQ(real.size(), 1u);
    ScriptedEnumerator scripted;
    scripted.Script = {{WBEM_S_NO_ERROR, Inner(real[0])}, {WBEM_S_NO_ERROR, Inner(real[0])}};
    auto enumerator = MakeRowEnumerator(&scripted, std::nullopt, {});
    EXPECT_TRUE(enumerator->Next());
    EXPECT_TRUE(enumerator->Next());
    EXPECT_FALSE(enumerator->Next()) << "WBEM_S_FALSE ends the rows";
    EXPECT_EQ(scripted.References, 1);
    EXPECT_FALSE(enumerator->Next()) << "and stays ended";
    EXPECT_EQ(scripted.Timeouts, (std::vector<long>{static_cast<long>(WBEM_INFINITE), static_cast<long>(WBEM_INFINITE),
                                                    static_cast<long>(WBEM_INFINITE)}));
}

TEST(WmiFetch, AFailingFetchCarriesTheStatusAndTheQuery) {
    ScriptedEnumerator scripted;
    scripted.Script = {{static_cast<HRESULT>(WBEM_E_INVALID_QUERY), nullptr}};
    auto enumerator = MakeRowEnumerator(&scripted, std::nullopt,
                                        {WmiErrorContext::Step::ExecutingQuery, Cimv2, "SELECT Nope FROM Nowhere"});
    try {
        enumerator->Next();
        FAIL();
    } catch (const WmiInvalidQueryError& e) {
        EXPECT_STREQ(e.what(), "The specified query `SELECT Nope FROM Nowhere` is not valid.");
    }
    EXPECT_EQ(scripted.References, 1);

    ScriptedEnumerator lost;
    lost.Script = {{static_cast<HRESULT>(WBEM_E_TRANSPORT_FAILURE), nullptr}};
    try {
        MakeRowEnumerator(&lost, std::nullopt, {})->Next();
        FAIL();
    } catch (const WmiError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.NativeErrorCode()), WbemStatus::TransportFailure);
    }
    EXPECT_EQ(lost.References, 1);
}

TEST(WmiFetch, DroppingAnEnumerationEarlyReleasesIt) {
    WmiQueryProvider wmi;
    auto real = OperatingSystemRows(wmi);
    ScriptedEnumerator scripted;
    scripted.Script = {{WBEM_S_NO_ERROR, Inner(real[0])}, {WBEM_S_NO_ERROR, Inner(real[0])}};
    {
        auto enumerator = MakeRowEnumerator(&scripted, std::nullopt, {});
        EXPECT_TRUE(enumerator->Next());
    }
    EXPECT_EQ(scripted.References, 1);
    EXPECT_EQ(scripted.Timeouts.size(), 1u) << "the second row was never fetched";
}

// ---- VARIANTs as WMI hands them ----

TEST(WmiVariants, TypedByTheCimType) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = -1;
    EXPECT_EQ(*ConvertRawValue(VariantToRaw(v, CIM_UINT32)).TryGet<std::uint32_t>(), 4294967295u);
    EXPECT_EQ(*ConvertRawValue(VariantToRaw(v, CIM_SINT32)).TryGet<std::int32_t>(), -1);

    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    EXPECT_TRUE(*ConvertRawValue(VariantToRaw(v, CIM_BOOLEAN)).TryGet<bool>());

    v.vt = VT_NULL;
    EXPECT_TRUE(ConvertRawValue(VariantToRaw(v, CIM_STRING)).IsNull());

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"10737418240");
    EXPECT_EQ(*ConvertRawValue(VariantToRaw(text, CIM_UINT64)).TryGet<std::uint64_t>(), 10737418240ull);
    VariantClear(&text);

    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"\u00c9cran");
    EXPECT_EQ(*ConvertRawValue(VariantToRaw(text, CIM_STRING)).TryGet<std::string>(), "\xC3\x89"
                                                                                      "cran");
    VariantClear(&text);

    // An array of texts and one of uint16 carried as I4.
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_BSTR;
    array.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG i = 0;
    BSTR a = SysAllocString(L"192.168.1.1");
    SafeArrayPutElement(array.parray, &i, a);
    i = 1;
    BSTR b = SysAllocString(L"64");
    SafeArrayPutElement(array.parray, &i, b);
    SysFreeString(a);
    SysFreeString(b);
    auto texts =
        PlatformHardwareInfo::GetPropertyArray(ConvertRawValue(VariantToRaw(array, CIM_STRING | CIM_FLAG_ARRAY)));
    EXPECT_EQ(texts, (std::vector<std::string>{"192.168.1.1", "64"}));
    VariantClear(&array);

    array.vt = VT_ARRAY | VT_I4;
    array.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    const LONG units[] = {68, 69, 76};
    for (LONG k = 0; k < 3; ++k) SafeArrayPutElement(array.parray, &k, const_cast<LONG*>(&units[k]));
    auto value = ConvertRawValue(VariantToRaw(array, CIM_UINT16 | CIM_FLAG_ARRAY));
    const auto* items = value.TryGet<WmiArray>();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Items.size(), 3u);
    EXPECT_EQ(*items->Items[2].TryGet<std::uint16_t>(), 76);
    VariantClear(&array);
}

// ---- the back end on Wine's WMI and the real Windows calls ----

// A refresh either succeeds with records of the right shape, or, where Wine's
// classes lack a selected property, fails with WMI's not-found status and
// leaves the property as it was.
template <typename Refresh, typename Read, typename Check>
void RefreshOrNotFound(const char* name, Refresh refresh, Read read, Check check) {
    const auto before = read().size();
    try {
        refresh();
    } catch (const platform::NativeError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.NativeErrorCode()), WbemStatus::NotFound) << name << ": " << e.what();
        EXPECT_EQ(read().size(), before) << name << ": the property keeps its value";
        return;
    }
    for (const auto& record : read()) check(record);
}

TEST(WindowsOnWine, TheFrontPicksTheWmiBackEnd) {
    HardwareInfo hw;
    hw.RefreshOperatingSystem();
    EXPECT_FALSE(hw.OperatingSystem()->Name.empty());
    EXPECT_GE(hw.OperatingSystem()->Version.Major, 6) << hw.OperatingSystem()->VersionString;
    EXPECT_FALSE(hw.OperatingSystem()->VersionString.empty());

    hw.RefreshMemoryStatus();
    EXPECT_GT(hw.MemoryStatus()->TotalPhysical, 0u);
    EXPECT_LE(hw.MemoryStatus()->AvailablePhysical, hw.MemoryStatus()->TotalPhysical);
    EXPECT_GT(hw.MemoryStatus()->TotalVirtual, 0u);

    // The program's order of refreshes.
    RefreshOrNotFound(
        "video", [&] { hw.RefreshVideoControllerList(); }, [&] { return hw.VideoControllerList(); },
        [](const VideoController& v) { EXPECT_FALSE(v.PNPDeviceID.empty()); });
    hw.RefreshIsLaptop();
    RefreshOrNotFound(
        "network", [&] { hw.RefreshNetworkAdapterList(false, true, 0); }, [&] { return hw.NetworkAdapterList(); },
        [](const NetworkAdapter& a) { EXPECT_FALSE(a.MACAddress.empty()); });
    RefreshOrNotFound(
        "processors", [&] { hw.RefreshCPUList(true, 500, true); }, [&] { return hw.CpuList(); },
        [](const CPU& cpu) {
            EXPECT_GT(cpu.MaxClockSpeed, 0u);
            EXPECT_GT(cpu.NumberOfLogicalProcessors, 0u);
        });
    RefreshOrNotFound(
        "memory", [&] { hw.RefreshMemoryList(); }, [&] { return hw.MemoryList(); },
        [](const Memory& m) { EXPECT_GT(m.Capacity, 0u); });
    RefreshOrNotFound(
        "drives", [&] { hw.RefreshDriveList(); }, [&] { return hw.DriveList(); },
        [](const Drive& d) { EXPECT_GT(d.Size, 0u); });
    hw.RefreshBatteryList();
    RefreshOrNotFound(
        "product", [&] { hw.RefreshComputerSystemList(); }, [&] { return hw.ComputerSystemList(); },
        [](const ComputerSystem& c) { EXPECT_FALSE(c.UUID.empty()); });
    hw.RefreshAntivirusProductList();
    hw.RefreshMotherboardList();
    ASSERT_EQ(hw.MotherboardList().size(), 1u);
    EXPECT_FALSE(hw.MotherboardList()[0].Product.empty());
}

TEST(WindowsOnWine, WhatWineLacksGivesThePrescribedResult) {
    HardwareInfo hw;
    hw.RefreshAntivirusProductList();
    EXPECT_TRUE(hw.AntivirusProductList().empty()) << "no security centre: empty, no error";
    hw.RefreshIsLaptop();
    EXPECT_FALSE(hw.IsLaptop()) << "Wine's Win32_ComputerSystem has no PCSystemType: the guard gives false";
    hw.RefreshBatteryList();
    EXPECT_TRUE(hw.BatteryList().empty());
}

TEST(WindowsOnWine, TheProcessorCounterOpensOrFails) {
    auto api = CreateWindowsApi();
    std::unique_ptr<IPerformanceCounter> counter;
    try {
        counter = api->OpenPerformanceCounter("Processor Information", "% Processor Performance", "_Total");
    } catch (const platform::NativeError& e) {
        EXPECT_NE(e.NativeErrorCode(), 0) << "Wine has no processor counter: " << e.what();
        return;
    }
    // On Windows: two samples 1 ms apart; the second may have a value.
    try {
        (void)counter->NextValue();
        api->Sleep(std::chrono::milliseconds(1));
        if (auto value = counter->NextValue()) {
            EXPECT_GE(*value, 0.0f);
        }
    } catch (const platform::NativeError& e) {
        EXPECT_NE(e.NativeErrorCode(), 0) << e.what();
    }
}

TEST(WindowsOnWine, RealVersionAndMemoryCalls) {
    auto api = CreateWindowsApi();
    OsVersionInfoEx info;
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_EQ(api->RtlGetVersion(info), 0);
    EXPECT_GE(info.dwMajorVersion, 6u);
    EXPECT_GT(info.dwBuildNumber, 0u);

    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    ASSERT_TRUE(api->GlobalMemoryStatusEx(status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    status.dwLength = 12;
    EXPECT_FALSE(api->GlobalMemoryStatusEx(status)) << "the length is checked by the system";
}

} // namespace
} // namespace velquist::hardware::Windows
#endif
