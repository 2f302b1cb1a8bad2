import type { SVGProps } from 'react';

// Line icons drawn in the current text colour; `LineIcon` frames the paths of other features' icons too.
export function LineIcon({ children, ...props }: SVGProps<SVGSVGElement>) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={16}
      height={16}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      {...props}
    >
      {children}
    </svg>
  );
}

export const SpinnerIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <path d="M21 12a9 9 0 1 1-6.22-8.56" />
  </LineIcon>
);

export const GlobeIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <circle cx="12" cy="12" r="10" />
    <line x1="2" y1="12" x2="22" y2="12" />
    <path d="M12 2a15 15 0 0 1 0 20a15 15 0 0 1 0-20" />
  </LineIcon>
);

export const ClockIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <circle cx="12" cy="12" r="10" />
    <polyline points="12 6 12 12 16 14" />
  </LineIcon>
);

export const ChevronDownIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <polyline points="6 9 12 15 18 9" />
  </LineIcon>
);

export const ChevronUpIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <polyline points="18 15 12 9 6 15" />
  </LineIcon>
);

export const CheckIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <polyline points="20 6 9 17 4 12" />
  </LineIcon>
);

export const CopyIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon {...props}>
    <rect x="9" y="9" width="13" height="13" rx="2" />
    <path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1" />
  </LineIcon>
);

// The document lists' delete mark keeps its square line ends.
export const DocumentTrashIcon = (props: SVGProps<SVGSVGElement>) => (
  <LineIcon strokeLinecap={undefined} strokeLinejoin={undefined} {...props}>
    <path d="M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14" />
  </LineIcon>
);
