export { Button, buttonClasses, type ButtonProps, type ButtonSize, type ButtonVariant } from './button';
export { cn } from './cn';
export { CopyPopover, type CopyPopoverProps } from './copy-popover';
export { CheckIcon, ChevronDownIcon, ChevronUpIcon, ClockIcon, CopyIcon, DocumentTrashIcon, GlobeIcon, SpinnerIcon } from './icons';
export { Input } from './input';
export { LoadingView } from './loading-view';
export { Logo, LOGO_SRC } from './logo';
export { Select, SelectContent, SelectGroup, SelectItem, SelectTrigger, SelectValue } from './select';
