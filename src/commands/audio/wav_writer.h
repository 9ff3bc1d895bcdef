#pragma once

// A WAV file writer whose header bytes are fixed by this program: 16-bit (or 8-bit) mono and
// stereo files get the 44-byte header (format tag 1, a 16-byte "fmt " chunk, then "data"); more
// than two channels, more than 16 bits or float samples get the extensible form (format tag
// 65534, a 40-byte "fmt " chunk). The data chunk is always the last chunk, and flush() keeps the
// header's sizes in step with the samples on disk, so a file whose writer never finalized it
// still says how many samples it holds at its last flush.
//
// A failed write (a full disk) keeps the whole samples that reached the file, cuts off anything
// after them, and makes the writer refuse every later write with the same error text; finalize()
// still writes the header for exactly the samples on disk (and reports the failure). So the
// header never counts bytes that are not there.
//
// Not thread-safe: one thread at a time (the recording shares it through a locked slot).

#include <src/commands/audio/wav_format.h>
#include <sys/base/result.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// Error::code of a create that found the file already there.
inline constexpr char const* ERROR_CODE_EXISTS = "exists";
// Error::code of a write that found the file system full (or the user's quota used up).
inline constexpr char const* ERROR_CODE_NO_SPACE = "no_space";

class WavWriter {
public:
    enum class Existing { Fail, Replace };

    // Creates the file and writes a header for no samples. Existing::Fail refuses a file that is
    // already there (the error text is the system's "File exists").
    static quorel::Result<std::unique_ptr<WavWriter>> create(std::filesystem::path const&, WavFormat, Existing);

    // Finalizes a file that is still open; errors are ignored (call finalize() to see them).
    ~WavWriter();

    WavWriter(WavWriter const&) = delete;
    WavWriter& operator=(WavWriter const&) = delete;

    // Appends 16-bit samples; the file must be 16-bit integer. No allocation: the samples go to
    // the writer's buffer, which is written out when full.
    quorel::Result<void> write_i16(std::span<std::int16_t const>);
    // Appends samples already in the file's stored form (whole samples, little-endian).
    quorel::Result<void> write_stored(std::span<std::uint8_t const>);
    // Appends `bytes` of `source` from `offset`, samples already in the file's stored form,
    // copied inside the kernel where the file system allows.
    quorel::Result<void> write_stored_from(std::filesystem::path const& source, std::uint64_t offset, std::uint64_t bytes);
    // Appends float samples converted to the file's format (float as stored; integers by
    // float_to_int_sample).
    quorel::Result<void> write_floats(std::span<float const>);

    // Writes the buffered samples to the file without touching the header once at least
    // `min_samples` are buffered, so they survive the process; a later recovery finds them after
    // the counted data.
    quorel::Result<void> write_through(std::size_t min_samples);
    // Writes the buffered samples and rewrites the header's RIFF and data sizes to cover every
    // sample written so far; writing goes on after them.
    quorel::Result<void> flush();
    // The first failed write's error, if any; every write since has been refused with it.
    std::optional<quorel::Error> const& failure() const { return m_failure; }
    // Flushes, adds the pad byte of an odd-sized data chunk, syncs the file to disk and closes it.
    // Later calls do nothing.
    quorel::Result<void> finalize();

    WavFormat const& format() const { return m_format; }
    std::uint64_t samples_written() const { return m_samples; }
    std::filesystem::path const& path() const { return m_path; }

private:
    WavWriter(std::filesystem::path, WavFormat, int fd);
    quorel::Result<void> append(void const* bytes, std::size_t size, std::uint64_t samples);
    quorel::Result<void> write_buffer();
    // After a write that got `written` bytes of its data out: cut the file to the whole samples
    // on disk, count those, and keep `error` for every later write.
    quorel::Result<void> failed(std::uint64_t written, quorel::Error error);
    quorel::Result<void> write_header(std::uint64_t data_bytes, bool pad);
    std::vector<std::uint8_t> header_bytes(std::uint64_t data_bytes, bool pad) const;

    std::filesystem::path m_path;
    WavFormat m_format;
    int m_fd { -1 };
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_buffered { 0 };
    std::uint64_t m_data_bytes { 0 }; // written to the file, not counting the buffer
    std::uint64_t m_samples { 0 };
    std::optional<quorel::Error> m_failure; // the first failed write's error
};

// The validity rule of the writer: at least one channel, a non-zero rate, integer samples of 8,
// 16, 24 or 32 bits or float samples of 32 bits. The error text names what is wrong.
quorel::Result<void> check_writable_format(WavFormat const&);

} // namespace quorel_lib::commands::audio::logic
