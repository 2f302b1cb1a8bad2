import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { INITIAL_WINDOW, WINDOW_GROWTH } from './caption-layout';
import { CaptionList } from './CaptionList';
import { useCaptionSelection } from './use-caption-selection';

const CONTENT_PX = 2000;
const VIEW_PX = 300;

// jsdom has no layout: the list's content is 2000 px high (unless a test grows it), its view 300 px.
let scrollTop = 0;
let contentPx = CONTENT_PX;
function installLayout() {
  const isList = (el: HTMLElement) => el.hasAttribute('data-caption-list');
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return isList(this) ? contentPx : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return isList(this) ? VIEW_PX : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollTop', 'get').mockImplementation(function (this: HTMLElement) {
    return isList(this) ? scrollTop : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollTop', 'set').mockImplementation(function (this: HTMLElement, value: number) {
    if (isList(this)) scrollTop = value;
  });
}

const BOTTOM = CONTENT_PX - VIEW_PX;

function lists(count: number, translated = (i: number) => `caption ${i}`) {
  const transcripts: TranscriptionEntry[] = [];
  const interpretations: InterpretationEntry[] = [];
  for (let i = 0; i < count; i++) {
    transcripts.push({ role: 'user', text: `caption ${i}`, timestamp: '00 : 01', lang: 'en' });
    interpretations.push({ role: 'user', text: translated(i), timestamp: '00 : 01' });
  }
  return { transcripts, interpretations };
}

type Lists = ReturnType<typeof lists>;

function Harness({ l, version, fontSize = 16 }: { l: Lists; version: number; fontSize?: number }) {
  const [selected, toggle] = useCaptionSelection(l.transcripts);
  return (
    <CaptionList
      transcriptionArray={l.transcripts}
      interpretationArray={l.interpretations}
      interpretationVersion={version}
      textFontSize={fontSize}
      selectedIndex={selected}
      onItemClick={toggle}
      inputLangCode="en"
      outputLangCode="ko"
    />
  );
}

function show(l: Lists, version: number, fontSize?: number) {
  const view = render(<LanguageProvider><Harness l={l} version={version} fontSize={fontSize} /></LanguageProvider>);
  return (next: Lists, nextVersion: number) =>
    view.rerender(<LanguageProvider><Harness l={next} version={nextVersion} fontSize={fontSize} /></LanguageProvider>);
}

const list = () => document.querySelector<HTMLElement>('[data-caption-list]')!;
const jumpButton = () => screen.queryByRole('button', { name: 'Scroll to bottom' });
const item = (index: number) => document.querySelector(`[data-caption-index="${index}"]`)!;
const dots = (index: number) => item(index).querySelector('[data-pending-dots]')?.textContent ?? null;

function userScrollsTo(top: number) {
  scrollTop = top;
  fireEvent.scroll(list());
}

