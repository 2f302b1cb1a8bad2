'use client';

// Test-only route (built only into the browser tests' export): fails to render while the test
// keeps window.__e2eFailRender set, so the error page can be seen in a real browser.
export default function RenderErrorPage() {
  if ((window as unknown as { __e2eFailRender?: boolean }).__e2eFailRender) {
    throw new Error('e2e render failure');
  }
  return <main>/e2e/render-error</main>;
}
