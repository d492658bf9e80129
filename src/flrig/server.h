#pragma once
// The flrig XML-RPC server: HTTP/1.1 on a loopback port, one POST per call, its connections
// asynchronous on the owner's network loop like the rigctl server's.
#include <memory>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

#include "rigctl/rig_access.h"
#include "util/local_server.h"

namespace tav {

class FlrigServer final : public LocalServer {
public:
    // Request bodies above this are refused; a call is a few hundred bytes.
    static constexpr size_t kMaxBody = 1 << 20;

    // Listens on 127.0.0.1:port (0: a port the system picks) and starts accepting on `io`,
    // whose loop must outlive the server (see LocalServer::open). The hooks are called on the
    // loop's thread.
    // XML-RPC clients may open a connection per call: all of them share one access to the
    // radio, made once by `makeRig` for "flrig". Calls run on `calls` (a call may wait for the
    // radio), or on the loop when none is given; its executor must outlive the connections.
    static std::shared_ptr<FlrigServer> start(boost::asio::io_context& io, int port,
                                              const rigctl::RigAccessMaker& makeRig,
                                              LocalServerHooks hooks,
                                              boost::asio::any_io_executor calls = {});

private:
    struct Private {};
    class Session;

public:
    FlrigServer(Private, boost::asio::io_context& io, const rigctl::RigAccessMaker& makeRig,
                LocalServerHooks hooks, boost::asio::any_io_executor calls);

private:
    std::shared_ptr<SocketConnection> accepted(boost::asio::ip::tcp::socket sock) override;

    const std::shared_ptr<rigctl::RigAccess> rig_;
    const boost::asio::any_io_executor calls_;
};

namespace flrig {

// Whether a Host header names this machine's loopback: "127.0.0.1", "localhost" or "[::1]",
// any port (Hamlib always writes flrig's default one). Anything else may be another site's page
// reaching the port through a rebound DNS name.
bool loopbackHost(std::string_view host);

}  // namespace flrig

}  // namespace tav
