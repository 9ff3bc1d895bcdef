#include <src/commands/app/commands.h>

#include <sys/base/fd.h>
#include <sys/base/log.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

quorel::Error system_error(int error_number) { return quorel::make_error(std::strerror(error_number)); }

// Where `path` writes: the file a symbolic link points to (so replacing the file keeps the link),
// after checking that it is a regular file or does not exist yet. Opens nothing, so a FIFO or a
// device at the path can neither hold the worker nor receive the bytes.
quorel::Result<std::filesystem::path> replaceable_target(std::string const& path, mode_t& mode)
{
    std::error_code ec;
    auto target = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return system_error(ec.value());
    struct stat st { };
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return system_error(errno);
        struct stat parent { };
        auto folder = target.parent_path();
        if (::stat(folder.c_str(), &parent) != 0)
            return system_error(errno);
        if (!S_ISDIR(parent.st_mode))
            return system_error(ENOTDIR);
        mode = 0666;
        return target;
    }
    if (S_ISDIR(st.st_mode))
        return system_error(EISDIR);
    if (!S_ISREG(st.st_mode))
        return quorel::make_error("not a regular file");
    mode = st.st_mode & 07777;
    return target;
}

// Replaces `path` with exactly `bytes`: they go to a new file in the same folder, which is then
// renamed over the target, so a failed write never damages the file it would replace.
quorel::Result<void> replace_file(std::string const& path, void const* bytes, std::size_t size)
{
    if (path.find('\0') != std::string::npos)
        return system_error(EINVAL);
    mode_t mode = 0666;
    QUOREL_TRY(auto target, replaceable_target(path, mode));
    auto temp = target.parent_path() / ("." + target.filename().native() + "." + new_uuid_v4() + ".tmp");
    // A new file of its own (O_EXCL), never a FIFO or a device: nothing here can block.
    quorel::Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (file.get() < 0)
        return system_error(errno);
    auto fail = [&](int error_number) {
        ::unlink(temp.c_str());
        return system_error(error_number);
    };
    // The umask applied at creation; an existing file keeps its own mode.
    if (mode != 0666 && ::fchmod(file.get(), mode) != 0)
        return fail(errno);
    auto const* data = static_cast<char const*>(bytes);
    for (std::size_t done = 0; done < size;) {
        auto n = ::write(file.get(), data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0 || file.close() != 0)
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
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
    return replace_file(path, contents.data(), contents.size());
}

std::optional<std::string> get_webview_url(shell::AppHandle& app, std::string label)
{
    return app.webview_url(label);
}

} // namespace quorel_lib::commands::app::commands
