// What a browser test needs: an export, a server for it, Chromium and a page.
//
//   const site = await serveExport('e2e');           // or 'shipped'
//   const browser = await launchChromium();
//   const { page } = await openPage(browser, { locale: 'ja-JP', host: true });
//   await page.goto(`${site.url}/login`);
export { launchChromium, openPage, type OpenedPage, type PageOptions } from './browser';
export { exportDir, type ExportKind } from './export';
export { HOST_REFUSALS, type E2eHostCall, type E2eReply, type FakeHostOptions } from './fake-host';
export { startStaticServer, type RunningServer } from './static-server';

import { exportDir, type ExportKind } from './export';
import { startStaticServer, type RunningServer } from './static-server';

/** Serves an export that the suite's global set-up has built. */
export function serveExport(kind: ExportKind, options: { website?: boolean } = {}): Promise<RunningServer> {
  return startStaticServer(exportDir(kind), options);
}
