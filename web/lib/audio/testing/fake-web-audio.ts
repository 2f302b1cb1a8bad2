// Stand-ins for the Web Audio and media-stream classes that the relay and the mixer use, for
// jsdom, which has none. Each records what the page did with it: connections, messages,
// modules, closing, so that a test reads the graph the page built.

export interface Connection {
  to: FakeNode;
  output: number;
  input: number;
}

export class FakeNode {
  readonly connections: Connection[] = [];
  disconnected = false;

  constructor(readonly ctx: FakeAudioContext, readonly kind: string) {}

  connect<T extends FakeNode>(to: T, output = 0, input = 0): T {
    this.connections.push({ to, output, input });
    return to;
  }

  /** With a node: only the connections to it go, as with a real node; without: all of them. */
  disconnect(to?: FakeNode): void {
    if (to === undefined) {
      this.disconnected = true;
      return;
    }
    for (let i = this.connections.length - 1; i >= 0; i--) if (this.connections[i].to === to) this.connections.splice(i, 1);
  }
}

export class FakeGainNode extends FakeNode {
  readonly gain = { value: 1 };
}

export class FakeTrack extends EventTarget {
  muted = false;
  enabled = true;
  stopped = false;
  readyState: MediaStreamTrackState = 'live';
  onunmute: (() => void) | null = null;
  readonly clones: FakeTrack[] = [];

  constructor(readonly kind = 'audio') {
    super();
  }

  clone(): FakeTrack {
    const copy = new FakeTrack(this.kind);
    this.clones.push(copy);
    return copy;
  }

  // As a real track: stopping it fires no "ended".
  stop(): void {
    this.stopped = true;
    this.readyState = 'ended';
  }
}

export class FakeMediaStream {
  private readonly tracks: FakeTrack[];

  constructor(tracks: FakeTrack[] = []) {
    this.tracks = [...tracks];
  }

  getTracks(): FakeTrack[] {
    return [...this.tracks];
  }

  getAudioTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
}

export class FakeSourceNode extends FakeNode {
  constructor(ctx: FakeAudioContext, readonly mediaStream: FakeMediaStream) {
    super(ctx, 'media-stream-source');
  }
}

export class FakeDestinationNode extends FakeNode {
  readonly stream = new FakeMediaStream([new FakeTrack()]);
}

type TypedArrayName = 'Float32Array' | 'Uint8Array';

// The clone comes from Node's realm, the tests compare in the page's: its typed arrays are
// rebuilt here, so that equal samples compare equal.
function inThisRealm(value: unknown): unknown {
  if (value === null || typeof value !== 'object') return value;
  if (ArrayBuffer.isView(value)) {
    const name = value.constructor.name as TypedArrayName;
    return new globalThis[name](value as Float32Array & Uint8Array);
  }
  return Object.fromEntries(Object.entries(value).map(([key, field]) => [key, inThisRealm(field)]));
}

export class FakePort {
  /** What the processor receives: a structured clone, as a real port delivers it. */
  readonly posted: unknown[] = [];
  /** The buffers handed over; each is detached on the sender's side afterwards. */
  readonly transferred: ArrayBuffer[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;

  postMessage(message: unknown, transfer: Transferable[] = []): void {
    this.posted.push(inThisRealm(structuredClone(message, { transfer })));
    for (const item of transfer) if (item instanceof ArrayBuffer) this.transferred.push(item);
  }

  /** A message from the processor. */
  emit(data: unknown): void {
    this.onmessage?.({ data });
  }
}

export class FakeWorkletNode extends FakeNode {
  readonly port = new FakePort();

  constructor(ctx: FakeAudioContext, readonly name: string, readonly options: AudioWorkletNodeOptions) {
    super(ctx, name);
    ctx.nodes.push(this);
  }
}

export interface WebAudioScript {
  /** The state a new context starts in. */
  initialState?: AudioContextState;
  /** Makes creating a context fail with this error. */
  contextError?: Error;
  /** Worklet modules whose loading fails, with the error it fails with. */
  failingModules?: Record<string, Error>;
  /** Whether resume() is refused. */
  refuseResume?: boolean;
}

export class FakeAudioContext extends EventTarget {
  state: AudioContextState;
  readonly destination: FakeNode;
  readonly modules: string[] = [];
  readonly nodes: FakeNode[] = [];
  resumeCalls = 0;
  closed = false;

  constructor(readonly options: AudioContextOptions, private readonly script: WebAudioScript) {
    super();
    this.state = script.initialState ?? 'running';
    this.destination = new FakeNode(this, 'destination');
    const failing = script.failingModules ?? {};
    this.audioWorklet = {
      addModule: async (url: string) => {
        if (failing[url]) throw failing[url];
        this.modules.push(url);
      },
    };
  }

  readonly audioWorklet: { addModule(url: string): Promise<void> };

  get sampleRate(): number {
    return this.options.sampleRate ?? 48000;
  }

  createGain(): FakeGainNode {
    return this.track(new FakeGainNode(this, 'gain'));
  }

  createMediaStreamSource(stream: FakeMediaStream): FakeSourceNode {
    return this.track(new FakeSourceNode(this, stream));
  }

  createMediaStreamDestination(): FakeDestinationNode {
    return this.track(new FakeDestinationNode(this, 'media-stream-destination'));
  }

  async resume(): Promise<void> {
    this.resumeCalls += 1;
    if (this.script.refuseResume) throw new Error('not allowed to start');
    this.setState('running');
  }

  async close(): Promise<void> {
    this.closed = true;
    this.setState('closed');
  }

  setState(state: AudioContextState): void {
    if (this.state === state) return;
    this.state = state;
    this.dispatchEvent(new Event('statechange'));
  }

  /** The worklet nodes of processor `name`, in the order they were made. */
  worklets(name: string): FakeWorkletNode[] {
    return this.nodes.filter((n): n is FakeWorkletNode => n instanceof FakeWorkletNode && n.name === name);
  }

  private track<T extends FakeNode>(node: T): T {
    this.nodes.push(node);
    return node;
  }
}

/** Installs the stand-ins as the page's globals; answers the contexts made and the uninstaller. */
export function installFakeWebAudio(script: WebAudioScript = {}) {
  const scope = globalThis as unknown as Record<string, unknown>;
  const saved = ['AudioContext', 'AudioWorkletNode', 'MediaStream'].map((name) => [name, scope[name]] as const);
  const contexts: FakeAudioContext[] = [];
  scope.AudioContext = class extends FakeAudioContext {
    constructor(options: AudioContextOptions = {}) {
      if (script.contextError) throw script.contextError;
      super(options, script);
      contexts.push(this);
    }
  };
  scope.AudioWorkletNode = FakeWorkletNode;
  scope.MediaStream = FakeMediaStream;
  return {
    contexts,
    uninstall() {
      for (const [name, value] of saved) scope[name] = value;
    },
  };
}

/** The nodes `from` is connected to, as [kind or processor name, input] pairs. */
export function connectionsOf(from: FakeNode): [string, number][] {
  return from.connections.map((c) => [c.to.kind, c.input]);
}
