import type { ImgHTMLAttributes } from 'react';

export const LOGO_SRC = '/icons/vemora-logo-v3.png';

/** The product logo (1024 x 385 pixels), scaled to `height` with its proportions kept. */
export function Logo({ height, style, ...props }: { height: number } & Omit<ImgHTMLAttributes<HTMLImageElement>, 'src'>) {
  return (
    <img src={LOGO_SRC} alt="Vemora" width={1024} height={385} style={{ height, width: 'auto', ...style }} {...props} />
  );
}
