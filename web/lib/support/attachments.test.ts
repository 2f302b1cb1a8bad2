import { describe, expect, it, vi } from 'vitest';
import { AttachmentSet, MAX_PHOTO_BYTES, type AttachmentDeps } from './attachments';

const png = (name: string, size = 100) => new File([new Uint8Array(size)], name, { type: 'image/png' });

function setWith(over: Partial<AttachmentDeps> = {}) {
  const revoked: string[] = [];
  let n = 0;
  const deps: AttachmentDeps = {
    upload: async (f) => `support/${f.name}`,
    decodes: async () => true,
    createUrl: () => `blob:${++n}`,
    revokeUrl: (u) => revoked.push(u),
    ...over,
  };
  return { set: new AttachmentSet(deps), revoked };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('adding photos', () => {
  it.each([
    { name: '7 at once add the first 5', held: 0, offered: 7, kept: 5, tooMany: true },
    { name: 'with 3 held, 4 more add 2', held: 3, offered: 4, kept: 5, tooMany: true },
    { name: 'with 3 held, 2 more fit', held: 3, offered: 2, kept: 5, tooMany: false },
    { name: 'with 5 held, a sixth is refused', held: 5, offered: 1, kept: 5, tooMany: true },
  ])('$name', async ({ held, offered, kept, tooMany }) => {
    const { set } = setWith();
    await set.add(Array.from({ length: held }, (_, i) => png(`h${i}.png`)));
    await set.add(Array.from({ length: offered }, (_, i) => png(`o${i}.png`)));
    await settle();
    const names = set.get().items.map((a) => a.file.name);
    expect(names).toEqual([...Array.from({ length: held }, (_, i) => `h${i}.png`), ...Array.from({ length: kept - held }, (_, i) => `o${i}.png`)]);
    expect(set.get().tooMany).toBe(tooMany);
    expect(set.uploadedPaths()).toEqual(names.map((n) => `support/${n}`));
  });

  it.each([
    { name: 'a text file', file: new File(['hello'], 'notes.txt', { type: 'text/plain' }), refused: false },
    { name: 'a text file named as a picture', file: new File(['hello'], 'photo.png', { type: '' }), refused: false },
    { name: 'an image type whose bytes do not decode', file: new File(['<html>'], 'x.png', { type: 'image/png' }), refused: true },
    { name: 'a picture over the size limit', file: png('big.png', MAX_PHOTO_BYTES + 1), refused: true },
  ])('$name is not attached', async ({ file, refused }) => {
    const decodes = vi.fn(async (f: File) => f.name !== 'x.png');
    const { set } = setWith({ decodes });
    await set.add([file]);
    expect(set.get().items).toEqual([]);
    expect(set.get().refused).toBe(refused);
  });

  it('a failed upload marks the photo and keeps it out of the paths; busy while one runs', async () => {
    let release!: () => void;
    const upload = vi.fn((f: File) =>
      f.name === 'bad.png' ? Promise.reject(new Error('403')) : new Promise<string>((r) => { release = () => r('support/ok'); }));
    const { set } = setWith({ upload });
    await set.add([png('ok.png'), png('bad.png')]);
    await settle();
    expect(set.busy()).toBe(true);
    expect(set.get().items.map((a) => [a.file.name, a.uploading, a.error])).toEqual([['ok.png', true, false], ['bad.png', false, true]]);
    release();
    await settle();
    expect(set.busy()).toBe(false);
    expect(set.uploadedPaths()).toEqual(['support/ok']);
  });

  it('removing and resetting release the previews; reset clears the too-many flag', async () => {
    const { set, revoked } = setWith();
    await set.add(Array.from({ length: 6 }, (_, i) => png(`p${i}.png`)));
    set.remove(set.get().items[1].id);
    expect(revoked).toEqual(['blob:2']);
    expect(set.get().items).toHaveLength(4);
    set.reset();
    expect(revoked.sort()).toEqual(['blob:1', 'blob:2', 'blob:3', 'blob:4', 'blob:5']);
    expect(set.get()).toEqual({ items: [], tooMany: false, refused: false });
  });
});
