// Writes a small Anki deck package to the path given: the "Biology.apkg" of the README's
// commands, made on the spot as the importer's tests make theirs.
#include <cstdio>
#include <exception>

#include "anki_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_anki_deck OUT.apkg\n");
    return 2;
  }
  using recallix::testing::MakeCollection;
  try {
    const std::string collection =
        MakeCollection({{"What carries oxygen in the blood?", "Haemoglobin"},
                        {"Where is bile made?", "In the liver"},
                        {"How many chambers has the human heart?", "Four"}});
    recallix::testing::WriteZip(argv[1], {{"collection.anki2", collection}, {"media", "{}"}});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_anki_deck: %s\n", error.what());
    return 1;
  }
  return 0;
}
