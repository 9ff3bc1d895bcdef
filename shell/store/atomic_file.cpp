#include <shell/store/atomic_file.h>

#include <sys/base/fd.h>
#include <sys/base/log.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell::store {

namespace {

quorel::Error os_error(std::string_view what, std::filesystem::path const& path, int error_number)
{
    return quorel::make_error(fmt::format("{} {}: {}", what, quorel::log::debug_path(path), std::strerror(error_number)));
}

// Creates the missing folders of `dir`, outermost first, each with `mode` (less the umask).
quorel::Result<void> create_folders(std::filesystem::path const& dir, mode_t mode)
{
    std::vector<std::filesystem::path> missing;
    for (auto p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st { };
        if (::stat(p.c_str(), &st) == 0)
            break;
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST)
            return os_error("cannot create folder", *it, errno);
    }
    return {};
}

FileIdentity from_stat(struct stat const& st)
{
    return FileIdentity { true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec };
}

} // namespace

std::optional<FileIdentity> identity_of(std::filesystem::path const& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::optional<FileIdentity>(FileIdentity {}) : std::nullopt;
    return from_stat(st);
}

std::optional<FileIdentity> identity_of_fd(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return from_stat(st);
}

quorel::Result<FileIdentity> write_file_atomically(std::filesystem::path const& path, std::string_view bytes, FileAccess access)
{
    auto const dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    bool const owner_only = access == FileAccess::OwnerOnly;
    QUOREL_TRY_VOID(create_folders(dir, owner_only ? 0700 : 0777));

    // Unique per process and call; O_EXCL refuses a leftover of an earlier process with our pid.
    static std::atomic<std::uint64_t> counter { 0 };
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / fmt::format(".{}.{}-{}.tmp", path.filename().string(), ::getpid(), counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return os_error("cannot write", path, errno);
    }
    if (fd < 0)
        return os_error("cannot write", path, EEXIST);
    quorel::Fd file(fd);

    auto fail = [&](int error_number) -> quorel::Result<FileIdentity> {
        ::unlink(temp.c_str());
        return os_error("cannot write", path, error_number);
    };

    for (std::size_t done = 0; done < bytes.size();) {
        auto n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0)
        return fail(errno);
    // Taken before the rename, which keeps inode, size and modification time.
    auto identity = identity_of_fd(file.get());
    if (!identity)
        return fail(errno);
    if (file.close() != 0)
        return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail(errno);

    // Makes the rename itself durable; a failure here leaves a correct file, so it is not reported.
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return *identity;
}

} // namespace shell::store
