#include <src/commands/audio/merge.h>

#include <src/commands/audio/recording_files.h>
#include <src/commands/audio/recordings_log.h>
#include <src/commands/audio/segment_reader.h>
#include <src/commands/audio/wav_writer.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorel_lib::commands::audio::logic {

namespace fs = std::filesystem;
using quorel::log::debug_path;

namespace {

// The samples are streamed through a buffer of this many floats (256 KiB).
constexpr std::size_t BLOCK_SAMPLES = 64 * 1024;

enum class ReadWay { Finalized, Recovered };

struct ReadableSegment {
    fs::path path;
    ReadWay way;
    WavFormat format;
    std::uint64_t samples;
};

// Opens one segment the way the probe chose, without logging again.
quorel::Result<std::unique_ptr<SegmentReader>> reopen(ReadableSegment const& segment)
{
    if (segment.way == ReadWay::Recovered)
        return open_unfinalized_segment(segment.path, RecoveryLog::No);
    QUOREL_TRY(auto reader, open_finalized_segment(segment.path));
    if (!reader)
        return quorel::make_error("The WAV reader no longer accepts the file");
    return reader;
}

// Probes one segment: the normal reader first; recovery when it refuses the file or would drop
// samples that the header does not count.
quorel::Result<ReadableSegment> probe(fs::path const& path)
{
    if (!has_uncounted_samples(path)) {
        QUOREL_TRY(auto reader, open_finalized_segment(path));
        if (reader)
            return ReadableSegment { path, ReadWay::Finalized, reader->format(), reader->sample_count() };
    }
    RECORDINGS_LOG.warn("Normal WAV read failed for {}, attempting recovery...", debug_path(path));
    QUOREL_TRY(auto reader, open_unfinalized_segment(path, RecoveryLog::Yes));
    RECORDINGS_LOG.info("Successfully recovered {} samples", reader->sample_count());
    return ReadableSegment { path, ReadWay::Recovered, reader->format(), reader->sample_count() };
}

void sync_dir(fs::path const& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Reading to float and writing back is the identity for a segment already in the target's
// format, except for 32-bit integers (a float holds 24 bits): those bytes are copied as they are.
bool copies_stored(SegmentReader const& reader, WavFormat const& target)
{
    if (!reader.reads_stored() || reader.format() != target)
        return false;
    return target.kind == SampleKind::Float ? target.bits_per_sample == 32 : target.bits_per_sample <= 24;
}

quorel::Result<void> write_merged(WavWriter& writer, std::vector<ReadableSegment> const& segments)
{
    std::vector<float> block(BLOCK_SAMPLES);
    std::vector<std::uint8_t> bytes(BLOCK_SAMPLES * 4);
    for (auto const& segment : segments) {
        QUOREL_TRY(auto reader, reopen(segment));
        if (copies_stored(*reader, writer.format())) {
            if (auto range = reader->stored_range()) {
                QUOREL_TRY_VOID(writer.write_stored_from(segment.path, range->offset, range->bytes));
                continue;
            }
            for (;;) {
                std::size_t n = reader->read_stored(bytes);
                if (n == 0)
                    break;
                QUOREL_TRY_VOID(writer.write_stored(std::span(bytes).first(n)));
            }
            continue;
        }
        // Concatenated as they are: no rate or channel conversion between differing segments.
        for (;;) {
            std::size_t n = reader->read(block);
            if (n == 0)
                break;
            QUOREL_TRY_VOID(writer.write_floats(std::span(block).first(n)));
        }
    }
    return {};
}

} // namespace

quorel::Result<fs::path> merge_segments(shell::AppHandle& app, std::string_view id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    return merge_segments_in(dir, id);
}

quorel::Result<fs::path> merge_segments_in(fs::path const& dir, std::string_view id)
{
    if (!is_single_path_component(id))
        return quorel::make_error("Invalid recording id");
    fs::path const merged = dir / (std::string(id) + ".wav");
    std::vector<fs::path> files = get_segment_files(dir, id);
    // A merged file already there is an earlier merge of this session (a save that a restart
    // interrupted before the file was renamed): its audio comes first and is never replaced by
    // less.
    std::error_code ec;
    bool const has_earlier = fs::is_regular_file(fs::symlink_status(merged, ec));
    if (files.empty()) {
        if (has_earlier)
            return merged;
        return quorel::make_error("No segments to merge");
    }

    // A segment last written before the earlier merge finished is one that merge took in: it
    // is still here only because the process ended between that merge's rename and its
    // deletions. Its audio is in the earlier file already.
    std::optional<fs::file_time_type> earlier_time;
    if (has_earlier) {
        auto time = fs::last_write_time(merged, ec);
        if (!ec)
            earlier_time = time;
    }

    std::vector<ReadableSegment> segments;
    for (auto const& path : files) {
        if (earlier_time) {
            auto time = fs::last_write_time(path, ec);
            if (!ec && time < *earlier_time) {
                RECORDINGS_LOG.warn("Segment {} is already in {}; not merged again", debug_path(path), debug_path(merged));
                continue;
            }
        }
        auto probed = probe(path);
        if (!probed) {
            RECORDINGS_LOG.error("Failed to read segment {}: {}", debug_path(path), probed.error().message);
            continue;
        }
        auto const& s = probed.value();
        RECORDINGS_LOG.info("Read segment {}: {} samples, {}Hz, {}ch, {}bit {}", debug_path(path), s.samples, s.format.sample_rate,
            s.format.channels, s.format.bits_per_sample, kind_name(s.format.kind));
        segments.push_back(probed.release_value());
    }
    std::erase_if(segments, [](ReadableSegment const& s) {
        if (s.samples != 0)
            return false;
        RECORDINGS_LOG.warn("Skipping empty segment");
        return true;
    });
    auto remove_segments = [&] {
        for (auto const& path : files) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    };
    if (segments.empty()) {
        if (!has_earlier)
            return quorel::make_error("No readable segments found");
        // Nothing new to add: the earlier merge stands as it is, and the empty or unreadable
        // segments go as they would after any merge.
        RECORDINGS_LOG.info("No new audio for {}; keeping {}", id, debug_path(merged));
        remove_segments();
        return merged;
    }
    if (has_earlier) {
        auto earlier = probe(merged);
        if (!earlier) {
            // Never replaced by a file without it: the caller is told, and everything stays.
            RECORDINGS_LOG.error("Failed to read the earlier merge {}: {}", debug_path(merged), earlier.error().message);
            return quorel::make_error("The recording's earlier file cannot be read: " + earlier.error().message);
        }
        if (earlier.value().samples != 0) {
            RECORDINGS_LOG.info("Keeping the earlier merge first: {} samples", earlier.value().samples);
            segments.insert(segments.begin(), earlier.release_value());
        }
    }

    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto const& s = segments[i];
        double const seconds = static_cast<double>(s.samples) / s.format.sample_rate / s.format.channels;
        RECORDINGS_LOG.info("Segment {}: {}Hz, {}ch, {} samples, duration: {:.2f}s", i, s.format.sample_rate, s.format.channels, s.samples, seconds);
    }
    WavFormat const target = segments.front().format;
    RECORDINGS_LOG.info("Target spec: {}Hz, {}ch, {}bit {}", target.sample_rate, target.channels, target.bits_per_sample, kind_name(target.kind));

    // A hidden name: the part before its first "." is empty, so no lookup ever finds a partial file.
    fs::path const partial = dir / ("." + std::string(id) + ".merging.wav");
    auto cleanup = [&] {
        std::error_code ignored;
        fs::remove(partial, ignored);
    };
    auto written = [&]() -> quorel::Result<void> {
        QUOREL_TRY(auto writer, WavWriter::create(partial, target, WavWriter::Existing::Replace));
        QUOREL_TRY_VOID(write_merged(*writer, segments));
        QUOREL_TRY_VOID(writer->finalize());
        std::error_code ec;
        fs::rename(partial, merged, ec);
        if (ec)
            return quorel::make_error(ec.message());
        sync_dir(dir);
        return {};
    }();
    if (!written) {
        cleanup();
        return written.release_error();
    }

    // Only now, with the merged file durably in place, do the segments go.
    remove_segments();
    RECORDINGS_LOG.info("Merged {} segments into {}", files.size(), debug_path(merged));
    return merged;
}

} // namespace quorel_lib::commands::audio::logic
