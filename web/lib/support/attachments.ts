// The photos of one inquiry or reply while it is written: at most five, each uploaded at once.
// Only images are taken, and not by name: the file's type must be an image type, its size within
// the limit, and its bytes must decode as a picture.
export const MAX_ATTACHMENTS = 5;
export const MAX_PHOTO_BYTES = 10 * 1024 * 1024;

export interface Attachment {
  id: string;
  file: File;
  previewUrl: string;
  uploading: boolean;
  path?: string;
  error: boolean;
}

export interface AttachmentSnapshot {
  items: readonly Attachment[];
  /** More photos were offered than there was room for. */
  tooMany: boolean;
  /** A file was refused: not a picture, or too large. */
  refused: boolean;
}

export interface AttachmentDeps {
  upload(file: File): Promise<string>;
  /** Whether the bytes decode as a picture. */
  decodes(file: File): Promise<boolean>;
  createUrl(file: File): string;
  revokeUrl(url: string): void;
}

/** The browser's own decoder: a file that it cannot draw is no photo. */
export async function browserDecodes(file: File): Promise<boolean> {
  try {
    const bitmap = await createImageBitmap(file);
    const drawable = bitmap.width > 0 && bitmap.height > 0;
    bitmap.close();
    return drawable;
  } catch {
    return false;
  }
}

export class AttachmentSet {
  private snapshot: AttachmentSnapshot = { items: [], tooMany: false, refused: false };
  private readonly listeners = new Set<() => void>();
  // Adds wait for each other, so two quick choices never both see the same room.
  private queue: Promise<void> = Promise.resolve();

  constructor(private readonly deps: AttachmentDeps) {}

  get = (): AttachmentSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Paths of the photos uploaded without error, in order. */
  uploadedPaths(): string[] {
    return this.snapshot.items.filter((a) => !a.uploading && !a.error && a.path).map((a) => a.path!);
  }

  /** Whether any upload is still running. */
  busy(): boolean {
    return this.snapshot.items.some((a) => a.uploading);
  }

  add(files: Iterable<File>): Promise<void> {
    const offered = [...files].filter((f) => f.type.startsWith('image/'));
    if (offered.length === 0) return this.queue;
    this.queue = this.queue.then(() => this.addChecked(offered));
    return this.queue;
  }

  remove(id: string): void {
    const gone = this.snapshot.items.find((a) => a.id === id);
    if (!gone) return;
    this.deps.revokeUrl(gone.previewUrl);
    this.update({ items: this.snapshot.items.filter((a) => a.id !== id) });
  }

  reset(): void {
    for (const a of this.snapshot.items) this.deps.revokeUrl(a.previewUrl);
    this.update({ items: [], tooMany: false, refused: false });
  }

  private async addChecked(offered: File[]): Promise<void> {
    const accepted: File[] = [];
    let refused = false;
    for (const file of offered) {
      if (file.size > MAX_PHOTO_BYTES || !(await this.deps.decodes(file))) refused = true;
      else accepted.push(file);
    }
    const room = Math.max(0, MAX_ATTACHMENTS - this.snapshot.items.length);
    const taken = accepted.slice(0, room).map((file) => ({
      id: `${Date.now()}-${Math.random()}`,
      file,
      previewUrl: this.deps.createUrl(file),
      uploading: true,
      error: false,
    }));
    this.update({
      items: [...this.snapshot.items, ...taken],
      tooMany: this.snapshot.tooMany || accepted.length > room,
      refused: this.snapshot.refused || refused,
    });
    for (const a of taken) void this.upload(a.id, a.file);
  }

  private async upload(id: string, file: File): Promise<void> {
    let change: Partial<Attachment>;
    try {
      change = { path: await this.deps.upload(file), uploading: false };
    } catch {
      change = { uploading: false, error: true };
    }
    // A photo removed while it uploaded stays removed.
    if (!this.snapshot.items.some((a) => a.id === id)) return;
    this.update({ items: this.snapshot.items.map((a) => (a.id === id ? { ...a, ...change } : a)) });
  }

  private update(change: Partial<AttachmentSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of this.listeners) listener();
  }
}
