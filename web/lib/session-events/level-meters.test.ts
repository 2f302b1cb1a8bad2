import { describe, expect, it, vi } from 'vitest';
import { LevelMeters } from './level-meters';

describe('LevelMeters', () => {
  it('eases each fill towards its target by a transform alone, writes only changed rounded levels, and empties at the end', () => {
    const mic = document.createElement('div');
    const desktop = document.createElement('div');
    const micWrites = vi.spyOn(mic.style, 'transform', 'set');
    const meters = new LevelMeters(() => ({ mic, desktop }));
    meters.setTarget('mic', 1);
    meters.setTarget('desktop', 0.001);
    const levels: string[] = [];
    for (let i = 0; i < 3; i++) {
      meters.step();
      levels.push(`${mic.style.transform}/${desktop.style.transform}`);
    }
    expect(levels).toEqual(['scaleY(0.2)/scaleY(0)', 'scaleY(0.36)/scaleY(0)', 'scaleY(0.49)/scaleY(0)']);
    expect(micWrites).toHaveBeenCalledTimes(3);
    meters.setTarget('mic', 0.49);
    meters.step(); // 0.488 + 0.2 × 0.002 rounds to 49 again
    expect(micWrites).toHaveBeenCalledTimes(3);
    meters.setTarget('mic', 5);
    for (let i = 0; i < 30; i++) meters.step();
    expect(mic.style.transform).toBe('scaleY(1)'); // capped at the button's height
    meters.stop();
    expect([mic.style.transform, desktop.style.transform]).toEqual(['scaleY(0)', 'scaleY(0)']);
    meters.step();
    expect(mic.style.transform).toBe('scaleY(0)');
    // Nothing that lays the page out: the fills' boxes never change.
    for (const fill of [mic, desktop]) {
      expect([fill.style.height, fill.style.top, fill.style.bottom, fill.style.width]).toEqual(['', '', '', '']);
    }
  });

  it("runs a fill's wave only while the fill shows", () => {
    const mic = document.createElement('div');
    const desktop = document.createElement('div');
    for (const fill of [mic, desktop]) fill.style.animation = 'lc-fill-wave 1.5s ease-in-out infinite';
    const meters = new LevelMeters(() => ({ mic, desktop }));
    const states = () => `${mic.style.animationPlayState}/${desktop.style.animationPlayState}`;
    const seen: string[] = [];
    meters.step();
    seen.push(states()); // both silent
    meters.setTarget('mic', 0.5);
    meters.step();
    seen.push(states()); // the microphone speaks
    meters.setTarget('mic', 0);
    for (let i = 0; i < 40; i++) meters.step();
    seen.push(states()); // eased back to an empty fill
    meters.setTarget('desktop', 1);
    meters.step();
    meters.stop();
    seen.push(states()); // recording ended
    expect(seen).toEqual(['paused/paused', 'running/paused', 'paused/paused', 'paused/paused']);
  });
});
