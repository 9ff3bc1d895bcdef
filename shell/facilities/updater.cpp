#include <shell/facilities/updater.h>
#include <sys/base/json_depth.h>

#include <shell/app_handle.h>
#include <shell/facilities/base64.h>
#include <shell/facilities/call_args.h>
#include <shell/facilities/minisign.h>
#include <sys/base/log.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::updater" };
constexpr std::uint64_t MAX_UPDATE_BYTES = 1ull << 30;
constexpr long CHECK_TIMEOUT_MS = 30'000;

struct Update {
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> notes;
    std::string url;
    minisign::Signature signature;
    // Set once downloaded and verified.
    std::filesystem::path verified_file;
};

struct Version {
    std::vector<std::uint64_t> core;
    std::vector<std::string> pre;
};

std::optional<Version> parse_version(std::string_view text)
{
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    Version v;
    auto dash = text.find('-');
    auto core = text.substr(0, dash);
    if (dash != std::string_view::npos) {
        auto pre = text.substr(dash + 1);
        if (pre.empty())
            return std::nullopt;
        while (!pre.empty()) {
            auto dot = pre.find('.');
            v.pre.emplace_back(pre.substr(0, dot));
            if (v.pre.back().empty())
                return std::nullopt;
            if (dot == std::string_view::npos)
                break;
            pre.remove_prefix(dot + 1);
        }
    }
    while (true) {
        auto dot = core.find('.');
        auto part = core.substr(0, dot);
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        v.core.push_back(n);
        if (dot == std::string_view::npos)
            break;
        core.remove_prefix(dot + 1);
    }
    if (v.core.size() != 3)
        return std::nullopt;
    return v;
}

bool numeric(std::string const& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }); }

std::string machine_arch()
{
    struct utsname u {};
    return uname(&u) == 0 ? u.machine : "x86_64";
}

// What a build is made for, as the feed's path and the signed comment name it: "linux-x86_64".
std::string update_target() { return "linux-" + machine_arch(); }

std::string fill_endpoint(std::string endpoint, std::string const& version)
{
    auto replace = [&](std::string const& key, std::string const& value) {
        for (size_t at = endpoint.find(key); at != std::string::npos; at = endpoint.find(key, at + value.size()))
            endpoint.replace(at, key.size(), value);
    };
    replace("{{target}}", "linux");
    replace("{{arch}}", machine_arch());
    replace("{{current_version}}", version);
    return endpoint;
}

bool same_ascii_case_insensitive(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view without_v(std::string_view version)
{
    if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
        version.remove_prefix(1);
    return version;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle new_curl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (curl) {
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 30'000L);
        // A stalled transfer (under 1 byte/s for a minute) fails rather than hanging the worker.
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    }
    return curl;
}

size_t append_to_string(char* data, size_t size, size_t count, void* user)
{
    auto& out = *static_cast<std::string*>(user);
    if (out.size() + size * count > (1u << 20))
        return 0; // a feed answer is small; anything larger is not one
    out.append(data, size * count);
    return size * count;
}

class UpdaterFacility final : public Plugin {
public:
    explicit UpdaterFacility(UpdaterOptions options)
        : m_options(std::move(options))
    {
    }

    ~UpdaterFacility() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
    }

    std::string_view name() const override { return "updater"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        auto const& context = app.context();
        m_version = context.identity.version;
        m_product = context.identity.package_name.empty() ? context.identity.product_name : context.identity.package_name;
        if (context.plugin_settings.contains("updater"))
            m_settings = context.plugin_settings["updater"];
        if (m_options.install_target.empty()) {
            std::error_code ec;
            // Resolved now, before an update could replace (and so rename) the running file.
            m_options.install_target = std::filesystem::read_symlink("/proc/self/exe", ec);
        }
        m_worker = std::jthread([this](std::stop_token) { run(); });
        post([this] { remove_stale_downloads(); });
        return {};
    }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto responder = std::make_shared<Responder>(std::move(call.responder));
        if (call.command == "check") {
            post([this, responder] { answer(*responder, check()); });
            return;
        }
        auto rid = args->unsigned_integer("rid");
        if (!rid) {
            responder->reject(rid.error());
            return;
        }
        if (call.command == "install") {
            post([this, responder, rid = rid.value()] { answer(*responder, install(rid)); });
            return;
        }
        if (call.command != "download" && call.command != "download_and_install") {
            call.responder = std::move(*responder);
            reject_unsupported(call);
            return;
        }
        auto channel = args->channel("onEvent");
        if (!channel) {
            responder->reject(channel.error());
            return;
        }
        bool const and_install = call.command == "download_and_install";
        post([this, responder, rid = rid.value(), channel = channel.release_value(), and_install] {
            auto downloaded = download(rid, channel);
            if (!downloaded || !and_install) {
                answer(*responder, std::move(downloaded));
                return;
            }
            answer(*responder, install(rid));
        });
    }

