import { expect, it } from "vitest";
import { codeChallenge, createCodeVerifier, createOAuthState } from "./pkce";

it("reproduces the S256 example of RFC 7636, Appendix B", () => {
  expect(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
});

it("draws 56-character hexadecimal verifiers with 43-character base64url challenges, never twice the same", () => {
  const verifiers = Array.from({ length: 20 }, createCodeVerifier);
  for (const v of verifiers) {
    expect(v).toMatch(/^[0-9a-f]{56}$/);
    expect(codeChallenge(v)).toMatch(/^[A-Za-z0-9_-]{43}$/);
  }
  expect(new Set(verifiers).size).toBe(verifiers.length);
  expect(createOAuthState()).not.toBe(createOAuthState());
});
