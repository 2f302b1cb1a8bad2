// The microphone's sending bitrate follows the network quality the backend reports.

interface QualitySetting {
  maxBitrate: number;
  priority: RTCPriorityType;
  warning?: string;
}

const QUALITY_SETTINGS: Record<string, QualitySetting> = {
  excellent: { maxBitrate: 128000, priority: 'high' },
  good: { maxBitrate: 96000, priority: 'high' },
  fair: { maxBitrate: 64000, priority: 'medium', warning: '[Audio Quality] Reduced to fair (64kbps) due to network conditions' },
  poor: { maxBitrate: 48000, priority: 'low', warning: '[Audio Quality] Reduced to poor (48kbps) due to poor network' },
};
const OTHER_QUALITY: QualitySetting = { maxBitrate: 96000, priority: 'medium' };

export function qualitySetting(quality: string): QualitySetting {
  return Object.hasOwn(QUALITY_SETTINGS, quality) ? QUALITY_SETTINGS[quality] : OTHER_QUALITY;
}

/** Sets the first audio sender's first encoding to the quality's bitrate and priority. */
export async function applyAudioQuality(pc: RTCPeerConnection, quality: string): Promise<void> {
  const sender = pc.getSenders().find((s) => s.track?.kind === 'audio');
  if (!sender) {
    console.warn('[Audio Quality] No audio sender found');
    return;
  }
  const setting = qualitySetting(quality);
  try {
    const parameters = sender.getParameters();
    if (!parameters.encodings || parameters.encodings.length === 0) parameters.encodings = [{}];
    parameters.encodings[0].maxBitrate = setting.maxBitrate;
    parameters.encodings[0].priority = setting.priority;
    await sender.setParameters(parameters);
    if (setting.warning) console.warn(setting.warning);
  } catch (error) {
    console.error('[Audio Quality] Failed to adjust audio quality:', error);
  }
}
