#pragma once

// A cpp-httplib server on 127.0.0.1 and a free port, serving on its own thread for the life of
// the object. Register routes on server() before the first request arrives.

#include <httplib.h>

#include <string>
#include <thread>

namespace quorel::testing {

class LoopbackServer {
public:
    LoopbackServer()
    {
        // One request per connection: stop() then never waits out an idle keep-alive client.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound and listening already: requests queue until the loop accepts them.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only ends a loop that has started; wait for it so the destructor cannot miss it.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~LoopbackServer()
    {
        m_server.stop();
        m_thread.join();
    }
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    httplib::Server& server() { return m_server; }
    int port() const { return m_port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
};

} // namespace quorel::testing
