import type { IncomingHttpHeaders } from 'node:http';
import type { AccountAnswer } from './rest-account';

/** Answers a request of its own paths; undefined for every other path. */
export type RestAnswerer = (request: { method: string; url: string; headers: IncomingHttpHeaders; body: string; bytes?: Buffer }) => AccountAnswer | undefined;
