#include <src/commands/audio/segment_reader.h>

#include <src/commands/audio/recordings_log.h>
#include <src/commands/audio/sample_conversion.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <optional>
#include <utility>

namespace quorel_lib::commands::audio::logic {

namespace {

std::string errno_text(int err) { return std::generic_category().message(err); }

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
    int get() const { return m_fd; }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }

private:
    int m_fd;
};

std::uint16_t le16(std::uint8_t const* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(std::uint8_t const* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes at `offset`; a short read is an error.
quorel::Result<void> read_exact(int fd, std::uint64_t offset, void* out, std::size_t size)
{
    auto* dst = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        ssize_t n = ::pread(fd, dst, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return quorel::make_error(errno_text(errno));
        }
        if (n == 0)
            return quorel::make_error("unexpected end of file");
        dst += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

struct DataChunk {
    std::uint64_t offset; // of the first sample
    std::uint64_t declared; // the chunk's size field
};

// The first "data" chunk of a RIFF/WAVE file, walking the chunks by their sizes (with pad bytes).
std::optional<DataChunk> find_data_chunk(int fd)
{
    std::uint8_t head[12];
    if (!read_exact(fd, 0, head, 12).ok() || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint64_t pos = 12;
    for (;;) {
        std::uint8_t chunk[8];
        if (!read_exact(fd, pos, chunk, 8).ok())
            return std::nullopt;
        std::uint64_t const size = le32(chunk + 4);
        pos += 8;
        if (std::memcmp(chunk, "data", 4) == 0)
            return DataChunk { pos, size };
        pos += size + (size & 1);
    }
}

// ---- libsndfile --------------------------------------------------------------------------------

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

class SndfileSegmentReader final : public SegmentReader {
public:
    SndfileSegmentReader(SndfileHandle file, WavFormat format, std::uint64_t count, bool little_endian, std::optional<StoredRange> range)
        : SegmentReader(format, count)
        , m_file(std::move(file))
        , m_little_endian(little_endian)
        , m_range(range)
    {
    }

    std::optional<StoredRange> stored_range() const override { return m_range; }

    bool reads_stored() const override { return m_little_endian && format().bits_per_sample <= 32; }

    std::size_t read_stored(std::span<std::uint8_t> out) override
    {
        std::size_t const frame_bytes = static_cast<std::size_t>(format().bits_per_sample / 8) * format().channels;
        std::uint64_t const left = (sample_count() - m_done) / format().channels;
        std::size_t const frames = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size() / frame_bytes));
        if (frames == 0)
            return 0;
        sf_count_t got = sf_read_raw(m_file.get(), out.data(), static_cast<sf_count_t>(frames * frame_bytes));
        std::size_t const bytes = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
        std::size_t const whole = bytes - bytes % frame_bytes;
        m_done += whole / frame_bytes * format().channels;
        return whole;
    }

    std::size_t read(std::span<float> out) override
    {
        std::uint64_t const left = sample_count() - m_done;
        std::size_t const channels = format().channels;
        // Whole frames only: libsndfile reads frames.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size()));
        want -= want % channels;
        if (want == 0)
            return 0;
        sf_count_t got = 0;
        if (format().kind == SampleKind::Float) {
            got = sf_readf_float(m_file.get(), out.data(), static_cast<sf_count_t>(want / channels));
        } else {
            // libsndfile hands integers left-justified in 32 bits, so v / 2^31 is the stored value
            // divided by 2^(bits-1) exactly.
            m_ints.resize(want);
            got = sf_readf_int(m_file.get(), m_ints.data(), static_cast<sf_count_t>(want / channels));
            std::size_t const n = static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels;
            for (std::size_t i = 0; i < n; ++i)
                out[i] = int_sample_to_float(m_ints[i], 32);
        }
        std::size_t const n = static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels;
        m_done += n;
        return n;
    }

private:
    SndfileHandle m_file;
    bool m_little_endian;
    std::optional<StoredRange> m_range;
    std::vector<std::int32_t> m_ints;
    std::uint64_t m_done { 0 };
};

// ---- recovery ----------------------------------------------------------------------------------

class RecoveredSegmentReader final : public SegmentReader {
public:
    enum class Encoding { I16, I32, F32 };

    RecoveredSegmentReader(Fd fd, WavFormat format, std::uint64_t data_start, std::uint64_t count, Encoding encoding)
        : SegmentReader(format, count)
        , m_fd(std::move(fd))
        , m_offset(data_start)
        , m_encoding(encoding)
    {
    }

    bool reads_stored() const override { return true; }

    std::optional<StoredRange> stored_range() const override
    {
        std::uint64_t const width = m_encoding == Encoding::I16 ? 2 : 4;
        return StoredRange { m_offset, sample_count() * width };
    }

    std::size_t read_stored(std::span<std::uint8_t> out) override
    {
        std::size_t const width = m_encoding == Encoding::I16 ? 2 : 4;
        std::size_t const want = static_cast<std::size_t>(std::min<std::uint64_t>(sample_count() - m_done, out.size() / width));
        if (want == 0)
            return 0;
        ssize_t got;
        do {
            got = ::pread(m_fd.get(), out.data(), want * width, static_cast<off_t>(m_offset));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        std::size_t const n = static_cast<std::size_t>(got) / width;
        m_offset += n * width;
        m_done += n;
        return n * width;
    }

    std::size_t read(std::span<float> out) override
    {
        std::size_t const width = m_encoding == Encoding::I16 ? 2 : 4;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sample_count() - m_done, out.size()));
        want = std::min(want, m_bytes.size() / width);
        if (want == 0)
            return 0;
        ssize_t got;
        do {
            got = ::pread(m_fd.get(), m_bytes.data(), want * width, static_cast<off_t>(m_offset));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        std::size_t const n = static_cast<std::size_t>(got) / width;
        std::uint8_t const* p = m_bytes.data();
        for (std::size_t i = 0; i < n; ++i, p += width) {
            switch (m_encoding) {
            case Encoding::I16:
                out[i] = int_sample_to_float(static_cast<std::int16_t>(le16(p)), 16);
                break;
            case Encoding::I32:
                out[i] = int_sample_to_float(static_cast<std::int32_t>(le32(p)), 32);
                break;
            case Encoding::F32:
                std::memcpy(&out[i], p, 4);
                break;
            }
        }
        m_offset += n * width;
        m_done += n;
        return n;
    }

private:
    Fd m_fd;
    std::uint64_t m_offset;
    Encoding m_encoding;
    std::uint64_t m_done { 0 };
    std::array<std::uint8_t, 64 * 1024> m_bytes {};
};

struct FmtChunk {
    std::uint16_t format_tag;
    std::uint16_t channels;
    std::uint32_t sample_rate;
    std::uint16_t bits;
};

} // namespace

quorel::Result<std::unique_ptr<SegmentReader>> open_finalized_segment(std::filesystem::path const& path)
{
    SF_INFO info {};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.channels > 0xFFFF || info.samplerate <= 0)
        return std::unique_ptr<SegmentReader> {};

    WavFormat format;
    format.channels = static_cast<std::uint16_t>(info.channels);
    format.sample_rate = static_cast<std::uint32_t>(info.samplerate);
    std::uint64_t count = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0)) * format.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
        format.bits_per_sample = 8;
        break;
    case SF_FORMAT_PCM_16:
        format.bits_per_sample = 16;
        break;
    case SF_FORMAT_PCM_24:
        format.bits_per_sample = 24;
        break;
    case SF_FORMAT_PCM_32:
        format.bits_per_sample = 32;
        break;
    case SF_FORMAT_FLOAT:
        format.kind = SampleKind::Float;
        format.bits_per_sample = 32;
        break;
    case SF_FORMAT_DOUBLE:
        // Only 32-bit float samples are taken; the segment counts as empty.
        format.kind = SampleKind::Float;
        format.bits_per_sample = 64;
        count = 0;
        break;
    default:
        // Compressed encodings (A-law, ADPCM, …) are not what a recording writes.
        return std::unique_ptr<SegmentReader> {};
    }
    int const major = info.format & SF_FORMAT_TYPEMASK;
    int const endian = info.format & SF_FORMAT_ENDMASK;
    bool const little_endian = (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64)
        && endian != SF_ENDIAN_BIG;

    // The samples as one run of the file: only when our own walk of the chunks agrees with what
    // the library will read.
    std::optional<StoredRange> range;
    if (little_endian && format.bits_per_sample <= 32 && count > 0) {
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0) {
            if (auto data = find_data_chunk(fd.get())) {
                auto const length = static_cast<std::uint64_t>(st.st_size);
                std::uint64_t const frame_bytes = static_cast<std::uint64_t>(format.bits_per_sample / 8) * format.channels;
                std::uint64_t const present = std::min(data->declared, length - std::min(data->offset, length));
                std::uint64_t const frames = present / frame_bytes;
                if (frames == static_cast<std::uint64_t>(info.frames))
                    range = StoredRange { data->offset, frames * frame_bytes };
            }
        }
    }
    return std::unique_ptr<SegmentReader>(new SndfileSegmentReader(std::move(file), format, count, little_endian, range));
}

