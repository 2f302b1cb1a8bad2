// Every session event the media-server stand-in sends passes here: an interpretation scripted to
// be withheld (one that never comes, so that the stop must translate that segment itself) is
// dropped, and what goes out is reported to the document's log.
//   POST /__control/withhold {contentIndex, docNum?}: withholds the interpretation (its deltas
//   and its done) of that content index, on the sessions of that document number when given,
//   until the stand-in is reset.
export interface WithholdRule {
  contentIndex: number;
  docNum?: string;
}

export interface EventTap {
  /** False when the text is withheld; otherwise it is reported and may be sent. */
  pass(session: { id: string; docNum: string | null }, text: string): boolean;
  withhold(rule: WithholdRule): void;
  reset(): void;
}

const INTERPRETATION = new Set(['response.audio_transcript.delta', 'response.audio_transcript.done']);

export function parseWithholdRule(body: string): WithholdRule {
  const rule = JSON.parse(body) as Partial<WithholdRule>;
  if (typeof rule.contentIndex !== 'number' || (rule.docNum !== undefined && typeof rule.docNum !== 'string')) {
    throw new Error('withhold needs a numeric contentIndex and an optional docNum text');
  }
  return { contentIndex: rule.contentIndex, ...(rule.docNum !== undefined ? { docNum: rule.docNum } : {}) };
}

export function createEventTap(report?: (docNum: string, session: string, text: string) => void): EventTap {
  let rules: WithholdRule[] = [];
  const withheld = (docNum: string | null, text: string) => {
    let event: unknown;
    try {
      event = JSON.parse(text);
    } catch {
      return false;
    }
    if (event === null || typeof event !== 'object') return false;
    const { type, content_index: contentIndex } = event as { type?: unknown; content_index?: unknown };
    if (!INTERPRETATION.has(String(type))) return false;
    return rules.some((r) => r.contentIndex === contentIndex && (r.docNum === undefined || r.docNum === docNum));
  };
  return {
    pass(session, text) {
      if (withheld(session.docNum, text)) return false;
      if (session.docNum !== null) report?.(session.docNum, session.id, text);
      return true;
    },
    withhold(rule) {
      rules.push(rule);
    },
    reset() {
      rules = [];
    },
  };
}