private:
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }

    void run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
                if (m_stopping)
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    // ".quorel.update-" and mkostemp's six letters or digits: the name of a download in progress.
    bool is_download_name(std::string_view name) const
    {
        auto const prefix = "." + m_options.install_target.filename().string() + ".update-";
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6)
            return false;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
            [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    }

    // A download of a run that was killed stays beside the program; the next start removes it.
    // Only this program's own: names of exactly the download pattern, regular files of this user,
    // opened without following a link (a link of that name is left alone, and so is what it
    // points to), and none that a running download holds locked. Worker thread.
    void remove_stale_downloads() const
    {
        if (m_options.install_target.empty())
            return;
        auto folder = m_options.install_target.parent_path();
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return;
        DIR* listing = ::fdopendir(dir);
        if (!listing) {
            ::close(dir);
            return;
        }
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(listing))
            if (is_download_name(entry->d_name))
                names.emplace_back(entry->d_name);
        for (auto const& name : names) {
            int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            struct stat named {};
            bool const ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
                && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                // Still the file that was checked, not one put in its place meanwhile.
                && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
            if (ours) {
                if (::unlinkat(dir, name.c_str(), 0) == 0)
                    LOG.info("Removed {}, the download of an update that did not finish", name);
                else
                    LOG.warn("Cannot remove {}, the download of an update that did not finish: {}", name, std::strerror(errno));
            }
            ::close(fd);
        }
        ::closedir(listing);
    }

    quorel::Result<minisign::PublicKey> public_key() const
    {
        auto pubkey = m_settings.value("pubkey", std::string());
        auto text = base64_decode(pubkey);
        if (pubkey.empty() || !text)
            return quorel::make_error("the update signing key is missing or invalid");
        return minisign::parse_public_key(std::string(text->begin(), text->end()));
    }

    quorel::Result<nlohmann::json> check()
    {
        if (!m_settings.is_object() || !m_settings.value("active", true))
            return quorel::make_error("the updater is not configured");
        // A build without a signing key could never install anything: say so before asking the feed.
        if (m_settings.value("pubkey", std::string()).empty())
            return quorel::make_error("updates are turned off in this build (it was built without an update signing key)");
        if (auto writable = check_install_folder(); !writable)
            return writable.release_error();
        auto endpoints = m_settings.value("endpoints", nlohmann::json::array());
        if (!endpoints.is_array() || endpoints.empty())
            return quorel::make_error("the updater has no endpoint");

        quorel::Error last = quorel::make_error("the updater has no endpoint");
        for (auto const& endpoint : endpoints) {
            if (!endpoint.is_string())
                continue;
            auto result = check_endpoint(fill_endpoint(endpoint.get<std::string>(), m_version));
            if (result)
                return result;
            last = result.release_error();
        }
        return last;
    }

    // An update is a rename next to the program file; a program in a folder the user cannot
    // write (a system-wide installation) is updated by the system's package manager instead.
    quorel::Result<void> check_install_folder() const
    {
        if (m_options.install_target.empty())
            return quorel::make_error("cannot find the program file to update");
        auto folder = m_options.install_target.parent_path();
        if (::access(folder.c_str(), W_OK) != 0)
            return quorel::make_error(fmt::format("this program is installed in {}, which it cannot write: update it with the system's package manager", folder.string()));
        return {};
    }

    // The signed trusted comment must be exactly "<product> <version> <target>" ("quorel 1.7.0
    // linux-x86_64"): this program (its package name, in any letter case), the version the feed
    // announces, and this system. Otherwise a validly signed build of another version (an older
    // one, offered as newer) or for another system could be installed.
    quorel::Result<void> check_signed_description(std::string_view comment, std::string_view version) const
    {
        auto const expected = fmt::format("{} {} {}", m_product, version, update_target());
        std::vector<std::string_view> words;
        for (std::string_view rest = comment; !rest.empty();) {
            auto blank = rest.find(' ');
            words.push_back(rest.substr(0, blank));
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        bool const names_this_build = words.size() == 3 && !comment.ends_with(' ') && same_ascii_case_insensitive(words[0], m_product)
            && without_v(words[1]) == without_v(version) && words[2] == update_target();
        if (!names_this_build)
            return quorel::make_error(fmt::format("the update was refused: the feed offers {} but its signature is for \"{}\"", expected, comment));
        return {};
    }

    quorel::Result<nlohmann::json> check_endpoint(std::string const& url)
    {
        auto curl = new_curl();
        if (!curl)
            return quorel::make_error("failed to create an HTTP handle");
        std::string body;
        curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, CHECK_TIMEOUT_MS);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &append_to_string);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
        auto code = curl_easy_perform(curl.get());
        curl_slist_free_all(headers);
        if (code != CURLE_OK)
            return quorel::make_error(fmt::format("the update check failed: {}", curl_easy_strerror(code)));
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status == 204)
            return nlohmann::json(nullptr);
        if (status != 200)
            return quorel::make_error(fmt::format("the update feed answered {}", status));

        auto feed = quorel::json::parse_or_discarded<nlohmann::json>(body);
        if (feed.is_discarded() || !feed.is_object() || !feed.contains("version") || !feed["version"].is_string() || !feed.contains("url")
            || !feed["url"].is_string() || !feed.contains("signature") || !feed["signature"].is_string())
            return quorel::make_error("the update feed's answer is not a valid update");
        auto version = feed["version"].get<std::string>();
        if (version.starts_with('v') || version.starts_with('V'))
            version.erase(0, 1);
        auto newer = compare_versions(version, m_version);
        if (!newer)
            return quorel::make_error(fmt::format("the update feed names an invalid version: {}", version));
        if (*newer <= 0)
            return nlohmann::json(nullptr);

        auto signature_text = base64_decode(feed["signature"].get<std::string>());
        if (!signature_text)
            return quorel::make_error("the update's signature is invalid");
        QUOREL_TRY(auto signature, minisign::parse_signature(std::string(signature_text->begin(), signature_text->end())));
        // The feed's version is only a claim; the signed comment is what the key's owner says the
        // build is. Checked before anyone is asked, so nothing older or foreign is downloaded.
        QUOREL_TRY(auto key, public_key());
        QUOREL_TRY_VOID(minisign::verify_trusted_comment(key, signature));
        QUOREL_TRY_VOID(check_signed_description(signature.trusted_comment, version));

        Update update;
        update.version = version;
        if (feed.contains("pub_date") && feed["pub_date"].is_string())
            update.date = feed["pub_date"].get<std::string>();
        if (feed.contains("notes") && feed["notes"].is_string())
            update.notes = feed["notes"].get<std::string>();
        update.url = feed["url"].get<std::string>();
        update.signature = std::move(signature);

        nlohmann::json answer {
            { "currentVersion", m_version },
            { "version", update.version },
            { "date", update.date ? nlohmann::json(*update.date) : nlohmann::json(nullptr) },
            { "body", update.notes ? nlohmann::json(*update.notes) : nlohmann::json(nullptr) },
        };
        std::lock_guard lock(m_mutex);
        auto rid = m_next_rid++;
        m_updates[rid] = std::move(update);
        answer["rid"] = rid;
        return answer;
    }

    struct Download {
        int fd { -1 };
        std::uint64_t bytes { 0 };
        bool started { false };
        bool too_large { false };
        bool write_failed { false };
        CURL* curl { nullptr };
        Channel const* channel { nullptr };
        minisign::Verifier* verifier { nullptr };
    };

    static void send_started(Download& d)
    {
        if (d.started)
            return;
        d.started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(d.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        d.channel->send({ { "event", "Started" }, { "data", { { "contentLength", length >= 0 ? nlohmann::json(length) : nlohmann::json(nullptr) } } } });
    }

    static size_t write_download(char* data, size_t size, size_t count, void* user)
    {
        auto& d = *static_cast<Download*>(user);
        size_t const bytes = size * count;
        send_started(d);
        if (d.bytes + bytes > MAX_UPDATE_BYTES) {
            d.too_large = true;
            return 0;
        }
        for (size_t done = 0; done < bytes;) {
            auto n = ::write(d.fd, data + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                d.write_failed = true;
                return 0;
            }
            done += static_cast<size_t>(n);
        }
        d.verifier->update(reinterpret_cast<std::uint8_t const*>(data), bytes);
        d.bytes += bytes;
        d.channel->send({ { "event", "Progress" }, { "data", { { "chunkLength", bytes } } } });
        return bytes;
    }

    quorel::Result<nlohmann::json> download(std::uint64_t rid, Channel const& channel)
    {
        Update update;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_updates.find(rid);
            if (it == m_updates.end())
                return quorel::make_error(fmt::format("unknown update {}", rid));
            update = it->second;
        }
        // Refuse before downloading anything when no trusted key exists.
        QUOREL_TRY(auto key, public_key());
        if (m_options.install_target.empty())
            return quorel::make_error("cannot find the program file to update");

        // Written next to the program so that installing is a rename on the same file system.
        auto temp = m_options.install_target.parent_path() / ("." + m_options.install_target.filename().string() + ".update-XXXXXX");
        std::string pattern = temp.string();
        int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return quorel::make_error(fmt::format("cannot write the update next to the program: {}", std::strerror(errno)));
        std::filesystem::path temp_path = pattern;
        // Held while the file is written, so that this program started meanwhile with another
        // home (which the single-instance check does not see) does not take it for a stale one.
        ::flock(fd, LOCK_EX | LOCK_NB);
        auto discard = [&](quorel::Error error) -> quorel::Result<nlohmann::json> {
            ::close(fd);
            ::unlink(temp_path.c_str());
            return error;
        };

        auto curl = new_curl();
        if (!curl)
            return discard(quorel::make_error("failed to create an HTTP handle"));
        minisign::Verifier verifier(key, update.signature);
        Download d { fd, 0, false, false, false, curl.get(), &channel, &verifier };
        curl_easy_setopt(curl.get(), CURLOPT_URL, update.url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &write_download);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &d);
        auto code = curl_easy_perform(curl.get());
        if (d.too_large)
            return discard(quorel::make_error("the update is larger than allowed"));
        if (d.write_failed)
            return discard(quorel::make_error(fmt::format("cannot write the update: {}", std::strerror(errno))));
        if (code != CURLE_OK)
            return discard(quorel::make_error(fmt::format("the update download failed: {}", curl_easy_strerror(code))));
        send_started(d);
        channel.send({ { "event", "Finished" } });

        if (::fsync(fd) != 0)
            return discard(quorel::make_error(fmt::format("cannot write the update: {}", std::strerror(errno))));
        if (auto verified = verifier.verify(); !verified)
            return discard(verified.release_error());
        ::close(fd);
        LOG.info("Update {} downloaded and verified", update.version);

        std::lock_guard lock(m_mutex);
        if (auto it = m_updates.find(rid); it != m_updates.end())
            it->second.verified_file = temp_path;
        return nlohmann::json(nullptr);
    }

    quorel::Result<nlohmann::json> install(std::uint64_t rid)
    {
        std::filesystem::path file;
        std::string version;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_updates.find(rid);
            if (it == m_updates.end())
                return quorel::make_error(fmt::format("unknown update {}", rid));
            file = it->second.verified_file;
            version = it->second.version;
        }
        if (file.empty())
            return quorel::make_error("the update has not been downloaded and verified");
        auto const& target = m_options.install_target;
        if (::chmod(file.c_str(), 0755) != 0 || ::rename(file.c_str(), target.c_str()) != 0) {
            auto error = quorel::make_error(fmt::format("cannot install the update: {}", std::strerror(errno)));
            ::unlink(file.c_str());
            return error;
        }
        // The rename is durable only once the folder's entry is on disk.
        if (int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        {
            std::lock_guard lock(m_mutex);
            m_updates.erase(rid);
        }
        LOG.info("Update {} installed", version);
        return nlohmann::json(nullptr);
    }

    UpdaterOptions m_options;
    std::string m_version;
    // The package name ("quorel") that a signed comment must name.
    std::string m_product;
    nlohmann::json m_settings = nlohmann::json::object();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping { false };
    std::map<std::uint64_t, Update> m_updates;
    std::uint64_t m_next_rid { 1 };
    std::jthread m_worker;
};

} // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b)
{
    auto va = parse_version(a);
    auto vb = parse_version(b);
    if (!va || !vb)
        return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (va->core[i] != vb->core[i])
            return va->core[i] < vb->core[i] ? -1 : 1;
    // A pre-release comes before its release.
    if (va->pre.empty() || vb->pre.empty())
        return va->pre.empty() == vb->pre.empty() ? 0 : (va->pre.empty() ? 1 : -1);
    for (size_t i = 0; i < std::min(va->pre.size(), vb->pre.size()); ++i) {
        auto const& x = va->pre[i];
        auto const& y = vb->pre[i];
        if (x == y)
            continue;
        if (numeric(x) && numeric(y)) {
            // Compared as numbers of any length: the shorter is smaller, then digit by digit.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            return x < y ? -1 : 1;
        }
        if (numeric(x) != numeric(y))
            return numeric(x) ? -1 : 1;
        return x < y ? -1 : 1;
    }
    return va->pre.size() == vb->pre.size() ? 0 : (va->pre.size() < vb->pre.size() ? -1 : 1);
}

std::unique_ptr<Plugin> updater_facility(UpdaterOptions options) { return std::make_unique<UpdaterFacility>(std::move(options)); }

} // namespace shell::facilities
