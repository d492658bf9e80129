/*
 * Each client owns an io_context that runs only inside read, on the calling thread: one receive is
 * started at a time and given what is left of the time. readLines and closedByPeer are loops over
 * read, so they share its eof_ flag, which once set stays set and makes later reads return at
 * once. Connecting and sending block without a time limit. Failures show as false or as a shorter
 * string.
 */
#pragma once
// A blocking loopback client with time-outs, for talking to the server raw.
#include <chrono>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace tav::rigctl::test {

class TcpClient {
public:
    using Tcp = boost::asio::ip::tcp;

    explicit TcpClient(int port) : sock_(io_) {
        boost::system::error_code ec;
        sock_.connect(Tcp::endpoint(boost::asio::ip::address_v4::loopback(),
                                    static_cast<unsigned short>(port)),
                      ec);
        connected_ = !ec;
    }
    bool connected() const { return connected_; }

    bool send(std::string_view text) {
        boost::system::error_code ec;
        boost::asio::write(sock_, boost::asio::buffer(text.data(), text.size()), ec);
        return !ec;
    }

    // Reads until `want` bytes have arrived, the peer closes, or the time is up.
    std::string read(size_t want, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < want && !eof_) {
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds::zero()) break;
            char buf[4096];
            bool done = false;
            // Never asks for more than is still wanted, so surplus bytes stay in the socket for
            // the next call: with 16 bytes waiting, read(8) leaves 8.
            sock_.async_read_some(boost::asio::buffer(buf, std::min(sizeof buf, want - out.size())),
                                  [&](boost::system::error_code ec, size_t n) {
                                      out.append(buf, n);
                                      // Our own cancel at the time-out is not the peer's close.
                                      if (ec && ec != boost::asio::error::operation_aborted)
                                          eof_ = true;
                                      done = true;
                                  });
            // A context that has run out of work stays stopped, and run_for would return at once
            // without this.
            io_.restart();
            io_.run_for(left);
            if (!done) {
                // The handler refers to buf, out and done, so it must have run before they go out
                // of scope. Cancelling and then running the context to its end makes sure of that.
                sock_.cancel();
                io_.restart();
                io_.run();
            }
        }
        return out;
    }

    // Reads lines until `lines` line feeds have arrived.
    std::string readLines(int lines, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int seen = 0;
        while (seen < lines && !eof_ && std::chrono::steady_clock::now() < deadline) {
            // One byte at a time, so nothing after the last wanted line feed is taken from the
            // stream.
            std::string c = read(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()));
            if (c == "\n") ++seen;
            out += c;
        }
        return out;
    }

    // true when the peer has closed (read gives end of stream) within the time.
    bool closedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // Whatever still arrives is read and thrown away, since the end of the stream comes only
        // after it.
        while (!eof_ && std::chrono::steady_clock::now() < deadline)
            read(1 << 16, std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()));
        return eof_;
    }

    // Ends only the sending side; replies can still be read.
    void shutdownSend() {
        boost::system::error_code ec;
        sock_.shutdown(Tcp::socket::shutdown_send, ec);
    }
    void close() {
        boost::system::error_code ec;
        sock_.close(ec);
    }

private:
    // Declared before the socket, which is built on it and must be destroyed first.
    boost::asio::io_context io_;
    Tcp::socket sock_;
    bool connected_ = false;
    bool eof_ = false;
};

}  // namespace tav::rigctl::test
