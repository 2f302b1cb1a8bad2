// The virtual microphone's mixer at a start: the install check once, then the mixer with its
// retries while it does not come up.
import type { EngineContext } from './engine-context';
import type { StartDeadline } from './start-deadline';

export const MIXER_RETRY_DELAYS_MS = [1000, 2000];

// The install check runs once per start: a question the user cancelled is not asked again by
// the retries, and the time the user spends with it does not count against the start's limit.
async function checkVirtualMicInstalled(ctx: EngineContext, deadline: StartDeadline): Promise<boolean> {
  let paused = false;
  try {
    return await ctx.deps.mixer.ensureInstalled(() => {
      if (paused) return;
      paused = true;
      deadline.pause();
    });
  } catch (error) {
    console.error('[VirtualMic] mixer start failed:', error);
    return false;
  } finally {
    if (paused) deadline.resume();
  }
}

export async function startMixer(ctx: EngineContext, stream: MediaStream, deadline: StartDeadline): Promise<void> {
  const { mixer } = ctx.deps;
  const s = ctx.settings();
  if (!ctx.seams.isVirtualMicEnabled() || !ctx.shell.isDesktopApp || (s.mode === 'online' && s.isFullscreenMode)) return;
  // Checked also when the handed-over microphone's mixer is up: a driver gone since then is
  // offered again at the Start rather than fed in silence.
  let installed: boolean | null = null;
  const attempt = async () => {
    installed ??= await checkVirtualMicInstalled(ctx, deadline);
    if (!installed) return false;
    return mixer.start(stream, { skipInstallCheck: true }).catch((error) => {
      console.error('[VirtualMic] mixer start failed:', error);
      return false;
    });
  };
  await attempt();
  for (let n = 1; n <= MIXER_RETRY_DELAYS_MS.length && installed && !mixer.isUp(); n++) {
    console.warn(`[VirtualMic] mixer not up after start — retry ${n}/2`);
    await ctx.sleep(MIXER_RETRY_DELAYS_MS[n - 1]);
    await attempt();
  }
}