beforeEach(() => {
  vi.useFakeTimers();
  scrollTop = 0;
  contentPx = CONTENT_PX;
  installLayout();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('CaptionList', () => {
  it('jumps to the bottom 100 ms after the first captions arrive', () => {
    show(lists(5), 1);
    act(() => vi.advanceTimersByTime(99));
    expect(scrollTop).toBe(0);
    act(() => vi.advanceTimersByTime(1));
    expect(scrollTop).toBe(BOTTOM);
  });

  it.each([
    [16, 106, true],
    [16, 107, false],
    [30, 200, true],
    [30, 201, false],
    [12, 99, true],
    [12, 100, false],
  ])('font %i, %i px above the bottom: following %s', (fontSize, distance, following) => {
    show(lists(5), 1, fontSize);
    act(() => vi.advanceTimersByTime(200));
    userScrollsTo(BOTTOM - distance);
    expect(jumpButton() === null).toBe(following);
  });

  it('ignores the echo of its own scroll, and once scrolled up stays put until the jump button', () => {
    const update = show(lists(5), 1);
    act(() => vi.advanceTimersByTime(110));
    // Within 50 ms of the list's own jump: not the reader's scroll.
    userScrollsTo(0);
    expect(jumpButton()).toBeNull();
    act(() => vi.advanceTimersByTime(100));
    userScrollsTo(500);
    expect(jumpButton()).not.toBeNull();

    update(lists(6), 2);
    act(() => vi.advanceTimersByTime(1000));
    expect(scrollTop).toBe(500);

    fireEvent.click(jumpButton()!);
    act(() => vi.advanceTimersByTime(250));
    expect(scrollTop).toBeGreaterThan(500);
    expect(scrollTop).toBeLessThan(BOTTOM);
    act(() => vi.advanceTimersByTime(300));
    expect(scrollTop).toBe(BOTTOM);
    expect(jumpButton()).toBeNull();
  });

  it('while following, a new caption glides to the bottom over 800 ms', () => {
    const update = show(lists(5), 1);
    act(() => vi.advanceTimersByTime(200));
    scrollTop = BOTTOM - 50;
    update(lists(6), 2);
    act(() => vi.advanceTimersByTime(400));
    expect(scrollTop).toBeGreaterThan(BOTTOM - 50);
    expect(scrollTop).toBeLessThan(BOTTOM);
    act(() => vi.advanceTimersByTime(450));
    expect(scrollTop).toBe(BOTTOM);
  });

  it('a bottom that moved more than 5 px during the glide is reached by a jump', () => {
    const update = show(lists(5), 1);
    act(() => vi.advanceTimersByTime(200));
    update(lists(6), 2);
    act(() => vi.advanceTimersByTime(400));
    contentPx = CONTENT_PX + 6;
    act(() => vi.advanceTimersByTime(450));
    expect(scrollTop).toBe(BOTTOM + 6);
  });

  it('while following, every typing step keeps the bottom in view', () => {
    const update = show(lists(2), 1);
    act(() => vi.advanceTimersByTime(200));
    update(lists(2, (i) => (i === 0 ? 'Guten Morgen' : `caption ${i}`)), 2);
    contentPx = CONTENT_PX + 40;
    act(() => vi.advanceTimersByTime(15));
    expect(scrollTop).toBe(BOTTOM + 40);
  });

  it('a click selects a caption, a second click on it clears the selection, another click moves it', () => {
    show(lists(5), 1);
    const bubble = (index: number) => item(index).querySelector<HTMLElement>('[data-caption-item]')!;
    const selected = () => [...document.querySelectorAll('[data-caption-item][data-selected]')].map((el) => el.closest('[data-caption-index]')!.getAttribute('data-caption-index'));
    fireEvent.click(bubble(1));
    expect(selected()).toEqual(['1']);
    fireEvent.click(bubble(3));
    expect(selected()).toEqual(['3']);
    fireEvent.click(bubble(3));
    expect(selected()).toEqual([]);
  });

  it('the selected caption scrolls into view, to the end for the last two', () => {
    const scrolled: Array<[string | null, ScrollIntoViewOptions | boolean | undefined]> = [];
    Element.prototype.scrollIntoView = function (this: Element, options?: ScrollIntoViewOptions | boolean) {
      scrolled.push([this.getAttribute('data-caption-index'), options]);
    };
    show(lists(5), 1);
    fireEvent.click(item(1).querySelector('[data-caption-item]')!);
    fireEvent.click(item(3).querySelector('[data-caption-item]')!);
    expect(scrolled).toEqual([
      ['1', { behavior: 'smooth', block: 'start' }],
      ['3', { behavior: 'smooth', block: 'end' }],
    ]);
  });

  it('captions waiting for their interpretation show cycling dots, all but the last', () => {
    // Index 1 is already interpreted; the others still hold their original text.
    show(lists(4, (i) => (i === 1 ? 'Untertitel 1' : `caption ${i}`)), 1);
    const seen: Array<Array<string | null>> = [];
    for (let step = 0; step < 6; step++) {
      seen.push([0, 1, 2, 3].map(dots));
      act(() => vi.advanceTimersByTime(300));
    }
    expect(seen).toEqual([
      ['.', null, '.', null],
      ['..', null, '..', null],
      ['...', null, '...', null],
      ['..', null, '..', null],
      ['.', null, '.', null],
      ['.', null, '.', null],
    ]);
    expect(item(1).querySelector('[data-interpretation]')!.textContent).toBe('Untertitel 1');
  });

  it('a new interpretation types in one character per 15 ms; remote markup stays text', () => {
    const first = lists(2);
    const update = show(first, 1);
    const next = lists(2, (i) => (i === 0 ? '<b>hi</b>' : `caption ${i}`));
    update(next, 2);
    const line = () => item(0).querySelector('[data-interpretation]');
    expect(line()).toBeNull();
    act(() => vi.advanceTimersByTime(15 * 3));
    expect(line()!.textContent).toBe('<b>█');
    act(() => vi.advanceTimersByTime(15 * 10));
    expect(line()!.textContent).toBe('<b>hi</b>');
    expect(item(0).querySelector('b')).toBeNull();
  });

  it('when the oldest captions give way, the selection stays on its caption without a scroll, and only the new caption types', () => {
    const scrolled: Array<string | null> = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this.getAttribute('data-caption-index'));
    };
    const l = lists(6, (i) => `Untertitel ${i}`);
    const update = show(l, 1);
    fireEvent.click(item(3).querySelector('[data-caption-item]')!);
    expect(scrolled).toEqual(['3']);
    // As the transcript does it: the two oldest leave the front of both lists, a new one comes.
    l.transcripts.splice(0, 2);
    l.interpretations.splice(0, 2);
    l.transcripts.push({ role: 'user', text: 'caption 6', timestamp: '00 : 01', lang: 'en' });
    l.interpretations.push({ role: 'user', text: 'Untertitel 6', timestamp: '00 : 01' });
    update(l, 2);
    const selected = [...document.querySelectorAll('[data-caption-item][data-selected]')].map((el) => el.querySelector('[data-transcript]')!.textContent);
    expect(selected).toEqual(['caption 3']);
    expect(scrolled).toEqual(['3']);
    const lines = () => [0, 1, 2, 3, 4].map((i) => item(i).querySelector('[data-interpretation]')?.textContent ?? null);
    expect(lines()).toEqual(['Untertitel 2', 'Untertitel 3', 'Untertitel 4', 'Untertitel 5', null]);
    act(() => vi.advanceTimersByTime(15 * 20));
    expect(lines()).toEqual(['Untertitel 2', 'Untertitel 3', 'Untertitel 4', 'Untertitel 5', 'Untertitel 6']);
  });

  it('with no captions shows the start hint with the Rec pill', () => {
    show(lists(0), 0);
    expect(document.querySelector('[data-start-hint]')!.textContent).toBe('Press the Rec button below to start Realtime Interpretation.');
  });
});

