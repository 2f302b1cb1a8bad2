import { uiLanguages, type TextGroup, type UiLanguage } from './types';
import { apTexts } from './texts/ap';
import { capTexts } from './texts/cap';
import { cbTexts } from './texts/cb';
import { commonTexts } from './texts/common';
import { cwTexts } from './texts/cw';
import { hsTexts } from './texts/hs';
import { landingTexts } from './texts/landing';
import { langTexts } from './texts/lang';
import { lcTexts } from './texts/lc';
import { lyTexts } from './texts/ly';
import { mcTexts } from './texts/mc';
import { ovTexts } from './texts/ov';
import { pgTexts } from './texts/pg';
import { pwmTexts } from './texts/pwm';
import { rtTexts } from './texts/rt';
import { scTexts } from './texts/sc';
import { setTexts } from './texts/set';
import { shareTexts } from './texts/share';
import { shmTexts } from './texts/shm';
import { smTexts } from './texts/sm';

/** The dictionary's areas in dictionary order. */
export const textGroups = {
  landing: landingTexts,
  lc: lcTexts,
  set: setTexts,
  cb: cbTexts,
  hs: hsTexts,
  sc: scTexts,
  sm: smTexts,
  ap: apTexts,
  mc: mcTexts,
  ly: lyTexts,
  ov: ovTexts,
  cap: capTexts,
  lang: langTexts,
  common: commonTexts,
  share: shareTexts,
  cw: cwTexts,
  rt: rtTexts,
  shm: shmTexts,
  pwm: pwmTexts,
  pg: pgTexts,
} satisfies Record<string, TextGroup>;

type Groups = typeof textGroups;
type KeysOf<G> = G extends unknown ? keyof G : never;

export type TextKey = Extract<KeysOf<Groups[keyof Groups]>, string>;

export type TextTable = Record<TextKey, string>;

/** Flattens the groups into one table per language; a key in two groups is a dictionary fault. */
export function mergeTextGroups(groups: Record<string, TextGroup>): Record<UiLanguage, Record<string, string>> {
  const tables = Object.fromEntries(uiLanguages.map((language) => [language, {}])) as Record<
    UiLanguage,
    Record<string, string>
  >;
  const owner = new Map<string, string>();
  for (const [groupName, group] of Object.entries(groups)) {
    for (const [key, texts] of Object.entries(group)) {
      const earlier = owner.get(key);
      if (earlier !== undefined) throw new Error(`text key ${key} is in both ${earlier} and ${groupName}`);
      owner.set(key, groupName);
      for (const language of uiLanguages) tables[language][key] = texts[language];
    }
  }
  return tables;
}

export const uiTexts = mergeTextGroups(textGroups) as Record<UiLanguage, TextTable>;
