#include <sys/crash/minidump.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace sys::crash {

namespace {

// Stream types and constants of the minidump container.
constexpr std::uint32_t SIGNATURE = 0x504d444d; // "MDMP"
constexpr std::uint32_t VERSION = 0x0000a793;
constexpr std::uint32_t THREAD_LIST_STREAM = 3;
constexpr std::uint32_t MODULE_LIST_STREAM = 4;
constexpr std::uint32_t MEMORY_LIST_STREAM = 5;
constexpr std::uint32_t EXCEPTION_STREAM = 6;
constexpr std::uint32_t SYSTEM_INFO_STREAM = 7;
constexpr std::uint32_t LINUX_MAPS_STREAM = 0x47670009;
constexpr std::uint16_t ARCHITECTURE_AMD64 = 9;
constexpr std::uint32_t PLATFORM_LINUX = 0x8201;
constexpr std::uint32_t CONTEXT_AMD64_FULL = 0x0010000f; // control, integer, segments, floating point
constexpr std::uint32_t CONTEXT_SIZE = 1232;
constexpr std::uint32_t ELF_BUILD_ID_CV_SIGNATURE = 0x4270454c;

class Writer {
public:
    std::uint32_t offset() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v) { raw(&v, sizeof v); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void u64(std::uint64_t v) { raw(&v, sizeof v); }
    void raw(void const* data, size_t size)
    {
        auto const* p = static_cast<std::uint8_t const*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void align4()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void patch_u32(std::uint32_t at, std::uint32_t v) { std::memcpy(m_bytes.data() + at, &v, sizeof v); }
    std::vector<std::uint8_t> const& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A MINIDUMP_STRING: byte length, UTF-16 code units, a terminating zero unit.
std::uint32_t write_string(Writer& w, std::string const& utf8)
{
    std::u16string units;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0xfffd;
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 0x6 && i + 1 < utf8.size())
            cp = ((c & 0x1f) << 6) | (utf8[i + 1] & 0x3f), len = 2;
        else if ((c >> 4) == 0xe && i + 2 < utf8.size())
            cp = ((c & 0x0f) << 12) | ((utf8[i + 1] & 0x3f) << 6) | (utf8[i + 2] & 0x3f), len = 3;
        else if ((c >> 3) == 0x1e && i + 3 < utf8.size())
            cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3f) << 12) | ((utf8[i + 2] & 0x3f) << 6) | (utf8[i + 3] & 0x3f), len = 4;
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    w.align4();
    auto rva = w.offset();
    w.u32(static_cast<std::uint32_t>(units.size() * 2));
    for (auto u : units)
        w.u16(static_cast<std::uint16_t>(u));
    w.u16(0);
    return rva;
}

std::uint32_t write_context(Writer& w, CrashInfo const& crash)
{
    auto const* g = crash.gregs;
    w.align4();
    auto rva = w.offset();
    w.zeros(6 * 8); // parameter home addresses
    w.u32(CONTEXT_AMD64_FULL);
    std::uint32_t mxcsr = 0;
    if (crash.has_fpu)
        std::memcpy(&mxcsr, crash.fpu + 24, sizeof mxcsr);
    w.u32(mxcsr);
    std::uint64_t csgsfs = g[18];
    w.u16(static_cast<std::uint16_t>(csgsfs & 0xffff)); // cs
    w.u16(0);                                           // ds
    w.u16(0);                                           // es
    w.u16(static_cast<std::uint16_t>((csgsfs >> 32) & 0xffff)); // fs
    w.u16(static_cast<std::uint16_t>((csgsfs >> 16) & 0xffff)); // gs
    w.u16(0);                                           // ss
    w.u32(static_cast<std::uint32_t>(g[17]));           // eflags
    w.zeros(6 * 8);                                     // debug registers
    // rax rcx rdx rbx rsp rbp rsi rdi r8-r15 rip, from the signal frame's order.
    for (int index : { 13, 14, 12, 11, 15, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7, 16 })
        w.u64(g[index]);
    if (crash.has_fpu)
        w.raw(crash.fpu, sizeof crash.fpu);
    else
        w.zeros(512);
    w.zeros(26 * 16 + 6 * 8); // vector registers and control
    return rva;
}

