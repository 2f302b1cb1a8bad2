import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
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

  it("sways a fill's wave while the fill eases and to the end of that swing, and stops it at once when the fill empties", () => {
    const mic = document.createElement('div');
    const desktop = document.createElement('div');
    const waves = [mic, desktop].map((fill) => fill.appendChild(document.createElement('div')));
    const meters = new LevelMeters(() => ({ mic, desktop }));
    const states = () => `${mic.style.animationPlayState}/${desktop.style.animationPlayState}`;
    const swingEnds = () => waves.forEach((wave) => wave.dispatchEvent(new Event('animationiteration', { bubbles: true })));
    const seen: string[] = [];
    meters.step();
    seen.push(states()); // both silent
    meters.setTarget('mic', 0.5);
    meters.step();
    swingEnds();
    seen.push(states()); // the microphone's fill rises: its wave sways on past a swing
    for (let i = 0; i < 40; i++) meters.step();
    seen.push(states()); // it shows its level: the swing goes on to its end
    swingEnds();
    seen.push(states()); // and there the wave rests
    meters.setTarget('mic', 0.6);
    meters.step();
    seen.push(states()); // a new level sways it again
    meters.setTarget('mic', 0);
    meters.step();
    meters.setTarget('desktop', 1);
    meters.step();
    seen.push(states()); // easing towards empty: the wave keeps swaying
    for (let i = 0; i < 40; i++) meters.step();
    seen.push(states()); // emptied: stopped at once, with no swing to end
    meters.stop();
    seen.push(states()); // recording ended
    expect(seen).toEqual(['paused/paused', 'running/paused', 'running/paused', 'paused/paused', 'running/paused', 'running/running', 'paused/running', 'paused/paused']);
  });

  describe('the frame loop', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    function recording() {
      const mic = document.createElement('div');
      const desktop = document.createElement('div');
      const requests = vi.spyOn(globalThis, 'requestAnimationFrame');
      const meters = new LevelMeters(() => ({ mic, desktop }));
      meters.start();
      vi.advanceTimersByTime(1000);
      requests.mockClear();
      /** How many frames the fills ask for over the next `ms` of frames, and what they show then. */
      const over = (ms: number) => {
        const before = requests.mock.calls.length;
        vi.advanceTimersByTime(ms);
        return { frames: requests.mock.calls.length - before, mic: mic.style.transform, desktop: desktop.style.transform };
      };
      return { meters, mic, over };
    }

    it('asks for no frame while both fills are empty or show their levels, and eases to a new level then stops', () => {
      const { meters, mic, over } = recording();
      expect(over(2000)).toEqual({ frames: 0, mic: 'scaleY(0)', desktop: 'scaleY(0)' });
      expect(mic.style.animationPlayState).toBe('paused');

      meters.setTarget('mic', 0.5);
      const easing = over(1000);
      expect(easing.frames).toBeGreaterThan(10);
      expect(easing).toMatchObject({ mic: 'scaleY(0.5)', desktop: 'scaleY(0)' });
      expect(mic.style.animationPlayState).toBe('running');
      expect(over(2000).frames).toBe(0);

      // The same level again, or one within the percent it shows: nothing to draw.
      meters.setTarget('mic', 0.5);
      meters.setTarget('mic', 0.503);
      expect(over(2000)).toEqual({ frames: 0, mic: 'scaleY(0.5)', desktop: 'scaleY(0)' });

      meters.setTarget('desktop', 0.2);
      meters.setTarget('mic', 0);
      expect(over(1000)).toMatchObject({ mic: 'scaleY(0)', desktop: 'scaleY(0.2)' });
      expect(mic.style.animationPlayState).toBe('paused');
      expect(over(2000).frames).toBe(0);
    });

    it('eases on from the level a settled fill shows, a fifth of the way per frame', () => {
      const { meters, over } = recording();
      meters.setTarget('mic', 0.8);
      over(1000);
      meters.setTarget('mic', 0.3);
      const shown: string[] = [];
      for (let i = 0; i < 3; i++) shown.push(over(17).mic);
      expect(shown).toEqual(['scaleY(0.7)', 'scaleY(0.62)', 'scaleY(0.56)']);
    });

    it('draws nothing outside a recording, and a stop ends the loop mid-way', () => {
      const { meters, mic, over } = recording();
      meters.setTarget('mic', 1);
      over(50);
      meters.stop();
      expect(over(2000)).toEqual({ frames: 0, mic: 'scaleY(0)', desktop: 'scaleY(0)' });
      meters.setTarget('mic', 1);
      expect(over(2000).frames).toBe(0);
      meters.start();
      expect(over(1000).mic).toBe('scaleY(1)');
      expect(mic.style.animationPlayState).toBe('running');
    });

    it('ignores a level that is not a number', () => {
      const { meters, over } = recording();
      meters.setTarget('mic', 0.4);
      over(1000);
      meters.setTarget('mic', Number.NaN);
      expect(over(2000)).toMatchObject({ frames: 0, mic: 'scaleY(0.4)' });
    });
  });
});
