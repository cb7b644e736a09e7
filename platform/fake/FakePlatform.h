/*
 * Bundles one scriptable double for each platform interface as members. Get wraps their addresses
 * in a Platform for the code under test. Tests script and inspect the same objects through the
 * accessors, so a change made through an accessor is seen at once by code holding the Platform.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeConnectivity.h"
#include "platform/fake/FakeDialUp.h"
#include "platform/fake/FakeIcmp.h"
#include "platform/fake/FakeOtherWindows.h"
#include "platform/fake/FakePower.h"
#include "platform/fake/FakeRegistry.h"
#include "platform/fake/FakeSerialPorts.h"
#include "platform/fake/FakeSystemInfo.h"

namespace platform {

// The test backend: owns one double of each interface and hands them out as a
// Platform, which stays valid while this object lives.
class FakePlatform final {
public:
    FakePlatform() = default;
    // Copying is deleted, which also removes the implicit move, because handed-out Platforms point
    // at these members and the object must stay where it is.
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // May be called any number of times; every result points at the same doubles.
    Platform Get();

    // Returns the same double that Get hands out, for scripting it or reading what happened.
    FakeConnectivity& Connectivity() { return m_connectivity; }
    FakeClock& Clock() { return m_clock; }
    FakeSystemInfo& SystemInfo() { return m_systemInfo; }
    FakeRegistry& Registry() { return m_registry; }
    FakeDialUpService& DialUp() { return m_dialUp; }
    FakeSerialPorts& SerialPorts() { return m_serialPorts; }
    FakeIcmp& Icmp() { return m_icmp; }
    FakePower& Power() { return m_power; }
    FakeOtherWindows& OtherWindows() { return m_otherWindows; }

private:
    FakeConnectivity m_connectivity;
    FakeClock m_clock;
    FakeSystemInfo m_systemInfo;
    FakeRegistry m_registry;
    FakeDialUpService m_dialUp;
    FakeSerialPorts m_serialPorts;
    FakeIcmp m_icmp;
    FakePower m_power;
    FakeOtherWindows m_otherWindows;
};

} // namespace platform
