export { LanguageProvider, useLanguage, type LanguageContextValue, type Translate } from './LanguageProvider';
export { uiTexts, type TextKey } from './ui-texts';
export { languageNames, languageKeyByName, languageDisplayName, languageShortName, type LanguageNameKey } from './language-names';
export { fillText, type TextValues } from './substitute';
export { uiLanguages, isUiLanguage, type UiLanguage } from './types';
