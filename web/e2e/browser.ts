// Debian's Chromium driven through playwright-core; never a downloaded browser.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { fakeHostInitScript, HOST_REFUSALS, type E2eHostCall, type FakeHostOptions } from './fake-host';

export const CHROMIUM = process.env.VEMORA_CHROMIUM ?? '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** `extraArgs`: further switches, e.g. the fake media devices of the WebRTC tests. */
export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const args = [...CHROMIUM_ARGS, ...extraArgs];
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: !asRoot,
    args: asRoot ? ['--no-sandbox', ...args] : args,
  });
}

export interface PageOptions {
  /** The browser's language, e.g. "ja-JP"; navigator.language and Accept-Language follow it. */
  locale?: string;
  /** Inject a fake desktop-host bridge; without it the page runs as in an ordinary browser. */
  host?: FakeHostOptions | true;
  /** Local-storage entries present before the first page script runs. */
  storage?: Record<string, string>;
  /** Extra script run before the page's own scripts. */
  initScript?: string;
}

export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  /** Messages the page wrote to its console, as "type: text". */
  console: string[];
  /** The calls the fake host received so far. */
  hostCalls(): Promise<E2eHostCall[]>;
}

export async function openPage(browser: Browser, options: PageOptions = {}): Promise<OpenedPage> {
  const context = await browser.newContext({ locale: options.locale ?? 'en-US' });
  if (options.host) {
    const host = options.host === true ? {} : options.host;
    await context.addInitScript(fakeHostInitScript, { ...host, replies: { ...HOST_REFUSALS, ...host.replies } });
  }
  if (options.storage) {
    await context.addInitScript((entries: Record<string, string>) => {
      // Only on the first document of the context, so that a reload sees what the page stored.
      if (sessionStorage.getItem('__e2eSeeded')) return;
      sessionStorage.setItem('__e2eSeeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  if (options.initScript) await context.addInitScript({ content: options.initScript });
  const page = await context.newPage();
  const messages: string[] = [];
  page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
  return {
    context,
    page,
    console: messages,
    hostCalls: () => page.evaluate(() => ((window as unknown as { __e2eHostCalls?: E2eHostCall[] }).__e2eHostCalls ?? []).slice()),
  };
}
