#include <src/commands/app/commands.h>

#include <sys/base/log.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace quorel_lib::commands::app::commands {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::app::commands" };

// Creates or truncates `path` and writes all of `bytes`; the system's reason on failure.
quorel::Result<void> write_all(std::string const& path, void const* bytes, std::size_t size)
{
    if (path.find('\0') != std::string::npos)
        return quorel::make_error(std::strerror(EINVAL));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return quorel::make_error(std::strerror(errno));
    auto const* data = static_cast<char const*>(bytes);
    for (std::size_t done = 0; done < size;) {
        auto n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int error_number = errno;
            ::close(fd);
            return quorel::make_error(std::strerror(error_number));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return quorel::make_error(std::strerror(errno));
    return {};
}

} // namespace

std::string new_uuid_v4()
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

quorel::Result<bool> check_first_install(shell::AppHandle& app)
{
    QUOREL_TRY(auto dir, app.app_data_dir());
    auto marker = dir / INSTALL_MARKER;
    struct stat st { };
    if (::stat(marker.c_str(), &st) == 0)
        return false;
    auto id = new_uuid_v4();
    QUOREL_TRY_VOID(write_all(marker.string(), id.data(), id.size()));
    LOG.info("First install detected, created install marker with ID: {}", id);
    return true;
}

quorel::Result<void> write_file(std::string path, std::vector<std::uint8_t> contents)
{
    return write_all(path, contents.data(), contents.size());
}

std::optional<std::string> get_webview_url(shell::AppHandle& app, std::string label)
{
    return app.webview_url(label);
}

} // namespace quorel_lib::commands::app::commands
