'use client';

// Test-only route: the desktop Materials category (its list held as the session component holds
// it, with a switch for the recording lock), the browser sidebar's reference-materials section
// and the applied count, side by side.
import { useState } from 'react';
import { AppliedMaterialsCount } from '@/components/materials/AppliedMaterialsCount';
import { MaterialsSettingsList } from '@/components/materials/MaterialsSettingsList';
import { MaterialsSidebarSection } from '@/components/materials/MaterialsSidebarSection';
import { DESKTOP_MATERIALS_LOG, useMaterials } from '@/lib/materials/use-materials';

export default function MaterialsFixture() {
  const materials = useMaterials(DESKTOP_MATERIALS_LOG);
  const [recording, setRecording] = useState(false);
  const [settings, setSettings] = useState(0);
  return (
    <main className="grid grid-cols-2 gap-6 p-6">
      <div data-fixture-desktop="">
        <label>
          <input type="checkbox" checked={recording} onChange={(e) => setRecording(e.target.checked)} data-fixture-recording="" /> recording
        </label>
        <MaterialsSettingsList materials={materials} isRecording={recording} />
      </div>
      <aside data-fixture-sidebar="" data-settings-toggles={settings}>
        <MaterialsSidebarSection onToggleSettings={() => setSettings((n) => n + 1)} />
        <AppliedMaterialsCount />
      </aside>
    </main>
  );
}
