// Unit tests of the phone book: listing order, persons sharing a surname, exact lookup.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Rubrica.h"

namespace {

// Adds in vector order, which decides which of several persons with one surname comes first in the
// book.
Rubrica rubrica_di(const std::vector<Persona>& persone) {
  Rubrica rubrica;
  for (const auto& persona : persone) {
    aggiungi(rubrica, persona);
  }
  return rubrica;
}

// Since elenca ends each surname with a newline, an empty string here means an empty book, while a
// lone "\n" is one person with an empty surname.
std::string elenco_di(const Rubrica& rubrica) {
  std::ostringstream uscita;
  elenca(rubrica, uscita);
  return uscita.str();
}

std::string ricerca_di(const Rubrica& rubrica, const std::string& cognome) {
  std::ostringstream uscita;
  cerca(rubrica, cognome, uscita);
  return uscita.str();
}

struct Ordine {
  const char* perche;
  std::vector<Persona> persone;  // in the order they are added
  // The whole expected output, one newline after each surname.
  const char* elenco;
};

}  // namespace

// std::string compares its bytes as unsigned char even where plain char is signed: 'R' (82) sorts
// before 'b' (98), and 0xC3 (195) after '~' (126).
TEST(RubricaTest, ListsSurnamesInUnsignedByteOrder) {
  const std::vector<Ordine> casi = {
      {"key order, not insertion order",
       {{"Pinco", "Pallino"}, {"Tizio", "Caio"}},
       "Caio\nPallino\n"},
      {"upper case before lower case",
       {{"Anna", "bianchi"}, {"Bruno", "Rossi"}},
       "Rossi\nbianchi\n"},
      {"a first byte of 0x80 or more after every ASCII key",
       {{"Elia", "\xC3\x89lia"}, {"Zoe", "zeta"}, {"Ugo", "~"}},
       "zeta\n~\n\xC3\x89lia\n"},
      {"a prefix before the longer key",
       {{"Gino", "Rossini"}, {"Rita", "Rossi"}},
       "Rossi\nRossini\n"},
      {"an empty key first, as an empty line", {{"Ada", "Abate"}, {"Nessuno", ""}}, "\nAbate\n"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.perche);
    EXPECT_EQ(elenco_di(rubrica_di(caso.persone)), caso.elenco);
  }
}

TEST(RubricaTest, KeepsEveryPersonSharingASurname) {
  const Rubrica rubrica =
      rubrica_di({{"Mario", "Rossi"}, {"Tizio", "Caio"}, {"Luigi", "Rossi"}, {"Anna", "Rossi"}});
  // The listing shows surnames only, so it proves that three are kept but not their order; the
  // lookup below shows that Mario, added first, leads them.
  EXPECT_EQ(elenco_di(rubrica), "Caio\nRossi\nRossi\nRossi\n");
  EXPECT_EQ(ricerca_di(rubrica, "Rossi"), "Trovato: Mario\n");
}

// The misses take both ways out of cerca. For "Pall", lower_bound() stops at "Pallino" and the
// equality test rejects it; for "Pallinone", which sorts after every key, it returns end().
TEST(RubricaTest, LookupMatchesTheWholeSurnameExactly) {
  const Rubrica rubrica = rubrica_di({{"Pinco", "Pallino"}, {"Tizio", "Caio"}});
  struct Ricerca {
    const char* cognome;
    const char* risposta;
  };
  const std::vector<Ricerca> casi = {
      {"Pallino", "Trovato: Pinco\n"}, {"Caio", "Trovato: Tizio\n"},
      {"pallino", "Non trovato\n"},    {"PALLINO", "Non trovato\n"},
      {"Pall", "Non trovato\n"},       {"Pallinone", "Non trovato\n"},
      {"", "Non trovato\n"},           {"Pallino ", "Non trovato\n"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.cognome);
    EXPECT_EQ(ricerca_di(rubrica, caso.cognome), caso.risposta);
  }
}

// In an empty book lower_bound() returns end(), so cerca must test for that before it reads the
// key.
TEST(RubricaTest, EmptyBookListsNothingAndFindsNothing) {
  const Rubrica vuota;
  EXPECT_EQ(elenco_di(vuota), "");
  EXPECT_EQ(ricerca_di(vuota, "Pallino"), "Non trovato\n");
  EXPECT_EQ(ricerca_di(vuota, ""), "Non trovato\n");
}

namespace {

// Keeps what had reached the stream each time it was flushed.
class Registro : public std::stringbuf {
 public:
  std::vector<std::string> scaricati;

 protected:
  // std::endl flushes the stream, which ends up here. str() returns everything written so far, so
  // each entry repeats the earlier lines and adds the new one.
  int sync() override {
    scaricati.push_back(str());
    return std::stringbuf::sync();
  }
};

}  // namespace

// Each line must reach the terminal or pipe as soon as it is complete, not when the program ends.
TEST(RubricaTest, FlushesEveryLineOnceComplete) {
  const Rubrica rubrica = rubrica_di({{"Pinco", "Pallino"}, {"Tizio", "Caio"}});
  Registro registro;
  // The stream does not own its buffer, so registro is declared first and outlives it.
  std::ostream uscita(&registro);

  elenca(rubrica, uscita);
  cerca(rubrica, "Pallino", uscita);
  cerca(rubrica, "Rossi", uscita);

  // Four lines, four flushes: writing '\n' in place of std::endl would leave entries missing.
  const std::vector<std::string> attesi = {
      "Caio\n",
      "Caio\nPallino\n",
      "Caio\nPallino\nTrovato: Pinco\n",
      "Caio\nPallino\nTrovato: Pinco\nNon trovato\n",
  };
  EXPECT_EQ(registro.scaricati, attesi);
}
