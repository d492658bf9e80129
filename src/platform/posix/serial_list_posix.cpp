// The port list: libserialport for the USB details, sysfs for the plain names.
#include <dirent.h>
#include <libserialport.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/serial.h"

namespace tav::platform {

namespace {

// libserialport returns null for a detail it does not have, and building a std::string from null
// is undefined, so null becomes an empty string.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

}  // namespace

std::vector<SerialPortEntry> listSerialPorts() {
    std::vector<SerialPortEntry> out;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return out;
    // The array ends with a null pointer, which is what stops the loop.
    for (sp_port** p = ports; p && *p; ++p) {
        SerialPortEntry e;
        e.name = text(sp_get_port_name(*p));
        e.usb = sp_get_port_transport(*p) == SP_TRANSPORT_USB;
        if (e.usb) {
            e.product = text(sp_get_port_usb_product(*p));
            e.serial = text(sp_get_port_usb_serial(*p));
        }
        // Reached with an empty product for a port that is not USB, or a USB one that gives no
        // product text.
        if (e.product.empty()) e.product = text(sp_get_port_description(*p));
        out.push_back(std::move(e));
    }
    // The strings belong to the list, so text() has to copy them before this call.
    sp_free_port_list(ports);
    return out;
}

std::vector<std::string> listSerialPortNames() {
    // Every tty with a device behind it; virtual consoles and pseudo-terminals have none.
    std::vector<std::string> names;
    DIR* d = ::opendir("/sys/class/tty");
    if (!d) return names;
    while (dirent* ent = ::readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        struct stat st {};
        std::string dev = "/sys/class/tty/" + n + "/device";
        if (::stat(dev.c_str(), &st) == 0) names.push_back("/dev/" + n);
    }
    ::closedir(d);
    // readdir gives no useful order. The sort compares characters, so ttyUSB10 comes before
    // ttyUSB2.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tav::platform