bool has_uncounted_samples(std::filesystem::path const& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return false;
    auto const length = static_cast<std::uint64_t>(st.st_size);
    auto data = find_data_chunk(fd.get());
    if (!data)
        return false;
    std::uint64_t const end = data->offset + data->declared + (data->declared & 1);
    if (end >= length)
        return false; // the header counts everything (or more than there is)
    // Another chunk after the data: a printable identifier and a size that fits the file.
    std::uint8_t next[8];
    if (length - end >= 8 && read_exact(fd.get(), end, next, 8).ok()) {
        bool const printable = std::all_of(next, next + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7e; });
        if (printable && le32(next + 4) <= length - end - 8)
            return false;
    }
    return true;
}

quorel::Result<std::unique_ptr<SegmentReader>> open_unfinalized_segment(std::filesystem::path const& path, RecoveryLog log)
{
    int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0)
        return quorel::make_error(errno_text(errno));
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return quorel::make_error(errno_text(errno));
    auto const length = static_cast<std::uint64_t>(st.st_size);

    std::uint8_t tag[4];
    QUOREL_TRY_VOID(read_exact(fd.get(), 0, tag, 4));
    if (std::memcmp(tag, "RIFF", 4) != 0)
        return quorel::make_error("Not a RIFF file");
    // The RIFF size (bytes 4..7) is not trusted.
    QUOREL_TRY_VOID(read_exact(fd.get(), 8, tag, 4));
    if (std::memcmp(tag, "WAVE", 4) != 0)
        return quorel::make_error("Not a WAVE file");

    std::optional<FmtChunk> fmt_chunk;
    std::optional<std::uint64_t> data_start;
    std::uint64_t pos = 12;
    for (;;) {
        std::uint8_t id[4];
        if (!read_exact(fd.get(), pos, id, 4).ok())
            break;
        std::uint8_t size_bytes[4];
        QUOREL_TRY_VOID(read_exact(fd.get(), pos + 4, size_bytes, 4));
        std::uint64_t const size = le32(size_bytes);
        pos += 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            // The whole chunk must be there; only its first 16 bytes are used.
            if (size > length - std::min(pos, length))
                return quorel::make_error("unexpected end of file");
            if (size < 16)
                return quorel::make_error(fmt::format("fmt chunk too short: {} bytes", size));
            std::uint8_t f[16];
            QUOREL_TRY_VOID(read_exact(fd.get(), pos, f, 16));
            fmt_chunk = FmtChunk { le16(f), le16(f + 2), le32(f + 4), le16(f + 14) };
            pos += size;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data_start = pos;
            break;
        } else {
            pos += size; // no pad byte: recovery skips exactly the stated size
        }
    }
    if (!fmt_chunk)
        return quorel::make_error("No fmt chunk found");
    if (!data_start)
        return quorel::make_error("No data chunk found");

    std::uint16_t const bits = fmt_chunk->bits;
    if (bits < 8)
        return quorel::make_error(fmt::format("Unsupported bits per sample for recovery: {}", bits));
    bool const is_float = fmt_chunk->format_tag == 3;
    std::uint64_t const data_bytes = length - std::min(*data_start, length);
    std::uint64_t const count = data_bytes / (bits / 8);
    if (log == RecoveryLog::Yes)
        RECORDINGS_LOG.info("Recovering {} samples from unfinalized WAV ({}Hz, {}ch, {}bit)", count, fmt_chunk->sample_rate, fmt_chunk->channels, bits);

    RecoveredSegmentReader::Encoding encoding;
    if (is_float)
        encoding = RecoveredSegmentReader::Encoding::F32; // 32-bit floats whatever the bits field says
    else if (bits == 16)
        encoding = RecoveredSegmentReader::Encoding::I16;
    else if (bits == 32)
        encoding = RecoveredSegmentReader::Encoding::I32;
    else
        return quorel::make_error(fmt::format("Unsupported bits per sample for recovery: {}", bits));

    std::uint64_t const width = encoding == RecoveredSegmentReader::Encoding::I16 ? 2 : 4;
    std::uint64_t const readable = std::min(count, data_bytes / width);
    WavFormat format { fmt_chunk->channels, fmt_chunk->sample_rate, bits, is_float ? SampleKind::Float : SampleKind::Int };
    return std::unique_ptr<SegmentReader>(new RecoveredSegmentReader(std::move(fd), format, *data_start, readable, encoding));
}

quorel::Result<SegmentData> recover_unfinalized_wav(std::filesystem::path const& path)
{
    QUOREL_TRY(auto reader, open_unfinalized_segment(path, RecoveryLog::Yes));
    SegmentData data;
    data.format = reader->format();
    data.samples.resize(static_cast<std::size_t>(reader->sample_count()));
    std::size_t done = 0;
    while (done < data.samples.size()) {
        std::size_t n = reader->read(std::span(data.samples).subspan(done));
        if (n == 0)
            break;
        done += n;
    }
    data.samples.resize(done);
    RECORDINGS_LOG.info("Successfully recovered {} samples", done);
    return data;
}

} // namespace quorel_lib::commands::audio::logic
