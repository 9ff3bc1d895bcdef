#include <src/commands/audio/wav_writer.h>

#include <src/commands/audio/sample_conversion.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quorel_lib::commands::audio::logic {

static_assert(std::endian::native == std::endian::little, "samples are copied to the file as they are in memory");

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: the format tag in the first two bytes, then a fixed tail.
constexpr std::uint8_t SUBFORMAT_TAIL[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

std::string errno_text(int err) { return std::generic_category().message(err); }

bool uses_extensible(WavFormat const& format)
{
    return format.channels > 2 || format.bits_per_sample > 16 || format.kind == SampleKind::Float;
}

std::size_t header_size(WavFormat const& format) { return uses_extensible(format) ? 68 : 44; }

std::uint32_t channel_mask(std::uint16_t channels)
{
    if (channels == 1)
        return 0x4; // front centre
    if (channels <= 18)
        return (1u << channels) - 1;
    return 0;
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_tag(std::vector<std::uint8_t>& out, char const (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

quorel::Error write_error(int err)
{
    return quorel::Error { err == ENOSPC || err == EDQUOT ? ERROR_CODE_NO_SPACE : "", errno_text(err) };
}

// Adds the bytes that did reach the file to `written`, also when it fails part way.
quorel::Result<void> write_all(int fd, std::uint8_t const* data, std::size_t size, std::uint64_t& written)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return write_error(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written += static_cast<std::uint64_t>(n);
    }
    return {};
}

} // namespace

quorel::Result<void> check_writable_format(WavFormat const& format)
{
    if (format.channels == 0)
        return quorel::make_error("Invalid WAV format: no channels");
    if (format.sample_rate == 0)
        return quorel::make_error("Invalid WAV format: sample rate 0");
    if (format.kind == SampleKind::Float && format.bits_per_sample != 32)
        return quorel::make_error(fmt::format("Unsupported bits per sample for float samples: {}", format.bits_per_sample));
    if (format.kind == SampleKind::Int && format.bits_per_sample != 8 && format.bits_per_sample != 16 && format.bits_per_sample != 24 && format.bits_per_sample != 32)
        return quorel::make_error(fmt::format("Unsupported bits per sample: {}", format.bits_per_sample));
    return {};
}

quorel::Result<std::unique_ptr<WavWriter>> WavWriter::create(std::filesystem::path const& path, WavFormat format, Existing existing)
{
    QUOREL_TRY_VOID(check_writable_format(format));
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (existing == Existing::Fail ? O_EXCL : O_TRUNC);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return quorel::Error { errno == EEXIST ? ERROR_CODE_EXISTS : "", errno_text(errno) };
    std::unique_ptr<WavWriter> writer(new WavWriter(path, format, fd));
    auto started = writer->write_header(0, false);
    // The header went out with pwrite; samples follow it.
    if (started && ::lseek(fd, static_cast<off_t>(header_size(format)), SEEK_SET) < 0)
        started = write_error(errno);
    if (!started) {
        // No file without a header is left behind (a full disk lets the name be made, not the
        // header written).
        ::close(std::exchange(writer->m_fd, -1));
        (void)::unlink(path.c_str());
        return started.release_error();
    }
    return writer;
}

WavWriter::WavWriter(std::filesystem::path path, WavFormat format, int fd)
    : m_path(std::move(path))
    , m_format(format)
    , m_fd(fd)
    , m_buffer(BUFFER_BYTES)
{
}

WavWriter::~WavWriter()
{
    if (m_fd >= 0)
        (void)finalize();
}

std::vector<std::uint8_t> WavWriter::header_bytes(std::uint64_t data_bytes, bool pad) const
{
    bool const ext = uses_extensible(m_format);
    std::uint16_t const bytes_per_sample = m_format.bits_per_sample / 8;
    std::uint16_t const block_align = static_cast<std::uint16_t>(bytes_per_sample * m_format.channels);
    std::uint32_t const fmt_size = ext ? 40 : 16;
    std::uint64_t const riff_size = 4 + (8 + fmt_size) + 8 + data_bytes + (pad ? 1 : 0);

    std::vector<std::uint8_t> h;
    h.reserve(header_size(m_format));
    put_tag(h, "RIFF");
    put32(h, static_cast<std::uint32_t>(riff_size));
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put32(h, fmt_size);
    put16(h, ext ? FORMAT_EXTENSIBLE : FORMAT_PCM);
    put16(h, m_format.channels);
    put32(h, m_format.sample_rate);
    put32(h, m_format.sample_rate * block_align);
    put16(h, block_align);
    put16(h, m_format.bits_per_sample);
    if (ext) {
        put16(h, 22); // size of the extension
        put16(h, m_format.bits_per_sample); // valid bits
        put32(h, channel_mask(m_format.channels));
        put16(h, m_format.kind == SampleKind::Float ? 3 : 1);
        h.insert(h.end(), std::begin(SUBFORMAT_TAIL), std::end(SUBFORMAT_TAIL));
    }
    put_tag(h, "data");
    put32(h, static_cast<std::uint32_t>(data_bytes));
    return h;
}

quorel::Result<void> WavWriter::write_header(std::uint64_t data_bytes, bool pad)
{
    auto header = header_bytes(data_bytes, pad);
    std::size_t done = 0;
    while (done < header.size()) {
        ssize_t n = ::pwrite(m_fd, header.data() + done, header.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return write_error(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

quorel::Result<void> WavWriter::append(void const* bytes, std::size_t size, std::uint64_t samples)
{
    if (m_fd < 0)
        return quorel::make_error("WAV file already finalized");
    if (m_failure)
        return *m_failure;
    // The RIFF size (header, data and a pad byte) must fit in 32 bits.
    std::uint64_t const limit = 0xFFFFFFFFull - (header_size(m_format) - 8) - 1;
    if (m_data_bytes + m_buffered + size > limit)
        return quorel::make_error("WAV file too large");
    auto const* src = static_cast<std::uint8_t const*>(bytes);
    while (size > 0) {
        std::size_t n = std::min(size, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, src, n);
        m_buffered += n;
        src += n;
        size -= n;
        if (m_buffered == m_buffer.size())
            QUOREL_TRY_VOID(write_buffer());
    }
    m_samples += samples;
    return {};
}

quorel::Result<void> WavWriter::write_buffer()
{
    if (m_buffered == 0)
        return {};
    std::uint64_t written = 0;
    auto result = write_all(m_fd, m_buffer.data(), m_buffered, written);
    m_buffered = 0;
    if (!result)
        return failed(written, result.release_error());
    m_data_bytes += written;
    return {};
}

quorel::Result<void> WavWriter::failed(std::uint64_t written, quorel::Error error)
{
    // Keep the whole samples that reached the file and nothing after them, so the header (and
    // any reader) can count exactly what is on disk.
    std::uint64_t const width = m_format.bits_per_sample / 8;
    std::uint64_t const kept = (m_data_bytes + written) / width * width;
    off_t const end = static_cast<off_t>(header_size(m_format) + kept);
    if (::ftruncate(m_fd, end) == 0 && ::lseek(m_fd, end, SEEK_SET) == end)
        m_data_bytes = kept;
    // Otherwise the file still ends at the data counted before this write (or had the bytes
    // written since appended): the count stays at what is certainly there.
    m_samples = m_data_bytes / width;
    m_failure = error;
    return error;
}

quorel::Result<void> WavWriter::write_i16(std::span<std::int16_t const> samples)
{
    if (m_format.kind != SampleKind::Int || m_format.bits_per_sample != 16)
        return quorel::make_error("Sample does not match the WAV format");
    return append(samples.data(), samples.size_bytes(), samples.size());
}

quorel::Result<void> WavWriter::write_stored(std::span<std::uint8_t const> bytes)
{
    std::size_t const width = m_format.bits_per_sample / 8;
    if (bytes.size() % width != 0)
        return quorel::make_error("Partial sample");
    return append(bytes.data(), bytes.size(), bytes.size() / width);
}

quorel::Result<void> WavWriter::write_stored_from(std::filesystem::path const& source, std::uint64_t offset, std::uint64_t bytes)
{
    std::size_t const width = m_format.bits_per_sample / 8;
    if (m_fd < 0)
        return quorel::make_error("WAV file already finalized");
    if (m_failure)
        return *m_failure;
    if (bytes % width != 0)
        return quorel::make_error("Partial sample");
    std::uint64_t const limit = 0xFFFFFFFFull - (header_size(m_format) - 8) - 1;
    if (m_data_bytes + m_buffered + bytes > limit)
        return quorel::make_error("WAV file too large");
    QUOREL_TRY_VOID(write_buffer());
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return quorel::make_error(errno_text(errno));
    auto off = static_cast<off_t>(offset);
    std::uint64_t left = bytes;
    int error = 0;
    bool in_kernel = true;
    while (left > 0 && error == 0) {
        ssize_t n;
        if (in_kernel) {
            n = ::copy_file_range(in, &off, m_fd, nullptr, left, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                in_kernel = false;
                continue;
            }
        } else {
            std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_buffer.size()));
            n = ::pread(in, m_buffer.data(), chunk, off);
            if (n > 0) {
                std::uint64_t written = 0;
                auto result = write_all(m_fd, m_buffer.data(), static_cast<std::size_t>(n), written);
                if (!result) {
                    ::close(in);
                    return failed(written, result.release_error());
                }
                off += n;
            }
        }
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = -1; // the source is shorter than it said
        else if (n > 0) {
            left -= static_cast<std::uint64_t>(n);
            m_data_bytes += static_cast<std::uint64_t>(n);
        }
    }
    ::close(in);
    if (error == -1)
        return quorel::make_error("unexpected end of file");
    if (error != 0)
        return failed(0, write_error(error));
    m_samples += bytes / width;
    return {};
}

quorel::Result<void> WavWriter::write_floats(std::span<float const> samples)
{
    if (m_format.kind == SampleKind::Float)
        return append(samples.data(), samples.size_bytes(), samples.size());

    // Convert through a small stack block so a long input needs no allocation.
    constexpr std::size_t BLOCK = 2048;
    std::uint8_t block[BLOCK * 4];
    std::uint16_t const bits = m_format.bits_per_sample;
    std::size_t const width = bits / 8;
    for (std::size_t start = 0; start < samples.size(); start += BLOCK) {
        std::size_t const n = std::min(BLOCK, samples.size() - start);
        std::uint8_t* out = block;
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t v = float_to_int_sample(samples[start + i], bits);
            if (bits == 8)
                v += 128; // 8-bit WAV samples are stored unsigned
            auto const u = static_cast<std::uint32_t>(v);
            for (std::size_t b = 0; b < width; ++b)
                *out++ = static_cast<std::uint8_t>(u >> (8 * b));
        }
        QUOREL_TRY_VOID(append(block, n * width, n));
    }
    return {};
}

quorel::Result<void> WavWriter::write_through(std::size_t min_samples)
{
    if (m_fd < 0)
        return quorel::make_error("WAV file already finalized");
    if (m_failure)
        return *m_failure;
    if (m_buffered < min_samples * (m_format.bits_per_sample / 8) * m_format.channels)
        return {};
    return write_buffer();
}

quorel::Result<void> WavWriter::flush()
{
    if (m_fd < 0)
        return quorel::make_error("WAV file already finalized");
    if (m_failure)
        return *m_failure;
    QUOREL_TRY_VOID(write_buffer());
    return write_header(m_data_bytes, false);
}

quorel::Result<void> WavWriter::finalize()
{
    if (m_fd < 0)
        return {};
    // Every step runs even after an earlier one failed: whatever reached the file ends up
    // counted by its header. The first failure is the answer.
    std::optional<quorel::Error> first;
    auto note = [&first](quorel::Result<void> step) {
        if (!step && !first)
            first = step.release_error();
    };
    if (m_failure)
        first = *m_failure;
    else
        note(write_buffer());
    bool pad = (m_data_bytes % 2) != 0;
    if (pad) {
        std::uint8_t zero = 0;
        std::uint64_t written = 0;
        if (auto padded = write_all(m_fd, &zero, 1, written); !padded) {
            pad = false; // the chunk stays odd-sized rather than claim a byte that is not there
            note(std::move(padded));
        }
    }
    note(write_header(m_data_bytes, pad));
    if (::fsync(m_fd) != 0)
        note(write_error(errno));
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        note(write_error(errno));
    if (first)
        return *first;
    return {};
}

} // namespace quorel_lib::commands::audio::logic
