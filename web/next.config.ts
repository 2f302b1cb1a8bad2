import type { NextConfig } from 'next';

// The e2e suite builds a second export with a few test-only routes (files named *.e2e.tsx) into
// its own folder, so the shipped export never contains them.
const withE2eRoutes = process.env.VEMORA_E2E_ROUTES === '1';

const nextConfig: NextConfig = {
  output: 'export',
  trailingSlash: false,
  reactStrictMode: true,
  images: { unoptimized: true },
  // `npm run lint` runs ESLint; without this every build would lint the whole tree a second time.
  eslint: { ignoreDuringBuilds: true },
  pageExtensions: withE2eRoutes ? ['e2e.tsx', 'tsx', 'ts'] : ['tsx', 'ts'],
  ...(withE2eRoutes ? { distDir: 'e2e/.export' } : {}),
};

export default nextConfig;
