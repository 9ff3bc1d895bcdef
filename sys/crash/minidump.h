#pragma once

// Writes a crash as a minidump (the common ".dmp" container): system information, the exception
// with the crashing thread's registers, that thread's stack memory, the loaded modules (from
// /proc/PID/maps, with their ELF build ids) and the maps text itself.

#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sys::crash {

struct CrashInfo {
    int pid { 0 };
    int tid { 0 };
    int signal { 0 };
    int code { 0 };
    std::uint64_t fault_address { 0 };
    std::uint64_t gregs[23] {};
    bool has_fpu { false };
    std::uint8_t fpu[512] {};
    std::uint64_t stack_address { 0 };
    std::vector<std::uint8_t> stack;
    // The crashed process's /proc/PID/maps.
    std::string maps;
};

// The file is created anew (never follows or replaces an existing one) with mode 0600.
quorel::Result<void> write_minidump(std::filesystem::path const&, CrashInfo const&);

// The module list as the minidump holds it, for tests and reports.
struct Module {
    std::uint64_t base { 0 };
    std::uint64_t size { 0 };
    std::string path;
};
std::vector<Module> modules_from_maps(std::string const& maps);

} // namespace sys::crash
