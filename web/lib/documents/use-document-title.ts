'use client';

// The open document's title: loaded from the document list, edited by the user, generated
// after the second segment of a document started as "Untitled", and saved 500 ms after its
// last change.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { DocumentEntry } from '@/lib/api';
import { titleFromDocumentList } from './document-title';
import { generateTitle, titleSourceText, type TranscriptText } from './title-generation';
import { createTitleSaver } from './title-saver';

export interface DocumentTitleInputs {
  docNum: string | undefined;
  transcriptionArray: readonly TranscriptText[];
  interpretationVersion: number;
  /** The output language's name. */
  outputLang: string;
}

export interface DocumentTitleState {
  title: string;
  setTitle(title: string): void;
  startTime: string | undefined;
  /** The document list has loaded for the open document. */
  applyDocumentList(entries: readonly DocumentEntry[]): void;
}

export function useDocumentTitle(inputs: DocumentTitleInputs): DocumentTitleState {
  const { docNum, transcriptionArray, interpretationVersion, outputLang } = inputs;
  const [title, setTitle] = useState('');
  const [startTime, setStartTime] = useState<string | undefined>(undefined);
  const docRef = useRef(docNum);
  docRef.current = docNum;
  const titleRef = useRef(title);
  titleRef.current = title;

  const [saver] = useState(() => createTitleSaver(() => docRef.current));
  useEffect(() => saver.cancel, [saver]);
  useEffect(() => {
    saver.change(title);
  }, [saver, title]);

  // One request at a time; its answer is dropped when the document changed or the title was
  // edited meanwhile, so a late answer never overwrites what the user typed.
  const generating = useRef(false);
  const transcripts = useRef(transcriptionArray);
  transcripts.current = transcriptionArray;
  useEffect(() => {
    const text = titleSourceText(transcripts.current, title);
    if (text === null || generating.current) return;
    generating.current = true;
    const forDoc = docRef.current;
    void generateTitle(text, outputLang).then((generated) => {
      generating.current = false;
      if (generated !== null && docRef.current === forDoc && titleRef.current === title) setTitle(generated);
    });
  }, [interpretationVersion, title, outputLang]);

  const applyDocumentList = useCallback((entries: readonly DocumentEntry[]) => {
    const loaded = titleFromDocumentList(entries, docRef.current);
    setTitle(loaded.title);
    setStartTime(loaded.startTime);
  }, []);

  return { title, setTitle, startTime, applyDocumentList };
}
