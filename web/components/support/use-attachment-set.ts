'use client';

import { useEffect, useState, useSyncExternalStore } from 'react';
import { AttachmentSet, browserDecodes } from '@/lib/support/attachments';
import { uploadPhoto } from '@/lib/support/support-api';

/** One attachment set for the component's lifetime; its previews are released when it goes. */
export function useAttachmentSet(): AttachmentSet {
  const [set] = useState(
    () => new AttachmentSet({ upload: uploadPhoto, decodes: browserDecodes, createUrl: (f) => URL.createObjectURL(f), revokeUrl: (u) => URL.revokeObjectURL(u) }),
  );
  useEffect(() => () => set.reset(), [set]);
  useSyncExternalStore(set.subscribe, set.get, set.get);
  return set;
}

/** The image files of a paste or drop, or none. */
export function imageFilesOf(data: DataTransfer | null): File[] {
  return data ? [...data.files].filter((f) => f.type.startsWith('image/')) : [];
}

/** A paste handler for a text field: pasted images go to the set instead of the text. */
export function pasteImagesInto(set: AttachmentSet) {
  return (event: React.ClipboardEvent) => {
    const files = imageFilesOf(event.clipboardData);
    if (files.length === 0) return;
    event.preventDefault();
    void set.add(files);
  };
}
