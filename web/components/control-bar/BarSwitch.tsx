'use client';

import type { ReactNode } from 'react';
import { cn } from '@/components/ui';
import { BarTooltip } from './BarTooltip';

export interface BarSwitchProps {
  /** The visible label; also the switch's accessible name. */
  label?: string;
  /** The accessible name when there is no visible label. */
  ariaLabel?: string;
  tooltip: string;
  on: boolean;
  /** Emerald (computer sound) or the primary colour when on. */
  tone?: 'primary' | 'emerald';
  disabled?: boolean;
  onPress?: () => void;
  icon: ReactNode;
  labelWidth?: number;
  /** Only the icon: the label stays the accessible name and the tooltip still explains. */
  iconOnly?: boolean;
  'data-switch'?: string;
}

/** An icon switch of the bar with its label beside it and a tooltip above. */
export function BarSwitch({ label, ariaLabel, tooltip, on, tone = 'primary', disabled, onPress, icon, labelWidth, iconOnly = false, ...rest }: BarSwitchProps) {
  return (
    <BarTooltip text={tooltip}>
      <button type="button" role="switch" aria-checked={on} aria-label={ariaLabel ?? label} disabled={disabled}
        data-switch={rest['data-switch']} onClick={onPress}
        className={cn('inline-flex items-center gap-1 rounded-md px-1.5 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50',
          on ? (tone === 'emerald' ? 'text-emerald-400' : 'text-primary') : 'text-neutral-400')}>
        {icon}
        {label && !iconOnly && <span className="whitespace-nowrap" style={labelWidth ? { width: labelWidth } : undefined}>{label}</span>}
      </button>
    </BarTooltip>
  );
}

/** The bar hides a separator that no control follows on its row (`hideLoneSeparators`). */
export const SEPARATOR_ATTR = 'data-bar-separator';

export function Separator() {
  return <span aria-hidden="true" {...{ [SEPARATOR_ATTR]: '' }} className="px-1 text-neutral-500">|</span>;
}
