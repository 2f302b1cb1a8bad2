// The two level fills of the Start/Stop button, eased towards the backend's voice activity on
// every animation frame until each shows its level: a settled or empty fill asks for no frame, and
// a new level starts the loop again. Styles are written directly, and only when the rounded value
// changes. A fill spans the whole button and shows its level by a vertical scale from the bottom: a
// transform moves it on the compositor, where a height would lay the page out on every frame.
// A fill's wave sways while the fill eases and on to the end of that swing, then rests at its
// turning point: a wave at a steady level would draw a frame on every frame of the screen.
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

/** The whole percent of the button's height that a level shows. */
function percentOf(level: number): number {
  return Math.round(Math.min(100 * level, 100));
}

export class LevelMeters {
  private readonly target = { mic: 0, desktop: 0 };
  private readonly shown = { mic: 0, desktop: 0 };
  private readonly written = { mic: -1, desktop: -1 };
  private readonly moving = { mic: false, desktop: false };
  private readonly listened = new WeakSet<HTMLElement>();
  private running = false;
  private frame: number | null = null;

  constructor(private readonly fills: () => LevelFills) {}

  setTarget(source: SegmentSource, value: number): void {
    if (!Number.isFinite(value)) return;
    this.target[source] = value;
    this.schedule();
  }

  /**
   * One frame: each shown level moves a fifth of the way to its target. Once its rounded value is
   * the target's, further frames would change nothing that shows: it takes the target, and the
   * answer says whether any level still moves.
   */
  step(): boolean {
    const fills = this.fills();
    let moving = false;
    for (const source of SOURCES) {
      this.shown[source] += 0.2 * (this.target[source] - this.shown[source]);
      const percent = percentOf(this.shown[source]);
      this.moving[source] = percent !== percentOf(this.target[source]);
      if (this.moving[source]) moving = true;
      else this.shown[source] = this.target[source];
      this.write(fills[source], source, percent);
    }
    return moving;
  }

  /** Recording began: the fills follow their levels, a frame at a time while one moves. */
  start(): void {
    this.running = true;
    this.schedule();
  }

  /** Recording ended: the loop stops, both fills go to 0 % and the levels reset. */
  stop(): void {
    this.running = false;
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    const fills = this.fills();
    for (const source of SOURCES) {
      this.target[source] = 0;
      this.shown[source] = 0;
      this.moving[source] = false;
      this.write(fills[source], source, 0);
    }
  }

  private schedule(): void {
    if (!this.running || this.frame !== null) return;
    // A new level within the percent already shown: the easing would end there without a change.
    const settled = SOURCES.every((source) => this.written[source] === percentOf(this.target[source]) && percentOf(this.shown[source]) === percentOf(this.target[source]));
    if (settled) {
      for (const source of SOURCES) this.shown[source] = this.target[source];
      return;
    }
    const loop = () => {
      this.frame = this.step() ? requestAnimationFrame(loop) : null;
    };
    this.frame = requestAnimationFrame(loop);
  }

  private write(fill: HTMLElement | null, source: SegmentSource, percent: number): void {
    if (!fill) return;
    this.listen(fill, source);
    // An empty fill shows no wave: it stops at once. A moving one sways; a settled one sways on.
    if (percent === 0) this.playWave(fill, 'paused');
    else if (this.moving[source]) this.playWave(fill, 'running');
    if (this.written[source] === percent) return;
    this.written[source] = percent;
    fill.style.transform = fillTransform(percent);
  }

  /** Each iteration of the wave is one swing: at its end, a fill that no longer moves rests. */
  private listen(fill: HTMLElement, source: SegmentSource): void {
    if (this.listened.has(fill)) return;
    this.listened.add(fill);
    fill.addEventListener('animationiteration', () => {
      if (!this.moving[source] && this.fills()[source] === fill) this.playWave(fill, 'paused');
    });
  }

  private playWave(fill: HTMLElement, state: 'running' | 'paused'): void {
    if (fill.style.animationPlayState !== state) fill.style.animationPlayState = state;
  }
}
