export { SupportPanel, type SupportPanelProps } from './SupportPanel';
