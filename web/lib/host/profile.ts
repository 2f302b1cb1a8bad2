import { invoke } from './bridge';

/** Whether what the page stores now reaches the disk: false while the profile cannot be written. */
export const profileWritable = () => invoke<boolean>('plugin:profile|writable', {});
