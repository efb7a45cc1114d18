// Reads an Anki package with anki-reader (installed from npm into the build folder) and prints
// what it sees as one JSON object: the collection's first day, the decks by id, and each card
// with its deck, fields and schedule.
import { readFile } from 'node:fs/promises';

const [modulePath, packagePath] = process.argv.slice(2);
const { readAnkiPackage } = await import(modulePath + '/lib/src/index.js');
const bytes = await readFile(packagePath);
const { collection } = await readAnkiPackage(new Blob([bytes]));
const decks = {};
const cards = [];
for (const [deckId, deck] of Object.entries(collection.getDecks())) {
  decks[deckId] = deck.getRawDeck().name;
  for (const card of Object.values(deck.getCards())) {
    const raw = card.getRawCard();
    cards.push({ id: Number(raw.id), deck: decks[deckId], fields: card.getOrderedFields(),
                 type: raw.type, queue: raw.queue, due: raw.due });
  }
}
cards.sort((a, b) => a.id - b.id);
const crt = Math.round(collection.getCreationTime().getTime() / 1000);
process.stdout.write(JSON.stringify({ crt, cards }));
