#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

class Battery {
public:
    std::uint32_t FullChargeCapacity = 0;
    std::uint32_t DesignCapacity = 0;
    std::uint16_t BatteryStatus = 0;
    std::uint16_t EstimatedChargeRemaining = 0;
    std::uint32_t EstimatedRunTime = 0;
    std::uint32_t ExpectedLife = 0;
    std::uint32_t MaxRechargeTime = 0;
    std::uint32_t TimeOnBattery = 0;
    std::uint32_t TimeToFullCharge = 0;

    // The stored text when a back end set one, else the text for BatteryStatus.
    std::string BatteryStatusDescription() const;
    void SetBatteryStatusDescription(std::string text) { _batteryStatusDescription = std::move(text); }

    std::string ToString() const;

private:
    std::string _batteryStatusDescription;
};

} // namespace velquist::hardware
