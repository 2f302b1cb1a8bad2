'use client';

// The material list a view shows, with the user's selection: loaded when the view appears,
// reloaded on every list announcement; a delete removes the record and its selected id; a saved
// glossary replaces the record's terms.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Material } from '@/lib/api';
import { materialsApi, type MaterialsApi } from './materials-api';
import { MATERIAL_LIST_EVENT, readSelectedMaterials, sameId, storeSelectedMaterials, toggledSelection, withoutId, type MaterialId } from './selection';

/** The log lines of one view (the desktop panel and the browser sidebar word them apart). */
export interface MaterialsLogText {
  fetchFailed: string;
  deleteFailed: string;
  deleteError: string;
}

export const DESKTOP_MATERIALS_LOG: MaterialsLogText = {
  fetchFailed: '[Materials] fetch failed:',
  deleteFailed: '[Materials] delete failed:',
  deleteError: '[Materials] delete error:',
};

export const SIDEBAR_MATERIALS_LOG: MaterialsLogText = {
  fetchFailed: '참고 자료 목록 가져오기 중 오류:',
  deleteFailed: '자료 삭제 실패',
  deleteError: '자료 삭제 중 오류 발생:',
};

export interface MaterialsController {
  materials: Material[];
  selected: MaterialId[];
  isSelected(id: MaterialId): boolean;
  /** Ready materials only; others are left as they are. */
  toggle(material: Material): void;
  /** Answers whether the service removed it. */
  remove(id: MaterialId): Promise<boolean>;
  replaceGlossary(id: MaterialId, glossary: string[]): void;
  /** Puts a finished upload first (until the next load). */
  prepend(material: Material): void;
  reload(): Promise<void>;
}

export function useMaterials(log: MaterialsLogText = DESKTOP_MATERIALS_LOG, api: MaterialsApi = materialsApi): MaterialsController {
  const [materials, setMaterials] = useState<Material[]>([]);
  const [selected, setSelected] = useState<MaterialId[]>(() => (typeof window === 'undefined' ? [] : readSelectedMaterials()));

  const reload = useCallback(async () => {
    try {
      const list = await api.list();
      if (list) setMaterials(list);
      else console.error(log.fetchFailed, 'no list');
    } catch (error) {
      console.error(log.fetchFailed, error);
    }
  }, [api, log]);

  useEffect(() => {
    let live = true;
    const load = () => void (live && reload());
    load();
    window.addEventListener(MATERIAL_LIST_EVENT, load);
    return () => {
      live = false;
      window.removeEventListener(MATERIAL_LIST_EVENT, load);
    };
  }, [reload]);

  const selectedNow = useRef(selected);
  const changeSelection = useCallback((next: (ids: MaterialId[]) => MaterialId[]) => {
    const changed = next(selectedNow.current);
    selectedNow.current = changed;
    setSelected(changed);
    storeSelectedMaterials(changed);
  }, []);

  const toggle = useCallback(
    (material: Material) => {
      if (material.status !== 'ready') return;
      changeSelection((ids) => toggledSelection(ids, material.id));
    },
    [changeSelection],
  );

  const remove = useCallback(
    async (id: MaterialId) => {
      try {
        const response = await api.remove(id);
        if (!response.ok) {
          console.error(log.deleteFailed, response.status);
          return false;
        }
      } catch (error) {
        console.error(log.deleteError, error);
        return false;
      }
      setMaterials((list) => list.filter((m) => !sameId(m.id, id)));
      changeSelection((ids) => withoutId(ids, id));
      return true;
    },
    [api, log, changeSelection],
  );

  const replaceGlossary = useCallback((id: MaterialId, glossary: string[]) => {
    setMaterials((list) => list.map((m) => (sameId(m.id, id) ? { ...m, glossary: [...glossary] } : m)));
  }, []);

  const prepend = useCallback((material: Material) => {
    setMaterials((list) => [material, ...list.filter((m) => !sameId(m.id, material.id))]);
  }, []);

  return useMemo(
    () => ({
      materials,
      selected,
      isSelected: (id: MaterialId) => selected.some((x) => sameId(x, id)),
      toggle,
      remove,
      replaceGlossary,
      prepend,
      reload,
    }),
    [materials, selected, toggle, remove, replaceGlossary, prepend, reload],
  );
}
