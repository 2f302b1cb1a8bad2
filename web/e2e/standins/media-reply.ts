/** How a scripted answer of the media-server stand-in differs from the generated one. */
export interface MediaReply {
  status?: number;
  delayMs?: number;
  /** The answer waits until this settles (in-process tests: the test decides when it comes). */
  hold?: Promise<unknown>;
  /** Fields removed from the generated answer. */
  omit?: string[];
  /** Fields set over the generated answer. */
  set?: Record<string, unknown>;
  /** A raw answer text instead of the JSON answer. */
  text?: string;
}
