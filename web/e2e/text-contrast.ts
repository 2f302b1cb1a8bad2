// How well drawn text reads, from the pixels of a screenshot: for each line of an element's
// text, the backing is the colour most of the line's box shows, and the text's colour the pixel
// of the line that differs most from it; their contrast is the WCAG ratio of relative luminances.
import type { Page } from 'playwright-core';
import { PNG } from 'pngjs';

type Rgb = [number, number, number];

function channel(c: number): number {
  const s = c / 255;
  return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
}

export function luminance([r, g, b]: Rgb): number {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

export function contrast(a: Rgb, b: Rgb): number {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

export interface LineContrast {
  line: number;
  ratio: number;
  text: Rgb;
  backing: Rgb;
}

/** The lines (client rects of its text) of every element that `selector` matches, in CSS pixels. */
function lineBoxes(page: Page, selector: string) {
  return page.evaluate((sel) => {
    const boxes: Array<{ left: number; top: number; right: number; bottom: number }> = [];
    for (const el of document.querySelectorAll(sel)) {
      const range = document.createRange();
      range.selectNodeContents(el);
      for (const r of range.getClientRects()) if (r.width > 0 && r.height > 0) boxes.push({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    }
    return { boxes, width: window.innerWidth };
  }, selector);
}

/** The colour at CSS pixel (x, y) of the page as it is drawn now. */
export async function pixelAt(page: Page, x: number, y: number): Promise<Rgb> {
  const png = PNG.sync.read(await page.screenshot({ type: 'png' }));
  const scale = png.width / (await page.evaluate(() => window.innerWidth));
  const i = (Math.round(y * scale) * png.width + Math.round(x * scale)) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

/** The contrast of each text line of `selector` against its backing, as the screen shows it. */
export async function lineContrasts(page: Page, selector: string): Promise<LineContrast[]> {
  const { boxes, width } = await lineBoxes(page, selector);
  const png = PNG.sync.read(await page.screenshot({ type: 'png' }));
  const scale = png.width / width;
  return boxes.map((box, line) => {
    const counts = new Map<number, number>();
    const pixels: Rgb[] = [];
    const x0 = Math.max(0, Math.floor(box.left * scale));
    const x1 = Math.min(png.width, Math.ceil(box.right * scale));
    const y0 = Math.max(0, Math.floor(box.top * scale));
    const y1 = Math.min(png.height, Math.ceil(box.bottom * scale));
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const i = (y * png.width + x) * 4;
        const rgb: Rgb = [png.data[i], png.data[i + 1], png.data[i + 2]];
        pixels.push(rgb);
        const key = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        counts.set(key, (counts.get(key) ?? 0) + 1);
      }
    }
    const [key] = [...counts.entries()].reduce((a, b) => (b[1] > a[1] ? b : a), [0, -1]);
    const backing: Rgb = [(key >> 16) & 255, (key >> 8) & 255, key & 255];
    let text = backing;
    for (const p of pixels) if (contrast(p, backing) > contrast(text, backing)) text = p;
    return { line, ratio: Math.round(contrast(text, backing) * 100) / 100, text, backing };
  });
}
