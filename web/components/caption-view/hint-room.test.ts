import { describe, expect, it } from 'vitest';
import { HINT_ROOM, hintRoomFor } from './hint-room';

describe('the room below the newest caption', () => {
  it.each([
    // view height, newest caption's height, room: the caption's lines come first in a low view
    [74, 52, 22],
    [46, 52, 0],
    [74, 74, 0],
    [92, 52, HINT_ROOM],
    [400, 52, HINT_ROOM],
    [0, 0, 0],
    [Number.NaN, 52, HINT_ROOM],
  ])('in a view %d px high with a caption %d px high is %d px', (height, newest, room) => {
    expect(hintRoomFor(height, newest)).toBe(room);
  });
});
