'use client';

import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { inDesktopShell } from '@/lib/host/bridge';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { startOverlayDrag } from '@/lib/window/overlay-drag';

export interface OverlayDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The dialog's accessible name. */
  label: string;
  className?: string;
  children: ReactNode;
}

/**
 * The overlay's dialog: an open dialog takes the whole window's mouse. Its backdrop is clear in
 * the desktop shell (the overlay floats over other programs) and darkens the page in a browser;
 * a press on the backdrop closes it, Escape closes the most recent dialog, it holds the keyboard
 * focus while open, and the content moves the window when an empty part of it is dragged. It
 * renders into the body, so that no stacking context of the component that opens it (a fixed
 * panel) leaves the control bar above it.
 */
export function OverlayDialog({ open, onOpenChange, label, className, children }: OverlayDialogProps) {
  useEscapeStack(open, () => onOpenChange(false));
  if (!open || typeof document === 'undefined') return null;
  // The content is the backdrop's sibling, not its child: the backdrop's no-drag marker must not
  // cover the content, whose empty parts move the window.
  return createPortal(
    <>
      <div
        {...interactiveMarker}
        {...noDragMarker}
        data-overlay-dialog-backdrop=""
        className={`fixed inset-0 z-50 ${inDesktopShell() ? 'bg-transparent' : 'bg-black/80'}`}
        onMouseDown={() => onOpenChange(false)}
      />
      <div className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center">
        <DialogFocus>
          <div
            {...interactiveMarker}
            role="dialog"
            aria-modal="true"
            aria-label={label}
            onMouseDown={startOverlayDrag}
            className={`pointer-events-auto ${className ?? 'max-h-[90vh] overflow-auto rounded-2xl bg-background p-6 text-foreground shadow-xl'}`}
          >
            {children}
          </div>
        </DialogFocus>
      </div>
    </>,
    document.body,
  );
}
