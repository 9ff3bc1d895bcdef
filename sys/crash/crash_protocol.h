#pragma once

// The messages between a process and its crash-reporter child, over a local sequenced-packet
// socket (each send is one whole message, so heartbeats never interleave with a report).
//
//   parent → child: Hello once, then a Heartbeat every 2.5 s; on a crash: CrashHeader, up to
//                   64 KiB of stack as StackChunk messages, CrashEnd.
//   child → parent: one byte after CrashEnd, once the child has read what it needs from the
//                   parent's memory maps; the parent then dies with its signal.

#include <cstdint>

namespace sys::crash::protocol {

inline constexpr std::uint32_t MAGIC = 0x31524351; // "QCR1"
inline constexpr char const* SERVER_ARGUMENT = "--crash-reporter-server";

enum class Type : std::uint32_t { Hello = 1, Heartbeat = 2, CrashHeader = 3, StackChunk = 4, CrashEnd = 5 };

struct Header {
    std::uint32_t magic { MAGIC };
    Type type;
};

struct Hello {
    Header header { MAGIC, Type::Hello };
    std::int32_t pid { 0 };
    char session_id[40] {};
};

struct CrashHeader {
    Header header { MAGIC, Type::CrashHeader };
    std::int32_t signal { 0 };
    std::int32_t code { 0 };
    std::uint64_t fault_address { 0 };
    std::int32_t tid { 0 };
    std::int32_t has_fpu { 0 };
    // General registers in the kernel's signal-frame order (REG_R8 … REG_CR2).
    std::uint64_t gregs[23] {};
    // The FXSAVE area: x87, MXCSR and the XMM registers.
    std::uint8_t fpu[512] {};
    char reason[512] {};
};

struct StackChunk {
    Header header { MAGIC, Type::StackChunk };
    std::uint64_t address { 0 };
    std::uint32_t length { 0 };
    // `length` bytes of memory follow in the same message.
};

inline constexpr std::uint32_t STACK_CHUNK_BYTES = 16 * 1024;
inline constexpr std::uint32_t MAX_STACK_BYTES = 64 * 1024;

} // namespace sys::crash::protocol
