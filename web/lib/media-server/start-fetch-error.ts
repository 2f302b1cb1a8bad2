/** A start call that got a non-OK HTTP answer; the engine maps its status to the dialog shown. */
export class StartFetchError extends Error {
  readonly statusCode: number;

  constructor(message: string, statusCode: number) {
    super(message);
    this.name = 'StartFetchError';
    this.statusCode = statusCode;
  }
}
