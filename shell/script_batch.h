#pragma once

// Scripts for one window that may be sent from any thread, faster than the main loop runs (an
// upload reports its progress every 8 KiB): they are delivered on the main loop in the order they
// were added, and those added before the loop gets to them go as one script. The page still sees
// each of them as its own call; the web process gets one message per turn of the loop instead of
// one per script.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace shell {

class ScriptBatch : public std::enable_shared_from_this<ScriptBatch> {
public:
    // Queues a task for the main loop (shell::post_to_main in the program).
    using Post = std::function<void(std::function<void()>)>;
    // Main thread: runs the joined scripts in the window.
    using Deliver = std::function<void(std::string const& script)>;

    static std::shared_ptr<ScriptBatch> create(Post post, Deliver deliver);

    // Any thread. The first script of a batch posts its delivery; later ones join it until then.
    void add(std::string const& script);

private:
    ScriptBatch(Post post, Deliver deliver);
    void deliver();

    Post const m_post;
    Deliver const m_deliver;
    std::mutex m_mutex; // held only to append or take the pending text
    std::string m_pending;
};

} // namespace shell