std::vector<std::uint8_t> elf_build_id(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    Elf64_Ehdr eh {};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    for (int i = 0; i < eh.e_phnum && i < 256; ++i) {
        Elf64_Phdr ph {};
        in.seekg(static_cast<std::streamoff>(eh.e_phoff + static_cast<std::uint64_t>(i) * eh.e_phentsize));
        if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph))
            return {};
        if (ph.p_type != PT_NOTE || ph.p_filesz > (1u << 20))
            continue;
        std::vector<char> notes(ph.p_filesz);
        in.seekg(static_cast<std::streamoff>(ph.p_offset));
        if (!in.read(notes.data(), static_cast<std::streamsize>(notes.size())))
            continue;
        size_t pos = 0;
        while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
            Elf64_Nhdr nh {};
            std::memcpy(&nh, notes.data() + pos, sizeof nh);
            pos += sizeof nh;
            size_t name_size = (nh.n_namesz + 3) & ~size_t(3);
            size_t desc_size = (nh.n_descsz + 3) & ~size_t(3);
            if (pos + name_size + nh.n_descsz > notes.size())
                break;
            bool gnu = nh.n_namesz == 4 && std::memcmp(notes.data() + pos, "GNU", 4) == 0;
            if (gnu && nh.n_type == NT_GNU_BUILD_ID) {
                auto const* d = reinterpret_cast<std::uint8_t const*>(notes.data() + pos + name_size);
                return { d, d + nh.n_descsz };
            }
            pos += name_size + desc_size;
        }
    }
    return {};
}

std::uint32_t processor_count()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 && n < 256 ? static_cast<std::uint32_t>(n) : 1;
}

} // namespace

std::vector<Module> modules_from_maps(std::string const& maps)
{
    std::vector<Module> modules;
    std::map<std::string, size_t> index;
    std::map<std::string, bool> executable;
    std::istringstream in(maps);
    for (std::string line; std::getline(in, line);) {
        unsigned long long start = 0, end = 0, offset = 0;
        char perms[5] {};
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %4s %llx %*s %*s %n", &start, &end, perms, &offset, &path_at) < 4 || path_at <= 0)
            continue;
        std::string path = line.substr(static_cast<size_t>(path_at));
        if (path.empty() || path.front() != '/')
            continue;
        if (perms[2] == 'x')
            executable[path] = true;
        auto it = index.find(path);
        if (it == index.end()) {
            if (offset != 0)
                continue; // a module starts with the mapping of its first page
            index[path] = modules.size();
            modules.push_back({ start, end - start, path });
        } else {
            auto& m = modules[it->second];
            if (end > m.base + m.size)
                m.size = end - m.base;
        }
    }
    std::vector<Module> out;
    for (auto& m : modules)
        if (executable[m.path])
            out.push_back(std::move(m));
    return out;
}

