#include <shell/facilities/minisign.h>

#include <shell/facilities/base64.h>

#include <cstring>
#include <sodium.h>

namespace shell::facilities::minisign {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void init_sodium()
{
    static bool const ready = sodium_init() >= 0;
    (void)ready;
}

} // namespace

quorel::Result<PublicKey> parse_public_key(std::string_view text)
{
    auto invalid = [] { return quorel::make_error("the update signing key is missing or invalid"); };
    auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED_PREFIX))
        return invalid();
    auto bytes = base64_decode(lines[1]);
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return invalid();
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
}

quorel::Result<Signature> parse_signature(std::string_view text)
{
    auto invalid = [] { return quorel::make_error("the update's signature is invalid"); };
    auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX))
        return invalid();
    auto sig = base64_decode(lines[1]);
    auto global = base64_decode(lines[3]);
    if (!sig || sig->size() != 74 || !global || global->size() != 64)
        return invalid();
    Signature out;
    if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        out.prehashed = true;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        out.prehashed = false;
    else
        return invalid();
    std::memcpy(out.key_id.data(), sig->data() + 2, 8);
    std::memcpy(out.signature.data(), sig->data() + 10, 64);
    out.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    std::memcpy(out.global_signature.data(), global->data(), 64);
    return out;
}

struct Verifier::State {
    crypto_generichash_state hash;
    bool keep_whole { false };
    std::vector<std::uint8_t> whole;
};

Verifier::Verifier(Signature const& signature)
    : m_state(std::make_unique<State>())
{
    m_state->keep_whole = !signature.prehashed;
    init_sodium();
    crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Verifier::~Verifier() = default;

void Verifier::update(std::uint8_t const* data, std::size_t size)
{
    crypto_generichash_update(&m_state->hash, data, size);
    if (m_state->keep_whole)
        m_state->whole.insert(m_state->whole.end(), data, data + size);
}

quorel::Result<void> Verifier::verify(PublicKey const& key, Signature const& signature)
{
    if (key.key_id != signature.key_id)
        return quorel::make_error("the update was signed with another key");

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest {};
    crypto_generichash_final(&m_state->hash, digest.data(), digest.size());
    int verified = signature.prehashed
        ? crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data())
        : crypto_sign_verify_detached(signature.signature.data(), m_state->whole.data(), m_state->whole.size(), key.key.data());
    if (verified != 0)
        return quorel::make_error("the update's signature does not verify");

    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
        return quorel::make_error("the update's trusted comment does not verify");
    return {};
}

} // namespace shell::facilities::minisign
