// City names longer than the 20 characters of a record's city field, made to fit the way postal
// use shortens them, so that no name is cut in the middle of a word. Run by merge-sources.js.
'use strict';

const kCityWidth = 20;

// Whole words (or phrases) and their abbreviation in the U.S. Postal Service's addressing
// standard (Publication 28): the place-name words, its street suffixes and secondary unit
// designators, and its business words. Tried in this order, each for every place it occurs in
// the name, until the name fits: the phrases first, then the words of place names, then the
// rest.
const kAbbreviations = [
  ['Air Force Base', 'AFB'],
  ['Air Reserve Base', 'ARB'],
  ['Saint', 'St'],
  ['Mount', 'Mt'],
  ['Fort', 'Ft'],
  ['Springs', 'Spgs'],
  ['Heights', 'Hts'],
  ['Station', 'Sta'],
  ['Center', 'Ctr'],
  ['Junction', 'Jct'],
  ['Village', 'Vlg'],
  ['Corners', 'Cors'],
  ['Court', 'Ct'],
  ['Mountain', 'Mtn'],
  ['National', 'Natl'],
  ['International', 'Intl'],
  ['University', 'Univ'],
  ['Institute', 'Inst'],
  ['Department', 'Dept'],
  ['Insurance', 'Ins'],
  ['Services', 'Svcs'],
  ['Service', 'Svc'],
  ['Systems', 'Sys'],
  ['Telephone', 'Tel'],
  ['Electric', 'Elec'],
  ['Medical', 'Med'],
];

// Words that say nothing at the end of a name cut short ("Township Of").
const kJoiningWords = new Set(['Of', 'And', 'Or', 'The', '&']);

const wholeWord = (phrase) => new RegExp(`(?<![A-Za-z])${phrase}(?![A-Za-z])`, 'g');

// The name as a 20-character field holds it: as it is when it fits; else abbreviated as far as
// it needs ({how: 'abbreviated'}); else, as no abbreviation makes it fit, the name as it was, cut
// after its last whole word that fits, without a joining word at the end ({how: 'cut'}).
function fitCity(name) {
  if (name.length <= kCityWidth) return { city: name, how: '' };
  let short = name;
  for (const [words, abbreviation] of kAbbreviations) {
    short = short.replace(wholeWord(words), abbreviation);
    if (short.length <= kCityWidth) return { city: short, how: 'abbreviated' };
  }
  const words = name.slice(0, kCityWidth + 1).split(' ');
  words.pop();  // the word that does not fit, or the part of it within the width
  while (words.length > 1 && kJoiningWords.has(words[words.length - 1])) words.pop();
  const cut = words.join(' ').trimEnd();
  // A first word longer than the field can only be cut within it.
  return { city: cut === '' ? name.slice(0, kCityWidth) : cut, how: 'cut' };
}

module.exports = { kCityWidth, fitCity };
