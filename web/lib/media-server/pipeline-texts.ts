// The errors and log lines of the two pipelines, side by side as the media-server contract
// gives them.
export type PipelineSource = 'mic' | 'desktop';

export interface PipelineTexts {
  sessionFailed: string;
  pushFailed: string;
  trackMissing: string;
  renegotiateFailed: string;
  subscribeFailed: string;
  dataChannelFailed: string;
  dataChannelIdMissing: string;
  iceTimeout: string;
  channelErrorFallback: string;
  dispatchError: string;
  parseError: string;
}

export const PIPELINE_TEXTS: Record<PipelineSource, PipelineTexts> = {
  mic: {
    sessionFailed: 'Failed to create Cloudflare session',
    pushFailed: 'Failed to add mic tracks to Cloudflare session',
    trackMissing: 'MIC_TRACK_MISSING',
    renegotiateFailed: 'Failed to renegotiate mic session',
    subscribeFailed: 'Mic session subscribe failed: ',
    dataChannelFailed: 'Mic datachannel subscribe failed: ',
    dataChannelIdMissing: 'Mic datachannel id missing',
    iceTimeout: 'ICE connection timeout',
    channelErrorFallback: 'DataChannel error',
    dispatchError: '[Mic DC] dispatch error:',
    parseError: '[DataChannel] Parse error:',
  },
  desktop: {
    sessionFailed: 'Failed to create desktop Cloudflare session',
    pushFailed: 'Failed to add desktop tracks',
    trackMissing: 'DESKTOP_TRACK_MISSING',
    renegotiateFailed: 'Failed to renegotiate desktop session',
    subscribeFailed: 'Desktop session subscribe failed: ',
    dataChannelFailed: 'Desktop datachannel subscribe failed: ',
    dataChannelIdMissing: 'Desktop datachannel id missing',
    iceTimeout: 'Desktop ICE connection timeout',
    channelErrorFallback: 'Desktop DC error',
    dispatchError: '[Desktop DC] dispatch error:',
    parseError: '[Desktop DC] Parse error:',
  },
};
