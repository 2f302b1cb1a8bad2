import { LoadingView } from '@/components/ui/loading-view';

/** The route guard's loading view: the shared one of components/ui. */
export const AuthLoadingView = LoadingView;
