// Whether the mixer feeds the virtual microphone while recording. In the desktop app it follows
// the virtual microphone's installed state, read once when the session starts: enabled when its
// driver is loaded. The installed state itself stays unset here: the stop hands a live
// microphone on only to an idle pass-through, which the device set-up flows bring.
import { useEffect } from 'react';
import { isDesktopApp } from '@/lib/config/shell';
import { virtualMicIsLoaded } from '@/lib/host/native-audio';
import { registerSessionSeams } from '@/lib/session';

/** Registers the hook and starts the check; answers the function that undoes the registration. */
export function followVirtualMicDriver(): () => void {
  let enabled = false;
  const undo = registerSessionSeams({ isVirtualMicEnabled: () => enabled });
  if (isDesktopApp()) {
    virtualMicIsLoaded().then(
      (loaded) => {
        enabled = loaded === true;
      },
      () => {
        enabled = false;
      },
    );
  }
  return undo;
}

export function useVirtualMicEnabled(): void {
  useEffect(followVirtualMicDriver, []);
}
