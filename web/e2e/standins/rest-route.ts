// Sends the page's requests for the build's REST base to a stand-in. The export is built once
// with the real base while each test's stand-in listens on its own loopback port, so requests
// are forwarded at the browser: the stand-in sees the request as the page sent it (method,
// target with its percent-encoding, headers, body) and its answer, CORS headers included, goes
// back to the page.
import type { BrowserContext } from 'playwright-core';

export async function routeRestTo(context: BrowserContext, restBase: string, standInUrl: string): Promise<void> {
  const base = restBase.replace(/\/+$/, '');
  await context.route(
    (url) => url.href.startsWith(base + '/'),
    async (route) => {
      try {
        const response = await route.fetch({ url: standInUrl + route.request().url().slice(base.length), maxRedirects: 0 });
        await route.fulfill({ response });
      } catch {
        await route.abort('connectionrefused').catch(() => {});
      }
    },
  );
}
