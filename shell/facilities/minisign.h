#pragma once

// Minisign keys and signatures, verified with libsodium (Ed25519).
//
// Public key text:  "untrusted comment: …\n" + base64("Ed" + key id (8) + key (32)) + "\n"
// Signature text:   "untrusted comment: …\n" + base64(algorithm (2) + key id (8) + signature (64)) + "\n"
//                   "trusted comment: …\n" + base64(global signature (64)) + "\n"
// Algorithm "ED" signs the BLAKE2b-512 hash of the file, "Ed" (legacy) the file itself. The global
// signature signs the signature followed by the trusted comment's text, so an edited comment
// fails as surely as an edited file.

#include <sys/base/result.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell::facilities::minisign {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 32> key {};
};

struct Signature {
    bool prehashed { true };
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 64> signature {};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature {};
};

quorel::Result<PublicKey> parse_public_key(std::string_view text);
quorel::Result<Signature> parse_signature(std::string_view text);

// Checks the key identifier and the global signature: whether `signature`'s trusted comment is
// the one the key's owner signed. Needs no file, so a feed's claims can be checked before any
// download. Refusals: "the update was signed with another key", "the update's trusted comment
// does not verify".
quorel::Result<void> verify_trusted_comment(PublicKey const&, Signature const&);

// Feeds the signed file chunk by chunk and verifies it at the end. Holds nothing of the file
// whatever the algorithm: the prehashed kind signs a BLAKE2b-512 hash that is computed as the
// chunks arrive; the legacy kind signs the file itself with Ed25519, whose verification hashes
// R, the public key and the file with SHA-512 once, so that hash is also computed as the chunks
// arrive and the signature equation is checked at the end.
class Verifier {
public:
    Verifier(PublicKey const&, Signature const&);
    ~Verifier();
    void update(std::uint8_t const* data, std::size_t size);
    // Refusals: those of verify_trusted_comment, and "the update's signature does not verify".
    // Call once, after the last update.
    quorel::Result<void> verify();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace shell::facilities::minisign
