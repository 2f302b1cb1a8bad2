// The glossary sent to the interpreter at Start: the terms of the selected materials that are
// ready, then the user's affiliation glossary; each term once, at most 1000.
import { apiPaths, publicFetch, readJson, restCall, type MaterialsAnswer, type PublicGlossaryAnswer } from '@/lib/api';
import { maxGlossaryTerms, SELECTED_MATERIALS_KEY } from '@/lib/config/app-config';
import { ignoreError } from '@/lib/errors/ignore-error';

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** The stored selection; throws when it is not a JSON list. */
function selectedMaterialIds(): Set<string> {
  let text: string | null = null;
  try {
    text = window.localStorage.getItem(SELECTED_MATERIALS_KEY);
  } catch (error) {
    ignoreError('storage refused: nothing selected', error);
  }
  if (text === null) return new Set();
  const ids: unknown = JSON.parse(text);
  if (!Array.isArray(ids)) throw new Error(`${SELECTED_MATERIALS_KEY} is not a list`);
  return new Set(ids.map(String));
}

async function materialTerms(ids: Set<string>): Promise<string[]> {
  if (ids.size === 0) return [];
  try {
    const response = await restCall(apiPaths.materials.list);
    if (!response.ok) return [];
    const materials = (await readJson<MaterialsAnswer>(response))?.data;
    if (!Array.isArray(materials)) return [];
    return materials
      .filter((m) => m?.status === 'ready' && ids.has(String(m.id)))
      .flatMap((m) => strings((m as { glossary?: unknown }).glossary));
  } catch (error) {
    console.error('[Materials] Failed to fetch:', error);
    return [];
  }
}

async function affiliationTerms(affiliation: string | undefined): Promise<string[]> {
  if (!affiliation) return [];
  try {
    const response = await publicFetch(apiPaths.publicGlossary(affiliation));
    if (!response.ok) return [];
    return strings((await readJson<PublicGlossaryAnswer>(response))?.glossary);
  } catch {
    return [];
  }
}

export async function buildGlossaryTerms(user: { affiliation?: string | null } | null | undefined): Promise<string[]> {
  try {
    const ids = selectedMaterialIds();
    const [fromMaterials, fromAffiliation] = await Promise.all([materialTerms(ids), affiliationTerms(user?.affiliation ?? undefined)]);
    return [...new Set([...fromMaterials, ...fromAffiliation])].slice(0, maxGlossaryTerms);
  } catch (error) {
    console.error('[Glossary] Failed to build the glossary:', error);
    return [];
  }
}
