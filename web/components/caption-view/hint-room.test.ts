import { describe, expect, it } from 'vitest';
import { HINT_ROOM, hintRoomFor } from './hint-room';

describe('the room below the newest caption', () => {
  it.each([
    // view height, room: the caption's lines come first in a low view
    [26, 0],
    [40, 0],
    [58, 18],
    [80, HINT_ROOM],
    [400, HINT_ROOM],
    [0, 0],
    [Number.NaN, HINT_ROOM],
  ])('in a view %d px high is %d px', (height, room) => {
    expect(hintRoomFor(height)).toBe(room);
  });
});
