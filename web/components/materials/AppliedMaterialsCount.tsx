'use client';

// "Reference materials N applied": the number of stored selected ids, followed as it changes.
import { useEffect, useState } from 'react';
import { useLanguage } from '@/lib/i18n';
import { MATERIAL_SELECTION_EVENT, readSelectedMaterials } from '@/lib/materials/selection';

export function AppliedMaterialsCount() {
  const { t } = useLanguage();
  const [count, setCount] = useState(0);
  useEffect(() => {
    const update = () => setCount(readSelectedMaterials().length);
    update();
    window.addEventListener(MATERIAL_SELECTION_EVENT, update);
    return () => window.removeEventListener(MATERIAL_SELECTION_EVENT, update);
  }, []);
  return (
    <span data-applied-materials="" className="text-xs text-neutral-500">
      {t('lyMaterialsPrefix')} {count} {t('lyMaterialsSuffix')}
    </span>
  );
}
