export { LanguageProvider, useLanguage, type LanguageContextValue, type Translate } from './LanguageProvider';
export { uiTexts, type TextKey } from './uiTexts';
export { languageNames, languageKeyByName, languageDisplayName, languageShortName, type LanguageNameKey } from './languageNames';
export { fillText, type TextValues } from './substitute';
export { uiLanguages, isUiLanguage, type UiLanguage } from './types';