quorel::Result<void> write_minidump(std::filesystem::path const& path, CrashInfo const& crash)
{
    constexpr std::uint32_t STREAMS = 6;
    Writer w;
    w.u32(SIGNATURE);
    w.u32(VERSION);
    w.u32(STREAMS);
    w.u32(32); // the directory follows the header
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(std::time(nullptr)));
    w.u64(0);
    auto directory = w.offset();
    w.zeros(STREAMS * 12);
    std::uint32_t next_entry = 0;
    auto set_entry = [&](std::uint32_t type, std::uint32_t rva, std::uint32_t size) {
        auto at = directory + next_entry++ * 12;
        w.patch_u32(at, type);
        w.patch_u32(at + 4, size);
        w.patch_u32(at + 8, rva);
    };

    auto context_rva = write_context(w, crash);

    // The crashing thread's stack.
    w.align4();
    auto stack_rva = w.offset();
    w.raw(crash.stack.data(), crash.stack.size());
    auto stack_size = static_cast<std::uint32_t>(crash.stack.size());

    // System information.
    struct utsname u {};
    uname(&u);
    auto csd_rva = write_string(w, fmt::format("{} {} {} {}", u.sysname, u.release, u.version, u.machine));
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    w.align4();
    auto sysinfo_rva = w.offset();
    w.u16(ARCHITECTURE_AMD64);
    w.u16(0);
    w.u16(0);
    w.u8(static_cast<std::uint8_t>(processor_count()));
    w.u8(0);
    w.u32(major);
    w.u32(minor);
    w.u32(build);
    w.u32(PLATFORM_LINUX);
    w.u32(csd_rva);
    w.u16(0);
    w.u16(0);
    w.zeros(24);
    set_entry(SYSTEM_INFO_STREAM, sysinfo_rva, w.offset() - sysinfo_rva);

    // The exception.
    auto exception_rva = w.offset();
    w.u32(static_cast<std::uint32_t>(crash.tid));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(crash.signal));
    w.u32(static_cast<std::uint32_t>(crash.code));
    w.u64(0);
    w.u64(crash.fault_address ? crash.fault_address : crash.gregs[16]);
    w.u32(0);
    w.u32(0);
    w.zeros(15 * 8);
    w.u32(CONTEXT_SIZE);
    w.u32(context_rva);
    set_entry(EXCEPTION_STREAM, exception_rva, w.offset() - exception_rva);

    // The thread list: the crashing thread.
    auto threads_rva = w.offset();
    w.u32(1);
    w.u32(static_cast<std::uint32_t>(crash.tid));
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u64(0);
    w.u64(crash.stack_address);
    w.u32(stack_size);
    w.u32(stack_rva);
    w.u32(CONTEXT_SIZE);
    w.u32(context_rva);
    set_entry(THREAD_LIST_STREAM, threads_rva, w.offset() - threads_rva);

    // The memory list: the same stack bytes.
    auto memory_rva = w.offset();
    w.u32(1);
    w.u64(crash.stack_address);
    w.u32(stack_size);
    w.u32(stack_rva);
    set_entry(MEMORY_LIST_STREAM, memory_rva, w.offset() - memory_rva);

    // Modules: names and build-id records first, then the list that points at them.
    auto modules = modules_from_maps(crash.maps);
    std::vector<std::uint32_t> name_rvas;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cv_records;
    for (auto const& m : modules) {
        name_rvas.push_back(write_string(w, m.path));
        auto id = elf_build_id(m.path);
        if (id.empty()) {
            cv_records.emplace_back(0, 0);
            continue;
        }
        w.align4();
        auto rva = w.offset();
        w.u32(ELF_BUILD_ID_CV_SIGNATURE);
        w.raw(id.data(), id.size());
        cv_records.emplace_back(w.offset() - rva, rva);
    }
    w.align4();
    auto modules_rva = w.offset();
    w.u32(static_cast<std::uint32_t>(modules.size()));
    for (size_t i = 0; i < modules.size(); ++i) {
        w.u64(modules[i].base);
        w.u32(static_cast<std::uint32_t>(modules[i].size));
        w.u32(0);
        w.u32(0);
        w.u32(name_rvas[i]);
        w.zeros(13 * 4); // version information
        w.u32(cv_records[i].first);
        w.u32(cv_records[i].second);
        w.u32(0);
        w.u32(0);
        w.u64(0);
        w.u64(0);
    }
    set_entry(MODULE_LIST_STREAM, modules_rva, w.offset() - modules_rva);

    auto maps_rva = w.offset();
    w.raw(crash.maps.data(), crash.maps.size());
    set_entry(LINUX_MAPS_STREAM, maps_rva, w.offset() - maps_rva);

    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return quorel::make_error(fmt::format("failed to create {}: {}", path.string(), std::strerror(errno)));
    auto const& bytes = w.bytes();
    size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            auto error = std::strerror(errno);
            ::close(fd);
            return quorel::make_error(fmt::format("failed to write {}: {}", path.string(), error));
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return {};
}

} // namespace sys::crash
