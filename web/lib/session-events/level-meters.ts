// The two level fills of the Start/Stop button, eased towards the backend's voice activity on
// every animation frame. Styles are written directly, and only when the rounded value changes.
// A fill spans the whole button and shows its level by a vertical scale from the bottom: a
// transform moves it on the compositor, where a height would lay the page out on every frame.
import type { SegmentSource } from './transcript-model';

export interface LevelFills {
  mic: HTMLElement | null;
  desktop: HTMLElement | null;
}

const SOURCES: SegmentSource[] = ['mic', 'desktop'];

/** The transform that shows a fill at `percent` % of the button's height. */
function fillTransform(percent: number): string {
  return `scaleY(${percent / 100})`;
}

export class LevelMeters {
  private readonly target = { mic: 0, desktop: 0 };
  private readonly shown = { mic: 0, desktop: 0 };
  private readonly written = { mic: -1, desktop: -1 };
  private frame: number | null = null;

  constructor(private readonly fills: () => LevelFills) {}

  setTarget(source: SegmentSource, value: number): void {
    this.target[source] = value;
  }

  /** One frame: each shown level moves a fifth of the way to its target. */
  step(): void {
    const fills = this.fills();
    for (const source of SOURCES) {
      this.shown[source] += 0.2 * (this.target[source] - this.shown[source]);
      this.write(fills[source], source, Math.round(Math.min(100 * this.shown[source], 100)));
    }
  }

  /** While recording: a frame loop. */
  start(): void {
    if (this.frame !== null) return;
    const loop = () => {
      this.step();
      this.frame = requestAnimationFrame(loop);
    };
    this.frame = requestAnimationFrame(loop);
  }

  /** Recording ended: the loop stops, both fills go to 0 % and the levels reset. */
  stop(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    const fills = this.fills();
    for (const source of SOURCES) {
      this.target[source] = 0;
      this.shown[source] = 0;
      this.write(fills[source], source, 0);
    }
  }

  private write(fill: HTMLElement | null, source: SegmentSource, percent: number): void {
    if (!fill || this.written[source] === percent) return;
    this.written[source] = percent;
    fill.style.transform = fillTransform(percent);
    // An empty fill shows no wave: its animation would only restyle the page on every frame.
    fill.style.animationPlayState = percent > 0 ? 'running' : 'paused';
  }
}
