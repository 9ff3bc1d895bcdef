#pragma once

// Reading recording segments back for the merge. A segment is read in one of two ways:
// - finalized: through libsndfile, which decides which files it accepts;
// - recovered: by walking the RIFF chunks ourselves and taking the data to the end of the file,
//   for a segment whose header was never completed (the process ended while recording).
// Both are streamed in blocks so the merge never holds a whole recording in memory.

#include <src/commands/audio/wav_format.h>
#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// One segment read into memory: interleaved float samples and the file's format.
struct SegmentData {
    std::vector<float> samples;
    WavFormat format;
};

// Where a segment's stored samples lie in its file, when they are one run of bytes.
struct StoredRange {
    std::uint64_t offset { 0 };
    std::uint64_t bytes { 0 };
};

// A segment opened for reading, positioned at its first sample.
class SegmentReader {
public:
    virtual ~SegmentReader() = default;

    WavFormat const& format() const { return m_format; }
    // How many samples the reads will yield (all channels counted).
    std::uint64_t sample_count() const { return m_count; }

    // Reads the next samples as floats (integers divided by 2^(bits-1)); returns how many were
    // read, 0 at the end or at the first value that cannot be read whole.
    virtual std::size_t read(std::span<float> out) = 0;

    // Whether read_stored() can give the samples as stored: little-endian, in the file's format.
    virtual bool reads_stored() const = 0;
    // Reads the next whole samples as stored bytes; returns the number of bytes, 0 at the end.
    // Mixing read() and read_stored() on one reader is not supported.
    virtual std::size_t read_stored(std::span<std::uint8_t> out) = 0;
    // The bytes read_stored() would give, as a range of the file, when known.
    virtual std::optional<StoredRange> stored_range() const = 0;

protected:
    SegmentReader(WavFormat format, std::uint64_t count)
        : m_format(format)
        , m_count(count)
    {
    }

private:
    WavFormat m_format;
    std::uint64_t m_count;
};

// Opens a file the WAV reader accepts. Integer files of 8, 16, 24 or 32 bits and 32-bit float
// files yield their samples; a 64-bit float file yields none. nullptr when the reader refuses the
// file (the caller recovers it); an error ("Unsupported bits per sample: {}") for an accepted file
// of another integer depth.
quorel::Result<std::unique_ptr<SegmentReader>> open_finalized_segment(std::filesystem::path const&);

// True when the file is a RIFF/WAVE file whose data chunk is followed by bytes that its header
// does not count and that are not another chunk: samples written after the last header update.
// A normal reader would drop them, so such a file is recovered instead.
bool has_uncounted_samples(std::filesystem::path const&);

enum class RecoveryLog { Yes, No };

// Opens a segment whose header sizes cannot be trusted: walks the chunks, takes the last "fmt "
// before "data" and lets the data run to the end of the file. With RecoveryLog::Yes logs
// "Recovering {} samples from unfinalized WAV ({}Hz, {}ch, {}bit)". Only 16- and 32-bit integer
// and float data are read.
quorel::Result<std::unique_ptr<SegmentReader>> open_unfinalized_segment(std::filesystem::path const&, RecoveryLog);

// Reads a whole unfinalized segment (open_unfinalized_segment, then every sample) and logs
// "Successfully recovered {} samples".
quorel::Result<SegmentData> recover_unfinalized_wav(std::filesystem::path const&);

} // namespace quorel_lib::commands::audio::logic
