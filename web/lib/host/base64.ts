// Standard padded base64 for the audio paths. The encoder runs 25 times a second on every
// virtual-microphone chunk, so it writes the characters' codes into one reused byte buffer and
// makes the one result string from it: no string per piece, nothing allocated per byte.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));
const PAD = '='.charCodeAt(0);

let scratch = new Uint8Array(0);
let textOfBytes: TextDecoder | null = null;

/** The standard padded base64 text of `bytes`. */
export function encodeBase64(bytes: Uint8Array): string {
  const length = 4 * Math.ceil(bytes.length / 3);
  if (scratch.length < length) scratch = new Uint8Array(length);
  const out = scratch;
  const whole = bytes.length - (bytes.length % 3);
  let o = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[o++] = CODES[n >>> 18];
    out[o++] = CODES[(n >>> 12) & 63];
    out[o++] = CODES[(n >>> 6) & 63];
    out[o++] = CODES[n & 63];
  }
  const rest = bytes.length - whole;
  if (rest > 0) {
    const n = (bytes[whole] << 16) | (rest === 2 ? bytes[whole + 1] << 8 : 0);
    out[o++] = CODES[n >>> 18];
    out[o++] = CODES[(n >>> 12) & 63];
    out[o++] = rest === 2 ? CODES[(n >>> 6) & 63] : PAD;
    out[o++] = PAD;
  }
  // Every code is ASCII, which this decoder maps one to one.
  textOfBytes ??= new TextDecoder('latin1');
  return textOfBytes.decode(out.subarray(0, length));
}

/** The bytes of a standard base64 text; throws on text that is not base64. */
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
