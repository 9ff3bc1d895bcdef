#include <shell/facilities/curl_loop.h>

#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace shell::facilities {

namespace {

class MultiLoop final : public CurlLoop {
public:
    MultiLoop()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        m_thread = std::thread([this] { run(); });
        // Lives as long as the process: never joined, never destroyed.
        m_thread.detach();
    }

    void post(std::function<void()> op) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_ops.push_back(std::move(op));
        }
        curl_multi_wakeup(m_multi);
    }

    void add(void* easy, std::function<void(int)> on_done) override
    {
        m_active[easy] = std::move(on_done);
        curl_multi_add_handle(m_multi, easy);
    }

    void remove(void* easy) override
    {
        if (m_active.erase(easy) > 0)
            curl_multi_remove_handle(m_multi, easy);
    }

private:
    // Loop thread.
    void run()
    {
        for (;;) {
            std::deque<std::function<void()>> ops;
            {
                std::lock_guard lock(m_mutex);
                ops.swap(m_ops);
            }
            for (auto& op : ops)
                op();
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                auto it = m_active.find(message->easy_handle);
                if (it == m_active.end())
                    continue;
                auto on_done = std::move(it->second);
                auto code = message->data.result;
                remove(message->easy_handle);
                on_done(static_cast<int>(code));
            }
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_ops;

    // Loop thread only.
    CURLM* m_multi { nullptr };
    std::map<void*, std::function<void(int)>> m_active;
    std::thread m_thread;
};

} // namespace

CurlLoop& CurlLoop::instance()
{
    // Never destroyed: its thread runs until the process ends.
    static auto* loop = new MultiLoop;
    return *loop;
}

} // namespace shell::facilities
