import { configure } from '@testing-library/react';

// A loaded machine (CI on two cores) renders slowly: waits end on their condition, not on a
// short clock.
configure({ asyncUtilTimeout: 5000 });
