'use client';

import * as ToastPrimitive from '@radix-ui/react-toast';
import { useToast } from '@/lib/toast/toast-store';

export function Toaster() {
  const { toasts } = useToast();
  return (
    <ToastPrimitive.Provider swipeDirection="right">
      {toasts.map(({ id, title, description, action, variant, open, onOpenChange }) => (
        <ToastPrimitive.Root
          key={id}
          data-toast=""
          open={open}
          onOpenChange={onOpenChange}
          className={[
            'group pointer-events-auto relative flex w-fit items-center gap-4 rounded-lg px-6 py-5',
            'bg-gray-500/80 text-2xl font-semibold text-white shadow-lg',
            'data-[state=closed]:opacity-0 data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)]',
            'data-[swipe=end]:translate-x-[var(--radix-toast-swipe-end-x)] transition-opacity',
            variant === 'destructive' ? 'ring-2 ring-destructive' : '',
          ].join(' ')}
        >
          <div className="grid gap-1">
            {title && <ToastPrimitive.Title>{title}</ToastPrimitive.Title>}
            {description && <ToastPrimitive.Description>{description}</ToastPrimitive.Description>}
          </div>
          {action}
          <ToastPrimitive.Close
            aria-label="Close"
            className="absolute right-1 top-1 rounded p-1 text-base leading-none opacity-0 transition-opacity group-hover:opacity-100"
          >
            ×
          </ToastPrimitive.Close>
        </ToastPrimitive.Root>
      ))}
      <ToastPrimitive.Viewport className="fixed top-0 z-[100] flex max-h-screen w-full flex-col items-center p-4 sm:bottom-20 sm:left-1/2 sm:top-auto sm:w-auto sm:-translate-x-1/2" />
    </ToastPrimitive.Provider>
  );
}