describe('CaptionList of a long document', () => {
  const drawn = () => [...document.querySelectorAll('[data-caption-index]')].map((el) => Number(el.getAttribute('data-caption-index')));
  const earlier = () => screen.queryByRole('button', { name: 'Show earlier captions' });

  it('draws the newest captions, and each "earlier" click the ones before them', () => {
    const all = INITIAL_WINDOW + WINDOW_GROWTH + 50;
    show(lists(all), 1);
    expect([drawn().length, drawn()[0], drawn().at(-1)]).toEqual([INITIAL_WINDOW, all - INITIAL_WINDOW, all - 1]);
    fireEvent.click(earlier()!);
    expect([drawn().length, drawn()[0]]).toEqual([INITIAL_WINDOW + WINDOW_GROWTH, 50]);
    fireEvent.click(earlier()!);
    expect([drawn().length, drawn()[0], earlier()]).toEqual([all, 0, null]);
  });

  it('offers no earlier page when the earlier captions hold no text (released to bound memory)', () => {
    const l = lists(INITIAL_WINDOW + 30);
    for (let i = 0; i < 30; i++) l.transcripts[i].text = '';
    show(l, 1);
    expect([drawn().length, earlier()]).toEqual([INITIAL_WINDOW, null]);
  });

  it('a failed load shows its notice above captions that are in', () => {
    render(
      <LanguageProvider>
        <CaptionList transcriptionArray={lists(2).transcripts} interpretationArray={lists(2).interpretations} interpretationVersion={1}
          textFontSize={16} selectedIndex={null} onItemClick={() => {}} documentLoad="failed" onDocumentLoadRetry={() => {}} />
      </LanguageProvider>,
    );
    expect([document.querySelector('[data-document-load="failed"]') !== null, drawn()]).toEqual([true, [0, 1]]);
  });
});
