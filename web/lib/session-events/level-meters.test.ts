import { describe, expect, it, vi } from 'vitest';
import { LevelMeters } from './level-meters';

describe('LevelMeters', () => {
  it('eases each fill towards its target, writes only changed rounded heights, and empties at the end', () => {
    const mic = document.createElement('div');
    const desktop = document.createElement('div');
    const micWrites = vi.spyOn(mic.style, 'height', 'set');
    const meters = new LevelMeters(() => ({ mic, desktop }));
    meters.setTarget('mic', 1);
    meters.setTarget('desktop', 0.001);
    const heights: string[] = [];
    for (let i = 0; i < 3; i++) {
      meters.step();
      heights.push(`${mic.style.height}/${desktop.style.height}`);
    }
    expect(heights).toEqual(['20%/0%', '36%/0%', '49%/0%']);
    expect(micWrites).toHaveBeenCalledTimes(3);
    meters.setTarget('mic', 0.49);
    meters.step(); // 0.488 + 0.2 × 0.002 rounds to 49 again
    expect(micWrites).toHaveBeenCalledTimes(3);
    meters.stop();
    expect([mic.style.height, desktop.style.height]).toEqual(['0%', '0%']);
    meters.step();
    expect(mic.style.height).toBe('0%');
  });
});
