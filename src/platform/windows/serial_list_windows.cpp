// The port list from the "Ports" device class, and the plain list from the serial-device map.
#include <windows.h>
#include <initguid.h>  // defines the class GUID below in this file
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "platform/serial.h"
#include "platform/windows/win_text.h"

namespace tav::platform {

namespace {

// Empty when the device lacks the property or its text does not fit the buffer.
std::wstring deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& dev, DWORD prop) {
    wchar_t buf[512];
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &dev, prop, &type, reinterpret_cast<BYTE*>(buf),
                                             sizeof buf - sizeof(wchar_t), nullptr))
        return {};
    buf[511] = L'\0';
    return buf;
}

// The COM name is kept in the device's hardware key. An unreadable key or a value that is not
// REG_SZ gives an empty name, which makes listSerialPorts() skip the device.
std::wstring portName(HDEVINFO set, SP_DEVINFO_DATA& dev) {
    HKEY key = ::SetupDiOpenDevRegKey(set, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t buf[64] = {};
    // The last element of the zeroed buffer is held back, so data stored without a terminator
    // still ends.
    DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
    LONG rc =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : std::wstring();
}

std::wstring instanceId(DEVINST inst) {
    wchar_t buf[MAX_DEVICE_ID_LEN + 1] = {};
    if (::CM_Get_Device_IDW(inst, buf, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
    return buf;
}

// The last part of a USB instance ID is the device's serial number, unless the system made one
// up (those hold "&").
std::wstring serialOf(const std::wstring& id) {
    // USB\VID_1234&PID_5678\AB12 gives AB12; a last part such as 6&1A2B&0&2 gives an empty string.
    auto sep = id.find_last_of(L'\\');
    if (sep == std::wstring::npos) return {};
    std::wstring last = id.substr(sep + 1);
    return last.find(L'&') == std::wstring::npos ? last : std::wstring();
}

bool startsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

// Lists the devices present now; the class also holds printer ports, which the COM prefix test
// drops.
std::vector<SerialPortEntry> listSerialPorts() {
    std::vector<SerialPortEntry> out;
    HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return out;
    SP_DEVINFO_DATA dev{};
    // SetupAPI checks this size and fails the enumeration if it is not set.
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
        std::wstring name = portName(set, dev);
        if (!startsWith(name, L"COM")) continue;
        SerialPortEntry e;
        e.name = narrow(name);
        std::wstring id = instanceId(dev.DevInst);
        // FTDI's driver lists its ports under its own FTDIBUS enumerator, so a test for USB alone
        // would miss them.
        e.usb = startsWith(id, L"USB\\") || startsWith(id, L"FTDIBUS\\") ||
                deviceProperty(set, dev, SPDRP_ENUMERATOR_NAME) == L"USB";
        e.product = narrow(deviceProperty(set, dev, SPDRP_FRIENDLYNAME));
        if (e.usb) {
            std::wstring serial = serialOf(id);
            DEVINST parent = 0;
            // A port that is one interface of a composite device has a system-made ID with "&" in
            // its last part; the real serial number is then in the ID of the parent. Only one
            // level up is tried.
            if (serial.empty() && ::CM_Get_Parent(&parent, dev.DevInst, 0) == CR_SUCCESS)
                serial = serialOf(instanceId(parent));
            e.serial = narrow(serial);
        }
        out.push_back(std::move(e));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return out;
}

// Here the port name is the data of each registry value, not the value's name. A key that cannot
// be opened gives an empty list.
std::vector<std::string> listSerialPortNames() {
    std::vector<std::string> names;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        // RegEnumValueW overwrites both lengths with what it returned, so they must be set to the
        // full capacity again on each round.
        DWORD valueLen = 256;
        wchar_t data[64] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t), type = 0;
        LONG rc = ::RegEnumValueW(key, i, valueName, &valueLen, nullptr, &type,
                                  reinterpret_cast<BYTE*>(data), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_SUCCESS && type == REG_SZ) names.push_back(narrow(data));
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace tav::platform
