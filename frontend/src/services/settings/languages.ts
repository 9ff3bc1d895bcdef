// The languages the application offers (ISO 639-1 codes), alphabetical by English name.

export interface Language {
  code: string;
  name: string;
}

const TABLE =
  "af Afrikaans;sq Albanian;ar Arabic;az Azerbaijani;eu Basque;be Belarusian;bn Bengali;bs Bosnian;bg Bulgarian;ca Catalan;" +
  "zh Chinese;hr Croatian;cs Czech;da Danish;nl Dutch;en English;et Estonian;fi Finnish;fr French;gl Galician;" +
  "de German;el Greek;gu Gujarati;he Hebrew;hi Hindi;hu Hungarian;id Indonesian;it Italian;ja Japanese;kn Kannada;" +
  "kk Kazakh;ko Korean;lv Latvian;lt Lithuanian;mk Macedonian;ms Malay;ml Malayalam;mr Marathi;no Norwegian;fa Persian;" +
  "pl Polish;pt Portuguese;pa Punjabi;ro Romanian;ru Russian;sr Serbian;sk Slovak;sl Slovenian;es Spanish;sw Swahili;" +
  "sv Swedish;tl Tagalog;ta Tamil;te Telugu;th Thai;tr Turkish;uk Ukrainian;ur Urdu;vi Vietnamese;cy Welsh";

export const LANGUAGES: readonly Language[] = TABLE.split(";").map((entry) => {
  const at = entry.indexOf(" ");
  return { code: entry.slice(0, at), name: entry.slice(at + 1) };
});
