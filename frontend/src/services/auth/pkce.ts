// Proof Key for Code Exchange (RFC 7636, method S256) and the sign-in's state value.
import { sha256 } from "@noble/hashes/sha2.js";

function hex(bytes: ArrayLike<number>): string {
  return Array.from(bytes, (b) => (b & 0xff).toString(16).padStart(2, "0")).join("");
}

/** 56 lowercase hexadecimal characters: the low byte of each of 28 random 32-bit numbers. */
export function createCodeVerifier(): string {
  const words = new Uint32Array(28);
  crypto.getRandomValues(words);
  return hex(words);
}

/** Base64url (no padding) of the SHA-256 of the verifier's UTF-8 bytes. */
export function codeChallenge(verifier: string): string {
  // Hashed here rather than with the page's crypto.subtle, which exists only where the page
  // counts as a secure context; this works the same in every window and in unit tests.
  const digest = sha256(new TextEncoder().encode(verifier));
  let binary = "";
  for (const b of digest) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** The random state a sign-in is started with and its redirect must bring back. */
export function createOAuthState(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return hex(bytes);
}
