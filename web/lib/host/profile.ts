import { invokeOperation } from './operations';

/** Whether what the page stores now reaches the disk: false while the profile cannot be written. */
export const profileWritable = () => invokeOperation('profile', 'writable') as Promise<boolean>;
