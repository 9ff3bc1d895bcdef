#include <sys/crash/envelope.h>

#include <sys/base/json_depth.h>

#include <array>
#include <chrono>
#include <fmt/format.h>
#include <sys/random.h>

namespace sys::crash {

namespace {

std::array<std::uint8_t, 16> random_bytes()
{
    std::array<std::uint8_t, 16> bytes {};
    size_t got = 0;
    while (got < bytes.size()) {
        auto n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    // Version 4, variant 1: a valid UUID whichever form it is written in.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    return bytes;
}

std::string hex(std::array<std::uint8_t, 16> const& bytes, bool dashed)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10))
            out += '-';
        out += fmt::format("{:02x}", bytes[i]);
    }
    return out;
}

} // namespace

std::string new_event_id() { return hex(random_bytes(), false); }
std::string new_uuid() { return hex(random_bytes(), true); }

std::string iso_now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm {};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
        tm.tm_sec, ms);
}

double unix_now()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

quorel::Result<Envelope> Envelope::parse(std::string_view text)
{
    auto next_line = [&](std::string_view& rest) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
        return line;
    };
    Envelope envelope;
    std::string_view rest = text;
    auto header_line = next_line(rest);
    envelope.header = quorel::json::parse_or_discarded<nlohmann::json>(header_line);
    if (envelope.header.is_discarded() || !envelope.header.is_object())
        return quorel::make_error("invalid envelope: the header is not a JSON object");

    while (!rest.empty()) {
        auto item_line = next_line(rest);
        if (item_line.empty())
            continue; // tolerate a trailing line feed
        EnvelopeItem item;
        item.header = quorel::json::parse_or_discarded<nlohmann::json>(item_line);
        if (item.header.is_discarded() || !item.header.is_object())
            return quorel::make_error("invalid envelope: an item header is not a JSON object");
        if (item.header.contains("length") && item.header["length"].is_number_unsigned()) {
            auto length = item.header["length"].get<std::uint64_t>();
            if (length > rest.size())
                return quorel::make_error("invalid envelope: an item is shorter than its length");
            item.payload = std::string(rest.substr(0, length));
            rest.remove_prefix(length);
            if (!rest.empty() && rest.front() == '\n')
                rest.remove_prefix(1);
        } else {
            item.payload = std::string(next_line(rest));
        }
        envelope.items.push_back(std::move(item));
    }
    return envelope;
}

std::string Envelope::serialize() const
{
    std::string out = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (auto const& item : items) {
        auto h = item.header;
        h["length"] = item.payload.size();
        out += '\n';
        out += h.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += '\n';
        out += item.payload;
    }
    return out;
}

void Envelope::add_json(std::string type, nlohmann::json const& payload)
{
    items.push_back({ { { "type", std::move(type) } }, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) });
}

void Envelope::add_attachment(std::string filename, std::string attachment_type, std::string bytes)
{
    items.push_back({ { { "type", "attachment" }, { "filename", std::move(filename) }, { "attachment_type", std::move(attachment_type) } }, std::move(bytes) });
}

} // namespace sys::crash
