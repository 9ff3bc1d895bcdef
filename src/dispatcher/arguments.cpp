#include <src/dispatcher/arguments.h>

#include <fmt/format.h>

namespace quorel_lib::dispatcher {

namespace {

// The reasons. `missing` covers an absent key and null where a value is required.
quorel::Error missing(ArgumentSource const& source)
{
    if (source.binary_payload)
        return quorel::make_error("found a binary payload, expected a JSON object");
    return quorel::make_error("missing required key");
}

quorel::Error wrong_type(Json const& value, std::string_view expected)
{
    return quorel::make_error(fmt::format("invalid type: found {}, expected {}", json_kind(value), expected));
}

quorel::Error out_of_range(Json const& value, std::string_view expected)
{
    return quorel::make_error(fmt::format("invalid value: {}, expected {}", value.dump(), expected));
}

bool absent(ArgumentSource const& source) { return source.binary_payload || !source.value || source.value->is_null(); }

quorel::Result<std::uint64_t> to_u64(Json const& value, std::string_view expected)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer())
        return out_of_range(value, expected);
    return wrong_type(value, expected);
}

} // namespace

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason)
{
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string_view json_kind(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating-point number";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "nothing";
    }
    return "nothing";
}

quorel::Result<std::string> Decode<std::string>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    if (!source.value->is_string())
        return wrong_type(*source.value, "a string");
    return source.value->get<std::string>();
}

quorel::Result<Json> Decode<Json>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    return *source.value;
}

quorel::Result<bool> Decode<bool>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    if (!source.value->is_boolean())
        return wrong_type(*source.value, "a boolean");
    return source.value->get<bool>();
}

quorel::Result<std::optional<bool>> Decode<std::optional<bool>>::from(ArgumentSource const& source)
{
    // A binary payload has no keys at all: even an optional argument cannot be read from it.
    if (source.binary_payload)
        return missing(source);
    if (absent(source))
        return std::optional<bool> {};
    if (!source.value->is_boolean())
        return wrong_type(*source.value, "a boolean");
    return std::optional<bool>(source.value->get<bool>());
}

quorel::Result<std::uint64_t> Decode<std::uint64_t>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    return to_u64(*source.value, "an unsigned 64-bit integer");
}

quorel::Result<std::vector<std::string>> Decode<std::vector<std::string>>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    if (!source.value->is_array())
        return wrong_type(*source.value, "an array of strings");
    std::vector<std::string> out;
    out.reserve(source.value->size());
    for (auto const& element : *source.value) {
        if (!element.is_string())
            return wrong_type(element, "a string");
        out.push_back(element.get<std::string>());
    }
    return out;
}

quorel::Result<std::vector<std::uint8_t>> Decode<std::vector<std::uint8_t>>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    if (!source.value->is_array())
        return wrong_type(*source.value, "an array of bytes");
    std::vector<std::uint8_t> out;
    out.reserve(source.value->size());
    for (auto const& element : *source.value) {
        QUOREL_TRY(auto byte, to_u64(element, "a byte (an integer from 0 to 255)"));
        if (byte > 255)
            return out_of_range(element, "a byte (an integer from 0 to 255)");
        out.push_back(static_cast<std::uint8_t>(byte));
    }
    return out;
}

namespace {

quorel::Result<TextMap> decode_map(Json const& value)
{
    if (!value.is_object())
        return wrong_type(value, "a map of strings");
    TextMap out;
    out.reserve(value.size());
    for (auto const& [key, element] : value.items()) {
        if (!element.is_string())
            return wrong_type(element, "a string");
        out.emplace_back(key, element.get<std::string>());
    }
    return out;
}

} // namespace

quorel::Result<TextMap> Decode<TextMap>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    return decode_map(*source.value);
}

quorel::Result<std::optional<TextMap>> Decode<std::optional<TextMap>>::from(ArgumentSource const& source)
{
    if (source.binary_payload)
        return missing(source);
    if (absent(source))
        return std::optional<TextMap> {};
    QUOREL_TRY(auto map, decode_map(*source.value));
    return std::optional<TextMap>(std::move(map));
}

quorel::Result<shell::Channel> Decode<shell::Channel>::from(ArgumentSource const& source)
{
    if (absent(source))
        return missing(source);
    auto const& value = *source.value;
    auto const it = value.is_object() ? value.find(shell::CHANNEL_KEY) : value.end();
    if (it == value.end())
        return wrong_type(value, "a channel");
    if (!it->is_number_unsigned() || !source.call.make_channel)
        return out_of_range(value, "a channel");
    return source.call.make_channel(it->get<std::uint64_t>());
}

quorel::Result<HttpMethodArg> Decode<HttpMethodArg>::from(ArgumentSource const& source)
{
    if (source.binary_payload)
        return missing(source);
    if (absent(source))
        return HttpMethodArg {};
    auto const& value = *source.value;
    if (!value.is_string())
        return wrong_type(value, "one of POST, PUT, PATCH");
    auto method = value.get<std::string>();
    if (method != "POST" && method != "PUT" && method != "PATCH")
        return out_of_range(value, "one of POST, PUT, PATCH");
    return HttpMethodArg { std::move(method) };
}

} // namespace quorel_lib::dispatcher
