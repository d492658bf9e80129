#pragma once
// The rigctl TCP server: a loopback listener and its client connections, speaking Hamlib's
// "NET rigctl" line protocol, all asynchronous on the owner's network loop.
#include <memory>

#include <boost/asio/io_context.hpp>

#include "cat/state.h"
#include "rigctl/rig_access.h"
#include "util/local_server.h"

namespace tav {

using RigCtlHooks = LocalServerHooks;
using RigCtlStatus = LocalServerStatus;

class RigCtl final : public LocalServer {
public:
    // Listens on 127.0.0.1:port (0: a port the system picks) and starts accepting on `io`,
    // whose loop must outlive the server (see LocalServer::open). The hooks are called on the
    // loop's thread.
    // `makeRig` gives each connection its own access to the radio, which knows the client.
    static std::shared_ptr<RigCtl> start(boost::asio::io_context& io, int port,
                                         rigctl::RigAccessMaker makeRig, RigCtlHooks hooks);

private:
    struct Private {};
    class Session;

public:
    RigCtl(Private, boost::asio::io_context& io, rigctl::RigAccessMaker makeRig, RigCtlHooks hooks);

private:
    std::shared_ptr<SocketConnection> accepted(boost::asio::ip::tcp::socket sock) override;

    const rigctl::RigAccessMaker makeRig_;
};

// The status record the page shows for a local server (rigctl, flrig): "on", and with a server
// "addr", "clients" and "error".
Json serverStatusRecord(bool on, const LocalServer* server);

}  // namespace tav
