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

quorel::Result<void> verify_trusted_comment(PublicKey const& key, Signature const& signature)
{
    init_sodium();
    if (key.key_id != signature.key_id)
        return quorel::make_error("the update was signed with another key");
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
        return quorel::make_error("the update's trusted comment does not verify");
    return {};
}

namespace {

// Ed25519 verification of a signature (R, S) by public key A over a message whose hash
// h = SHA-512(R || A || message) was computed as the message arrived: [S]B == R + [h]A, with S
// below the group order and R and A valid points of the prime-order subgroup. libsodium verifies
// only whole messages held in memory, so the equation is put together from its group
// operations. It accepts nothing that libsodium's own check refuses: libsodium refuses a
// non-canonical S and small-order R or A; this also refuses R or A outside the prime-order
// subgroup, which no honest signer produces.
bool ed25519_verify_hashed(std::array<std::uint8_t, 64> const& signature, std::array<std::uint8_t, 32> const& public_key,
    std::array<std::uint8_t, crypto_hash_sha512_BYTES> const& hash)
{
    std::uint8_t const* r = signature.data();
    std::uint8_t const* s = signature.data() + 32;

    // S must be fully reduced (below the group order L), as in RFC 8032.
    std::array<std::uint8_t, crypto_core_ed25519_NONREDUCEDSCALARBYTES> wide {};
    std::memcpy(wide.data(), s, 32);
    std::array<std::uint8_t, crypto_core_ed25519_SCALARBYTES> reduced {};
    crypto_core_ed25519_scalar_reduce(reduced.data(), wide.data());
    if (sodium_memcmp(reduced.data(), s, 32) != 0)
        return false;
    if (crypto_core_ed25519_is_valid_point(r) != 1 || crypto_core_ed25519_is_valid_point(public_key.data()) != 1)
        return false;

    std::array<std::uint8_t, crypto_core_ed25519_SCALARBYTES> h {};
    crypto_core_ed25519_scalar_reduce(h.data(), hash.data());
    std::array<std::uint8_t, crypto_core_ed25519_BYTES> s_b {};
    std::array<std::uint8_t, crypto_core_ed25519_BYTES> h_a {};
    std::array<std::uint8_t, crypto_core_ed25519_BYTES> expected_r {};
    // Each fails on a zero scalar or an identity result, which no valid signature gives.
    if (crypto_scalarmult_ed25519_base_noclamp(s_b.data(), s) != 0 || crypto_scalarmult_ed25519_noclamp(h_a.data(), h.data(), public_key.data()) != 0
        || crypto_core_ed25519_sub(expected_r.data(), s_b.data(), h_a.data()) != 0)
        return false;
    return sodium_memcmp(expected_r.data(), r, 32) == 0;
}

} // namespace

struct Verifier::State {
    PublicKey key;
    Signature signature;
    // Prehashed: BLAKE2b-512 of the file. Legacy: SHA-512 of R, the public key and the file.
    crypto_generichash_state blake2b;
    crypto_hash_sha512_state sha512;
};

Verifier::Verifier(PublicKey const& key, Signature const& signature)
    : m_state(std::make_unique<State>())
{
    init_sodium();
    m_state->key = key;
    m_state->signature = signature;
    if (signature.prehashed) {
        crypto_generichash_init(&m_state->blake2b, nullptr, 0, crypto_generichash_BYTES_MAX);
    } else {
        crypto_hash_sha512_init(&m_state->sha512);
        crypto_hash_sha512_update(&m_state->sha512, signature.signature.data(), 32);
        crypto_hash_sha512_update(&m_state->sha512, key.key.data(), key.key.size());
    }
}

Verifier::~Verifier() = default;

void Verifier::update(std::uint8_t const* data, std::size_t size)
{
    if (m_state->signature.prehashed)
        crypto_generichash_update(&m_state->blake2b, data, size);
    else
        crypto_hash_sha512_update(&m_state->sha512, data, size);
}

quorel::Result<void> Verifier::verify()
{
    auto const& key = m_state->key;
    auto const& signature = m_state->signature;
    if (key.key_id != signature.key_id)
        return quorel::make_error("the update was signed with another key");

    bool verified = false;
    if (signature.prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest {};
        crypto_generichash_final(&m_state->blake2b, digest.data(), digest.size());
        verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) == 0;
    } else {
        std::array<std::uint8_t, crypto_hash_sha512_BYTES> hash {};
        crypto_hash_sha512_final(&m_state->sha512, hash.data());
        verified = ed25519_verify_hashed(signature.signature, key.key, hash);
    }
    if (!verified)
        return quorel::make_error("the update's signature does not verify");
    return verify_trusted_comment(key, signature);
}

} // namespace shell::facilities::minisign
